#include "platform/tray.h"

#include "core/app_identity.h"
#include "core/atomic_file.h"
#include "platform/panel_click.h"
#include "platform/tray_host_probe.h"
#include "platform/tray_icon.h"

#include <QCursor>
#include <cstdio>

namespace {

constexpr int kRetryIntervalMs = 2000;
constexpr int kRetryAttempts = 90;  // three minutes

}  // namespace

Tray::Tray(TrayActions& actions)
    : actions_(actions)
    , attemptsLeft_(kRetryAttempts)
{
    for (const TrayEntry& entry : trayEntries()) {
        if (entry.id.empty()) {
            menu_.addSeparator();
            continue;
        }
        QAction* action = menu_.addAction(QString::fromStdString(entry.text));
        action->setObjectName(QString::fromStdString(entry.id));
        connect(action, &QAction::triggered, this, [this, id = entry.id] { runTrayItem(id, actions_); });
    }

    writeMenuForTests();

    glyph_ = trayIcon(QString::fromUtf8(app::kBundleId.data()) + QStringLiteral("-symbolic"));

    retry_.setInterval(kRetryIntervalMs);
    connect(&retry_, &QTimer::timeout, this, &Tray::tryAttach);
    tryAttach();
}

void Tray::writeMenuForTests() const
{
    // Tests read the menu the running program built, one entry a line ("-" for a separator),
    // since a popup's text cannot be read back from the X server.
    const QString path = qEnvironmentVariable("WC_TEST_MENU_DUMP");
    if (path.isEmpty())
        return;
    QString text;
    for (const QAction* action : menu_.actions())
        text += (action->isSeparator() ? QStringLiteral("-") : action->objectName() + '\t' + action->text()) + '\n';
    replaceFileAtomically(path, text.toStdString());
}

void Tray::tryAttach()
{
    if (probing_)
        return;
    probing_ = true;
    // Until the desktop's tray service answers, the windows' own menu serves.
    probeTrayHost(this, [this](bool answered) {
        probing_ = false;
        if (!answered && !toldSilent_) {
            toldSilent_ = true;
            std::fprintf(stderr, "%s: the desktop's status-notifier service does not answer; a right click on the widget "
                                 "opens the menu until it does\n", app::kProductName.data());
        }
        attach(answered);
    });
}

void Tray::attach(bool trayServiceAnswered)
{
    if (!trayServiceAnswered || !QSystemTrayIcon::isSystemTrayAvailable()) {
        if (--attemptsLeft_ <= 0)
            retry_.stop();
        else if (!retry_.isActive())
            retry_.start();
        return;
    }
    retry_.stop();
    panel_click::follow();
    icon_ = std::make_unique<QSystemTrayIcon>(glyph_);
    icon_->setToolTip(QString::fromUtf8(app::kProductName.data()));
    icon_->setContextMenu(&menu_);
    // A left click opens the same menu as a right click, where the panel says it was made: the
    // pointer's last place known to the program can be anywhere else. A panel that asks for
    // the menu with a position draws none itself; other right clicks open the menu by themselves.
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        const std::optional<QPoint> asked = panel_click::take();
        if (reason == QSystemTrayIcon::Trigger || (reason == QSystemTrayIcon::Context && asked))
            menu_.popup(asked.value_or(QCursor::pos()));
    });
    icon_->show();
}
