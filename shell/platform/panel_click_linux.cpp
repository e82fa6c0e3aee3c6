#include "platform/panel_click.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>
#include <utility>

namespace panel_click {

namespace {

// Qt 6.4's status-notifier item has no other outlet for the position than its debug line in
// this category, written just before it reports the click, on the same thread.
constexpr char kTrayCategory[] = "qt.qpa.tray";

QtMessageHandler previousHandler = nullptr;
std::optional<QPoint> pending;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg && context.category && qstrcmp(context.category, kTrayCategory) == 0) {
        // Activate, ContextMenu and SecondaryActivate write "x y"; the category's other lines
        // (registration, icon changes) say nothing here.
        static const QRegularExpression position(QStringLiteral("^(-?\\d+) (-?\\d+)$"));
        if (const auto match = position.match(message); match.hasMatch())
            pending = QPoint(match.captured(1).toInt(), match.captured(2).toInt());
        return;  // switched on for this only
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

}  // namespace

void follow()
{
    static bool following = false;
    if (std::exchange(following, true))
        return;
    previousHandler = qInstallMessageHandler(handle);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.tray.debug=true"));
}

std::optional<QPoint> take()
{
    return std::exchange(pending, std::nullopt);
}

}  // namespace panel_click
