/*
 * Relays each bridge command into the page as a tagged call to window.__deskStandIn and matches
 * the script's console replies back to the waiting reply by tag. relay stores the reply under a
 * fresh tag before running the call. answer takes the reply out when a message with that tag
 * arrives, or forwards an event message to the bridge. Console lines without the prefix are
 * printed to stderr with their source and line.
 */
#include "stand_in_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QWebEngineScript>
#include <cstdio>

namespace {

// What the stand-in writes before its JSON messages; anything else is the page's own output.
const QString kPrefix = QStringLiteral("\u0001desk-stand-in ");

}  // namespace

StandInPage::StandInPage(QWebEngineProfile* profile, QObject* parent)
    : LockedPage(profile, parent)
    , bridge_(new PageBridge(QStringLiteral("page"),
                             [this](const QString&, const QString& command, const QString& argsJson,
                                    PageBridge::Reply reply) { relay(command, argsJson, std::move(reply)); }))
{
    connectBridge(*this, bridge_);
    // Answers still owed to a page that went away would go to the next one.
    connect(this, &QWebEnginePage::loadStarted, this, [this] { pending_.clear(); });
}

void StandInPage::relay(const QString& command, const QString& argsJson, PageBridge::Reply reply)
{
    // Tags grow from 1 with each call, so each pending reply has its own key.
    const int tag = nextTag_++;
    pending_.insert(tag, std::move(reply));
    const QByteArray call = QJsonDocument(QJsonArray{tag, command, argsJson}).toJson(QJsonDocument::Compact);
    const QString script = QStringLiteral("typeof window.__deskStandIn === 'object' && window.__deskStandIn.call(%1)")
                               .arg(QString::fromUtf8(call));
    runJavaScript(script, QWebEngineScript::MainWorld, [this, tag](const QVariant& taken) {
        // A falsy result means nothing took the command, so the reply fails at once. If an answer
        // already arrived, or a load cleared pending_, the tag is gone and nothing is sent twice.
        if (taken.toBool() || !pending_.contains(tag))
            return;
        pending_.take(tag)({false, QStringLiteral("No stand-in shell in this page.")});
    });
}

void StandInPage::answer(const QString& messageJson)
{
    const QJsonObject message = QJsonDocument::fromJson(messageJson.toUtf8()).object();
    const QString payload = message.value(QStringLiteral("payload")).toString();
    if (message.contains(QStringLiteral("event"))) {
        bridge_->sendEvent(message.value(QStringLiteral("event")).toString(), payload);
        return;
    }
    // A message without "reply" gives tag 0, which no call ever gets, so it is ignored; unknown or
    // repeated tags are dropped the same way.
    const int tag = message.value(QStringLiteral("reply")).toInt();
    if (pending_.contains(tag))
        pending_.take(tag)({message.value(QStringLiteral("ok")).toBool(), payload});
}

void StandInPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                           const QString& source)
{
    if (message.startsWith(kPrefix)) {
        // Strips the prefix and parses the rest as one JSON message.
        answer(message.mid(kPrefix.size()));
        return;
    }
    std::fprintf(stderr, "console: %s (%s:%d)\n", qUtf8Printable(message), qUtf8Printable(source), line);
}
