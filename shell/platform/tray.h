#pragma once

#include "core/tray_menu.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

// The tray icon and its menu. Where no tray host is running yet (panels often start after
// autostarted programs), it keeps trying for a while; until then, and where none ever
// appears, the same menu opens from a right click on the program's windows.
class Tray : public QObject {
    Q_OBJECT
public:
    // Throws std::runtime_error when the icon cannot be decoded.
    explicit Tray(TrayActions& actions);

    QMenu& menu() { return menu_; }
    // Whether the menu should open on a right click on the windows instead.
    bool needsWindowMenu() const { return !icon_ || !icon_->isVisible(); }

private:
    void tryAttach();
    void attach(bool trayServiceAnswered);
    void writeMenuForTests() const;

    TrayActions& actions_;
    QMenu menu_;
    QIcon glyph_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QTimer retry_;
    int attemptsLeft_;
    bool probing_ = false;
    bool toldSilent_ = false;
};
