#include "platform/shell.h"

#include "core/placement.h"
#include "core/shell_commands.h"
#include "platform/paths.h"

#include <QCoreApplication>

namespace {

constexpr int kShowSafetyNetMs = 2500;

}  // namespace

Shell::Shell()
    : loginItem_(std::make_unique<XdgLoginItem>(XdgLoginItem::defaultEntryPath(),
                                                QCoreApplication::applicationFilePath()))
{
}

Shell::~Shell()
{
    // Pages go before the state their commands use.
    host_.reset();
}

void Shell::start()
{
    // No task-bar entry and no application menu: the windows are tool windows and the
    // program never creates a menu bar, so there is nothing to switch off here.
    const std::optional<QString> dataFolder = paths::dataFolder();
    if (!dataFolder)
        throw StartupError("the per-user data folder cannot be determined");

    state_ = AppState::load(*dataFolder);
    settler_ = std::make_unique<MoveSettler>(windows_, *state_, settleTimers_);
    registerShellCommands(commands_, ShellContext{windows_, *state_, *loginItem_, urlOpener_, {}, {}});

    host_ = std::make_unique<WebHost>(*dataFolder, commands_, windows_);
    connect(host_.get(), &WebHost::closeRequested, this, &Shell::onCloseRequested);
    connect(host_.get(), &WebHost::moved, this,
            [this](const QString& window) { settler_->onMoved(window.toStdString()); });
    host_->createWindows();

    const Prefs prefs = state_->prefs();
    if (windows_.exists(kPocketWindow)) {
        placeWindow(windows_, kPocketWindow, prefs.pocket_px, prefs.pocket_py);
        windows_.setAlwaysOnTop(kPocketWindow, prefs.always_on_top);
    }
    if (!windows_.exists(kMainWindow))
        throw StartupError("main window");
    windows_.setAlwaysOnTop(kMainWindow, prefs.always_on_top);
    placeWindow(windows_, kMainWindow, prefs.px, prefs.py);

    // A page that never sends `ready` still gets its window shown.
    showSafetyNet_.setSingleShot(true);
    connect(&showSafetyNet_, &QTimer::timeout, this, [this] { windows_.show(kMainWindow, true); });
    showSafetyNet_.start(kShowSafetyNetMs);
}

void Shell::showWidget()
{
    windows_.show(kMainWindow, true);
}

void Shell::onCloseRequested(const QString& window)
{
    windows_.hide(window.toStdString());
    if (window.toStdString() != kPocketWindow)
        windows_.hide(kPocketWindow);
}
