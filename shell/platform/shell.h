#pragma once

#include "core/app_state.h"
#include "core/beside_card_place.h"
#include "core/command_table.h"
#include "core/default_place_after_fit.h"
#include "core/move_settler.h"
#include "core/pocket_service.h"
#include "core/pocket_store.h"
#include "core/tray_menu.h"
#include "core/widget_operations.h"
#include "platform/desktop_url_opener.h"
#include "platform/global_hotkey.h"
#include "platform/qt_text_clipboard.h"
#include "platform/qt_window_system.h"
#include "platform/screen_lock.h"
#include "platform/tray.h"
#include "platform/web_host.h"
#include "platform/xdg_login_item.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <stdexcept>

// A failure that ends start-up; its text follows "Failed to setup app: ".
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The native shell: its facilities, its shared state, both windows and the start-up sequence.
class Shell : public QObject, private TrayActions {
    Q_OBJECT
public:
    Shell();
    ~Shell() override;

    // Creates the windows hidden and runs the start-up sequence; throws StartupError.
    void start();

    // A later launch handed over its arguments: "--toggle" toggles, anything else shows.
    void onHandOver(const QStringList& arguments);

private:
    void onCloseRequested(const QString& window);
    // The stopwatch window is made when the stopwatch is first detached, beside the widget's
    // card unless it has a saved place.
    void createStopwatchWindow();

    // TrayActions
    void toggleWidget() override { widget_.toggleWidget(); }
    void showWidget() override { widget_.showWidget(); }
    void openPanel(std::string_view panel) override;
    void addOrDockStopwatch() override;
    void resetPositions() override;
    void openSite(std::string_view path) override;
    void quit() override;

    QtWindowSystem windows_;
    QtSettleTimers settleTimers_;
    DesktopUrlOpener urlOpener_;
    QtTextClipboard clipboard_;
    XdgLoginItem loginItem_;
    WidgetOperations widget_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<PocketStore> pocketStore_;
    std::unique_ptr<PocketService> pocket_;
    std::unique_ptr<MoveSettler> settler_;
    DefaultPlaceAfterFit defaultPlace_{windows_};
    BesideCardPlace besideCard_{windows_};
    CommandTable commands_;
    std::unique_ptr<WebHost> host_;
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<GlobalHotkey> hotkey_;
    std::unique_ptr<ScreenLockWatch> screenLock_;
    bool screenLocked_ = false;
    QTimer showSafetyNet_;
    bool widgetShown_ = false;  // by anything, since start
};
