#pragma once

#include "core/app_state.h"
#include "core/command_table.h"
#include "core/move_settler.h"
#include "platform/desktop_url_opener.h"
#include "platform/qt_window_system.h"
#include "platform/web_host.h"
#include "platform/xdg_login_item.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <stdexcept>

// A failure that ends start-up; its text follows "Failed to setup app: ".
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The native shell: its facilities, its shared state, both windows and the start-up sequence.
class Shell : public QObject {
    Q_OBJECT
public:
    Shell();
    ~Shell() override;

    // Creates the windows hidden and runs the start-up sequence; throws StartupError.
    void start();

    // Brings the widget up with focus.
    void showWidget();

private:
    void onCloseRequested(const QString& window);

    QtWindowSystem windows_;
    QtSettleTimers settleTimers_;
    DesktopUrlOpener urlOpener_;
    std::unique_ptr<XdgLoginItem> loginItem_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<MoveSettler> settler_;
    CommandTable commands_;
    std::unique_ptr<WebHost> host_;
    QTimer showSafetyNet_;
};
