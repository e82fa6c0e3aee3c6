#include "platform/tray_host_probe.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

constexpr int kDeadlineMs = 2000;

}  // namespace

void probeTrayHost(QObject* context, std::function<void(bool answered)> answered)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answered(true);
        return;
    }
    // The same first question Qt asks (it introspects the watcher before reading its property).
    // Without a watcher the bus itself answers at once, with an error.
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kDeadlineMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusError::ErrorType error = finished->error().type();
                         answered(error != QDBusError::NoReply && error != QDBusError::Timeout &&
                                  error != QDBusError::TimedOut);
                     });
}
