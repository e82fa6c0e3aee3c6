#include "core/hand_over.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace {

// QDataStream writes a byte array as a 32-bit big-endian length and the bytes.
constexpr qsizetype kLengthBytes = 4;

QByteArray frame(const QStringList& arguments, const QString& workingFolder)
{
    QByteArray message;
    QDataStream messageStream(&message, QIODevice::WriteOnly);
    messageStream << arguments << workingFolder;
    QByteArray framed;
    QDataStream framedStream(&framed, QIODevice::WriteOnly);
    framedStream << message;
    return framed;
}

}  // namespace

QByteArray encodeHandOver(QStringList arguments, QString workingFolder)
{
    QByteArray framed = frame(arguments, workingFolder);
    if (framed.size() > kMaxHandOverBytes)
        workingFolder.clear();
    while ((framed = frame(arguments, workingFolder)).size() > kMaxHandOverBytes)
        arguments.removeLast();
    return framed;
}

HandOverReader::State HandOverReader::feed(const QByteArray& chunk)
{
    if (state_ != State::Incomplete) {
        if (!chunk.isEmpty())
            state_ = State::Refused;  // nothing may follow the one message
        return state_;
    }
    if (chunk.size() > kMaxHandOverBytes - buffer_.size()) {
        state_ = State::Refused;
        return state_;
    }
    buffer_.append(chunk);
    if (buffer_.size() < kLengthBytes)
        return state_;
    const quint32 declared = qFromBigEndian<quint32>(buffer_.constData());
    if (declared > static_cast<quint32>(kMaxHandOverBytes - kLengthBytes)) {
        state_ = State::Refused;  // also the null array's 0xFFFFFFFF
        return state_;
    }
    const qsizetype total = kLengthBytes + static_cast<qsizetype>(declared);
    if (buffer_.size() < total)
        return state_;
    if (buffer_.size() > total) {
        state_ = State::Refused;
        return state_;
    }
    state_ = decode();
    return state_;
}

HandOverReader::State HandOverReader::decode()
{
    const QByteArray message = buffer_.mid(kLengthBytes);
    QDataStream stream(message);
    // The list is read item by item: QDataStream's own list reader reserves room for whatever
    // count the sender declares, gigabytes for four bytes of input.
    quint32 count = 0;
    stream >> count;
    if (count > static_cast<quint32>(message.size() / kLengthBytes))
        return State::Refused;  // every string takes at least its length field
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString argument;
        stream >> argument;
        arguments_.append(argument);
    }
    stream >> workingFolder_;
    if (stream.status() != QDataStream::Ok || !stream.atEnd()) {
        arguments_.clear();
        workingFolder_.clear();
        return State::Refused;
    }
    buffer_.clear();
    return State::Complete;
}
