#include "platform/screen_lock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

namespace {

// The screen savers and lockers of the common desktops each announce on the session bus, under
// their own name, when they come on and go off.
const char* const kServices[] = {
    "org.freedesktop.ScreenSaver",  // KDE, light-locker, and the freedesktop.org interface of others
    "org.gnome.ScreenSaver",
    "org.mate.ScreenSaver",
    "org.cinnamon.ScreenSaver",
    "org.xfce.ScreenSaver",
};

class DBusScreenLockWatch final : public QObject, public ScreenLockWatch {
    Q_OBJECT
public:
    void watch(std::function<void(bool)> onChange) override
    {
        onChange_ = std::move(onChange);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // Naming the service makes the bus and Qt pass on only what its owner sends: any
        // other program on the bus could send the same signal.
        for (const char* service : kServices) {
            bus.connect(QString::fromLatin1(service), QString(), QString::fromLatin1(service),
                        QStringLiteral("ActiveChanged"), this, SLOT(onActiveChanged(QDBusMessage)));
            vanished_.addWatchedService(QString::fromLatin1(service));
        }
        // A screen saver that ends while on (a crash, a restart of the desktop's shell) would
        // never say it went off, and the pages would stay still in plain sight.
        vanished_.setConnection(bus);
        vanished_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&vanished_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { onChange_(false); });
        for (const char* service : kServices)
            askWhetherActive(bus, QString::fromLatin1(service));
    }

private slots:
    void onActiveChanged(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() == 1 && arguments.first().metaType() == QMetaType::fromType<bool>()) {
            ++changesHeard_;
            onChange_(arguments.first().toBool());
        }
    }

private:
    // A program started while the screen is locked would otherwise draw behind it until the
    // next change. Only an "on" answer is news: off is what the pages assume.
    void askWhetherActive(QDBusConnection& bus, const QString& service)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, "/" + QString(service).replace('.', '/'), service,
                                                           QStringLiteral("GetActive"));
        // Asking must not start a screen saver that the desktop has not started.
        call.setAutoStartService(false);
        auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, heardBefore = changesHeard_](QDBusPendingCallWatcher* watcher) {
            const QDBusPendingReply<bool> reply = *watcher;
            // A change heard meanwhile is newer than this answer.
            if (reply.isValid() && reply.value() && changesHeard_ == heardBefore)
                onChange_(true);
            watcher->deleteLater();
        });
    }

    std::function<void(bool)> onChange_;
    unsigned changesHeard_ = 0;
    QDBusServiceWatcher vanished_;
};

}  // namespace

std::unique_ptr<ScreenLockWatch> createScreenLockWatch()
{
    return std::make_unique<DBusScreenLockWatch>();
}

#include "screen_lock_linux.moc"
