#include "platform/shell.h"

#include "core/atomic_file.h"
#include "core/placement.h"
#include "core/rate_limiter.h"
#include "core/shell_commands.h"
#include "core/site_path.h"
#include "platform/card_outline.h"
#include "platform/paths.h"
#include "platform/web_window.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>

namespace {

constexpr int kShowSafetyNetMs = 2500;

}  // namespace

Shell::Shell()
    : loginItem_(XdgLoginItem::defaultEntryPath(), QCoreApplication::applicationFilePath())
    , widget_(windows_, [this] { return pocket_ && pocket_->detached(); })
{
}

Shell::~Shell()
{
    // Pages go before the state their commands use.
    host_.reset();
}

void Shell::start()
{
    // No task-bar entry and no application menu: the windows are tool windows kept off the
    // task bar, and the program never creates a menu bar.
    const std::optional<QString> dataFolder = paths::dataFolder();
    if (!dataFolder)
        throw StartupError("the per-user data folder cannot be determined");

    const QString windowFile = QDir(*dataFolder).filePath(QString::fromUtf8(kWindowFileName.data()));
    const QString stopwatchFile = QDir(*dataFolder).filePath(QStringLiteral("stopwatch.json"));
    // This copy holds the single-instance lock, so nobody else writes these files: a temporary
    // beside one was left by a copy killed while writing it.
    for (const QString& file : {windowFile, stopwatchFile, XdgLoginItem::defaultEntryPath()})
        removeStaleTemporaries(file);

    state_ = AppState::load(*dataFolder);
    pocketStore_ = std::make_unique<PocketStore>(stopwatchFile);
    pocket_ = std::make_unique<PocketService>(*pocketStore_, widget_, [this](const Pocket& pocket, const std::string& recordJson) {
        if (!host_)
            return;
        // The drawn digits follow the action before any page hears of it: a pause never shows a later time.
        for (const std::string_view label : {kMainWindow, kPocketWindow})
            if (WebWindow* view = windows_.find(label))
                view->followPocket(pocket);
        if (pocket.enabled && pocket.mode == PocketMode::Detached)
            createStopwatchWindow();
        host_->broadcast(QStringLiteral("pocket:state"), recordJson);
    });
    settler_ = std::make_unique<MoveSettler>(windows_, *state_, settleTimers_);
    registerShellCommands(commands_, ShellContext{windows_, *state_, loginItem_, urlOpener_,
                                                  [this](const std::string& action, const std::optional<std::string>& value) {
                                                      return pocket_->act(action, value);
                                                  },
                                                  [this] { return pocket_->detached(); }, &clipboard_,
                                                  [this] { return widgetShown_; },
                                                  [this](const std::string& window, const pulse::Place& place) {
                                                      if (WebWindow* view = windows_.find(window))
                                                          view->placePulse(place);
                                                  },
                                                  [this] { return screenLocked_; },
                                                  [this](const std::string& window, const readout::Place& place) {
                                                      WebWindow* view = windows_.find(window);
                                                      if (!view)
                                                          return false;
                                                      view->followPocket(pocketStore_->current());
                                                      return view->placeReadout(place);
                                                  },
                                                  steadyClockMs,
                                                  [this](const std::string& window) {
                                                      defaultPlace_.onFitted(window);
                                                      settler_->onFitted(window);
                                                      besideCard_.onFitted(window);
                                                  },
                                                  [this](const std::string& window, double radius) {
                                                      if (WebWindow* view = windows_.find(window))
                                                          card_outline::setRadius(*view, radius);
                                                  }});

    host_ = std::make_unique<WebHost>(*dataFolder, commands_, windows_);
    connect(host_.get(), &WebHost::closeRequested, this, &Shell::onCloseRequested);
    connect(host_.get(), &WebHost::moved, this,
            [this](const QString& window) { settler_->onMoved(window.toStdString()); });
    connect(host_.get(), &WebHost::menuRequested, this, [this] {
        if (tray_ && tray_->needsWindowMenu())
            tray_->menu().popup(QCursor::pos());
    });
    host_->createWindows();
    settler_->awaitFirstFit(kMainWindow);
    // "Keep above" switched in the window manager's menu of either window: both windows, the
    // saved preference and the pages follow.
    windows_.onAlwaysOnTopByUser([this](bool on) {
        keepAbove(windows_, *state_, on);
        host_->broadcast(QStringLiteral("os:changed"), on ? R"({"alwaysOnTop":true})" : R"({"alwaysOnTop":false})");
    });

    const Prefs prefs = state_->prefs();
    if (!windows_.exists(kMainWindow))
        throw StartupError("main window");
    // The widget before the stopwatch, which goes beside it.
    windows_.setAlwaysOnTop(kMainWindow, prefs.always_on_top);
    if (const auto corner = placeWindow(windows_, kMainWindow, prefs.px, prefs.py))
        defaultPlace_.placed(kMainWindow, *corner);
    if (pocket_->detached())
        createStopwatchWindow();

    // A page that never sends `ready` still gets its window shown. Once the widget has been
    // shown the net has done its job; firing later would undo a hide by the user.
    connect(host_.get(), &WebHost::shown, this, [this](const QString& window) {
        if (window.toStdString() == kMainWindow) {
            widgetShown_ = true;
            showSafetyNet_.stop();
        }
    });
    showSafetyNet_.setSingleShot(true);
    connect(&showSafetyNet_, &QTimer::timeout, this, [this] {
        windows_.show(kMainWindow, true);
        bringPocketAlong(windows_, pocket_->detached());
    });
    showSafetyNet_.start(kShowSafetyNetMs);

    try {
        tray_ = std::make_unique<Tray>(static_cast<TrayActions&>(*this));
    } catch (const std::runtime_error& error) {
        throw StartupError(error.what());
    }

    // Another program may own the combination: then only the tray opens the widget.
    hotkey_ = createGlobalHotkey();
    hotkey_->registerPressHandler([this] { widget_.toggleWidget(); });

    // Several of the desktop's services may say the same thing: the pages hear each change once.
    screenLock_ = createScreenLockWatch();
    screenLock_->watch([this](bool locked) {
        if (locked == screenLocked_)
            return;
        screenLocked_ = locked;
        host_->broadcast(QStringLiteral("screen:lock"), locked ? R"({"locked":true})" : R"({"locked":false})");
    });
}

void Shell::createStopwatchWindow()
{
    if (windows_.exists(kPocketWindow))
        return;
    host_->createStopwatchWindow();
    settler_->awaitFirstFit(kPocketWindow);
    const Prefs prefs = state_->prefs();
    windows_.setAlwaysOnTop(kPocketWindow, prefs.always_on_top);
    if (const auto beside = placePocketWindow(windows_, prefs.pocket_px, prefs.pocket_py))
        besideCard_.placed(*beside);
}

void Shell::resetPositions()
{
    // A stopwatch window not made yet takes its default place when it is.
    if (!windows_.exists(kPocketWindow) && (state_->prefs().pocket_px || state_->prefs().pocket_py) &&
        state_->update([](Prefs& prefs) {
            prefs.pocket_px.reset();
            prefs.pocket_py.reset();
        }))
        state_->save();
    widget_.resetPositions();
}

void Shell::onHandOver(const QStringList& arguments)
{
    if (arguments.mid(1).contains(QStringLiteral("--toggle")))
        widget_.toggleWidget();
    else
        widget_.showWidget();
}

void Shell::onCloseRequested(const QString& window)
{
    if (window.toStdString() == kPocketWindow)
        pocket_->act("mode", "docked");  // docks it; the window rule hides it and shows the widget
    else
        widget_.hideWidget();
}

void Shell::openPanel(std::string_view panel)
{
    host_->sendEvent(QStringLiteral("main"), QStringLiteral("ui:open"), std::string(panel));
}

void Shell::addOrDockStopwatch()
{
    pocket_->act("add", std::nullopt);
}

void Shell::openSite(std::string_view path)
{
    urlOpener_.open(siteAddress(std::string(path)));
}

void Shell::quit()
{
    // Not quit(), which would first send the windows close requests: those dock the stopwatch.
    QCoreApplication::exit(0);
}
