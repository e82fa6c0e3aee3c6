#include "platform/page_bridge.h"

#include <QFile>

PageBridge::PageBridge(QString window, Dispatch dispatch, QObject* parent)
    : QObject(parent)
    , window_(std::move(window))
    , dispatch_(std::move(dispatch))
{
}

void PageBridge::call(int id, const QString& command, const QString& argsJson)
{
    const Answer answer = dispatch_(window_, command, argsJson);
    emit reply(id, answer.ok, answer.json);
}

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
