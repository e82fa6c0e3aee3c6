/*
 * Routes a page's command calls to the program's dispatcher under the bridge's window label, and
 * sends each answer back as a reply signal carrying the caller's id. connectBridge gives the page
 * a web channel that owns the bridge, and injects the client script before the page's own scripts
 * run.
 */
#include "platform/page_bridge.h"

#include <QFile>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

PageBridge::PageBridge(QString window, Dispatch dispatch, QObject* parent)
    : QObject(parent)
    , window_(std::move(window))
    , dispatch_(std::move(dispatch))
{
}

void PageBridge::call(int id, const QString& command, const QString& argsJson)
{
    // The QPointer drops an answer that arrives after the bridge is deleted instead of emitting
    // it; the id lets the page match each reply to its call.
    dispatch_(window_, command, argsJson, [self = QPointer<PageBridge>(this), id](const Answer& answer) {
        if (self)
            emit self->reply(id, answer.ok, answer.json);
    });
}

namespace {

QString pageBridgeScript()
{
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QFile wrapper(QStringLiteral(":/shell/page_bridge.js"));
    if (!channel.open(QIODevice::ReadOnly) || !wrapper.open(QIODevice::ReadOnly))
        return {};
    // Both in one closure, so the page's own scripts never see QWebChannel itself.
    return QStringLiteral("(function () {\n") + QString::fromUtf8(channel.readAll()) + QStringLiteral("\n") +
           QString::fromUtf8(wrapper.readAll()) + QStringLiteral("\n})();\n");
}

}  // namespace

void connectBridge(QWebEnginePage& page, PageBridge* bridge)
{
    // Parented to the page, the channel and its child bridge go when the page does.
    auto* channel = new QWebChannel(&page);
    bridge->setParent(channel);
    channel->registerObject(QStringLiteral("shell"), bridge);
    page.setWebChannel(channel);

    QWebEngineScript script;
    script.setName(QStringLiteral("desk-shell-bridge"));
    script.setSourceCode(pageBridgeScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page.scripts().insert(script);
}
