#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The message a later launch sends the running copy over the single-instance socket: its
// arguments and working folder, framed with their length. The socket is open to any process of
// the user, so the running copy reads at most kMaxHandOverBytes of it.
inline constexpr qsizetype kMaxHandOverBytes = 16 * 1024;

// The framed message. Arguments past what fits the limit are left out, the working folder
// first: the running copy acts only on the flags.
QByteArray encodeHandOver(QStringList arguments, QString workingFolder);

// Collects one message from the chunks as they arrive. Each chunk is looked at once, so a slow
// stream costs no more than a fast one.
class HandOverReader {
public:
    enum class State { Incomplete, Complete, Refused };

    // Refused once the stream declares or sends more than the limit, holds anything after the
    // message, or the message does not decode.
    State feed(const QByteArray& chunk);

    State state() const { return state_; }
    const QStringList& arguments() const { return arguments_; }
    const QString& workingFolder() const { return workingFolder_; }

private:
    State decode();

    QByteArray buffer_;
    State state_ = State::Incomplete;
    QStringList arguments_;
    QString workingFolder_;
};
