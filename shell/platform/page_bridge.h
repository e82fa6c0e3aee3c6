#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWebEnginePage;

// The object one page sees over its web channel. It knows which window it belongs to, so
// every command is attributed to its calling window.
class PageBridge : public QObject {
    Q_OBJECT
public:
    struct Answer {
        bool ok;
        QString json;  // the result as JSON text, or the rejection text
    };
    // Answers once, now or later; an answer after the bridge is gone is dropped.
    using Reply = std::function<void(const Answer&)>;
    using Dispatch = std::function<void(const QString& window, const QString& command, const QString& argsJson, Reply reply)>;

    PageBridge(QString window, Dispatch dispatch, QObject* parent = nullptr);

    const QString& window() const { return window_; }

    Q_INVOKABLE void call(int id, const QString& command, const QString& argsJson);

    void sendEvent(const QString& name, const QString& payloadJson) { emit event(name, payloadJson); }

signals:
    void reply(int id, bool ok, const QString& payload);
    void event(const QString& name, const QString& payloadJson);

private:
    QString window_;
    Dispatch dispatch_;
};

// Puts the bridge behind the page: one web channel with the bridge as "shell", and the script
// injected before any page script, the channel client plus the global bridge with its two
// operations, command call and event listen. The channel takes the bridge as its child.
void connectBridge(QWebEnginePage& page, PageBridge* bridge);
