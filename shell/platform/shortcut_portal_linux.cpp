/*
 * Binds one hot key through the portal in a fixed order: registerPressHandler subscribes to
 * Activated and calls CreateSession, onResponse takes the session handle and calls BindShortcuts,
 * and an answer that lists our shortcut moves to Bound, after which Activated signals for that
 * session and id call the handler. Every call answers through a Request object whose Response
 * signal is watched on a path predicted before the call. A call error, a refusal or a missed
 * deadline goes to fail, which closes any session and hands the handler to the fallback. step_ and
 * the single deadline timer are shared by all stages.
 */
#include "platform/shortcut_portal.h"

#include "core/app_identity.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// The id sent in BindShortcuts, then looked for in the bound list and in every Activated signal.
const QString kShortcutId = QStringLiteral("toggle");
// The portal's trigger syntax: modifiers in capitals, then the key's keysym name.
const QString kTrigger = QStringLiteral("CTRL+ALT+SHIFT+w");
const QString kDescription = QStringLiteral("Show / hide the Harvella World Clock widget");
// Each answer the portal owes has this long. Binding may show the user a dialog: an approval
// that comes later still binds the key, after the fallback has been set up.
constexpr int kAnswerDeadlineMs = 10000;

// The (sa{sv}) structure the portal takes and returns for each shortcut: an id and its named
// properties.
struct Shortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace

// The macro sits outside the anonymous namespace because it specializes a template that lives in
// the global one.
Q_DECLARE_METATYPE(Shortcut)

namespace {

// Writes the fields as one D-Bus structure in declaration order; the reading operator below must
// take them in the same order.
QDBusArgument& operator<<(QDBusArgument& out, const Shortcut& shortcut)
{
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Shortcut& shortcut)
{
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

// A session handle arrives as a string from some portal versions, as an object path from others.
QString pathText(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

class PortalHotkey final : public QObject, public GlobalHotkey {
    Q_OBJECT
public:
    explicit PortalHotkey(std::unique_ptr<GlobalHotkey> fallback)
        : bus_(QDBusConnection::sessionBus())
        , fallback_(std::move(fallback))
    {
        // Both types must be registered before QVariant::fromValue(shortcuts) is sent or
        // qdbus_cast reads a bound list.
        qDBusRegisterMetaType<Shortcut>();
        qDBusRegisterMetaType<QList<Shortcut>>();
        deadline_.setSingleShot(true);
        deadline_.setInterval(kAnswerDeadlineMs);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            const QString why = QStringLiteral("no answer within %1 seconds").arg(kAnswerDeadlineMs / 1000);
            // A late binding approval can still arrive, so only the fallback is set up; in any
            // other step the attempt is abandoned.
            if (step_ == Step::Binding)
                fallBack(why);  // the request stays open for a late approval
            else
                fail(why);
        });
    }

    // Activated is subscribed before the session exists, and onActivated ignores it until Bound. A
    // false return means fail has already handed the handler to the fallback.
    bool registerPressHandler(std::function<void()> onPress) override
    {
        onPress_ = std::move(onPress);
        if (!bus_.isConnected()) {
            fail(QStringLiteral("no session bus"));
            return false;
        }
        bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                     SLOT(onActivated(QDBusMessage)));
        step_ = Step::CreatingSession;
        deadline_.start();
        request(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token()}});
        return true;
    }

private slots:
    void onResponse(const QDBusMessage& message)
    {
        // Drops Response signals from any other request and malformed ones.
        if (message.path() != request_ || message.arguments().size() < 2)
            return;
        forgetRequest();
        const uint code = message.arguments().at(0).toUInt();
        const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
        if (code != 0) {
            // Response code 0 is success, 1 is cancelled by the user, anything else another
            // refusal.
            fail(code == 1 ? QStringLiteral("the user declined") : QStringLiteral("the portal refused (response %1)").arg(code));
            return;
        }
        if (step_ == Step::CreatingSession) {
            session_ = pathText(results.value(QStringLiteral("session_handle")));
            if (session_.isEmpty()) {
                fail(QStringLiteral("the portal gave no session"));
                return;
            }
            step_ = Step::Binding;
            deadline_.start();
            // One shortcut with its description and preferred trigger; the empty string is the
            // parent window, and the options map is added by request.
            const QList<Shortcut> shortcuts{{kShortcutId,
                                             {{QStringLiteral("description"), kDescription},
                                              {QStringLiteral("preferred_trigger"), kTrigger}}}};
            request(QStringLiteral("BindShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()}, {});
        } else if (step_ == Step::Binding) {
            // After a fallback this success still binds the key, so both the portal and the
            // fallback may then serve presses.
            deadline_.stop();
            if (!boundOurs(results)) {
                fail(QStringLiteral("the portal bound no shortcut"));
                return;
            }
            step_ = Step::Bound;
            if (fellBack_)
                std::fprintf(stderr, "%s: the desktop's shortcut portal has now bound the hot key\n",
                             app::kProductName.data());
        }
    }

    void onActivated(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (step_ != Step::Bound || arguments.size() < 2)
            return;
        // Only presses of our shortcut in our own session reach the handler.
        if (pathText(arguments.at(0)) == session_ && arguments.at(1).toString() == kShortcutId)
            onPress_();
    }

private:
    enum class Step { Idle, CreatingSession, Binding, Bound, Failed };

    // The counter makes every token in this process unique, so no two requests or sessions share a
    // handle.
    QString token() { return QStringLiteral("harvella_%1").arg(++tokens_); }

    // Calls a portal method that answers through a Request object's Response signal. The
    // request's path is known before the call, so the answer cannot slip past.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options)
    {
        const QString handleToken = token();
        options.insert(QStringLiteral("handle_token"), handleToken);
        // The request path is built from the bus's unique name: ":1.42" becomes "1_42", giving
        // ".../desktop/request/1_42/harvella_2" for token 2.
        QString sender = bus_.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString predicted = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + handleToken;
        // Listening starts before the call is sent, so a Response that arrives before the reply is
        // still caught.
        listenFor(predicted);

        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        call.setArguments(arguments << options);
        // The method's own reply is given the same deadline as the portal's answer.
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAnswerDeadlineMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method, predicted](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *finished;
            if (reply.isError()) {
                fail(QStringLiteral("%1: %2").arg(method, reply.error().message()));
                return;
            }
            // Portals older than the predicted path answer on a path of their own.
            if (request_ == predicted && reply.value().path() != predicted)
                listenFor(reply.value().path());
        });
    }

    // One request is watched at a time: a new path replaces any earlier subscription.
    void listenFor(const QString& requestPath)
    {
        forgetRequest();
        request_ = requestPath;
        bus_.connect(kService, request_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                     this, SLOT(onResponse(QDBusMessage)));
    }

    void forgetRequest()
    {
        // An empty request_ means no Response is awaited.
        if (request_.isEmpty())
            return;
        bus_.disconnect(kService, request_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                        this, SLOT(onResponse(QDBusMessage)));
        request_.clear();
    }

    // The answer lists the shortcuts the portal bound; a success that lists none of ours binds
    // nothing the user can press.
    static bool boundOurs(const QVariantMap& results)
    {
        const QList<Shortcut> bound = qdbus_cast<QList<Shortcut>>(results.value(QStringLiteral("shortcuts")));
        return std::any_of(bound.cbegin(), bound.cend(), [](const Shortcut& shortcut) { return shortcut.id == kShortcutId; });
    }

    void fail(const QString& why)
    {
        // Failed is final, so repeated failures from timers, replies or responses run this once.
        if (step_ == Step::Failed)
            return;
        step_ = Step::Failed;
        deadline_.stop();
        forgetRequest();
        // The session is closed without waiting for the portal's reply.
        if (!session_.isEmpty())
            bus_.call(QDBusMessage::createMethodCall(kService, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                                     QStringLiteral("Close")),
                      QDBus::NoBlock);
        fallBack(why);
    }

    // Says once why the portal gave no key, and lets the fallback serve.
    void fallBack(const QString& why)
    {
        // fellBack_ keeps the message and the fallback's registration to one each, even when fail
        // follows a binding timeout.
        if (fellBack_)
            return;
        fellBack_ = true;
        std::fprintf(stderr,
                     "%s: the desktop's shortcut portal gave no hot key (%s); the tray menu shows and hides the widget, "
                     "and so does the command \"%s --toggle\", which the desktop's keyboard settings can bind to a key\n",
                     app::kProductName.data(), qPrintable(why), app::kExecutableName.data());
        // onPress_ is already set, because registerPressHandler stores it before anything can
        // fail.
        fallback_->registerPressHandler(onPress_);
    }

    QDBusConnection bus_;
    std::unique_ptr<GlobalHotkey> fallback_;
    std::function<void()> onPress_;
    Step step_ = Step::Idle;
    // Path of the Request object whose Response is awaited; empty between requests.
    QString request_;
    // Session handle from CreateSession; empty until then, and tested by fail to decide whether to
    // close.
    QString session_;
    QTimer deadline_;
    bool fellBack_ = false;
    int tokens_ = 0;
};

}  // namespace

std::unique_ptr<GlobalHotkey> createPortalHotkey(std::unique_ptr<GlobalHotkey> fallback)
{
    return std::make_unique<PortalHotkey>(std::move(fallback));
}

#include "shortcut_portal_linux.moc"
