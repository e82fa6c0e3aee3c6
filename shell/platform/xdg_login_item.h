#pragma once

#include "core/shell_commands.h"

#include <QString>

// Launch at login through an XDG autostart entry. "Registered" means the entry exists and is
// not hidden, which is also how desktops read it.
class XdgLoginItem : public LoginItem {
public:
    // `entryPath`: $XDG_CONFIG_HOME/autostart/<bundle id>.desktop; `executable`: absolute.
    XdgLoginItem(QString entryPath, QString executable);

    static QString defaultEntryPath();

    bool isRegistered() override;
    void setRegistered(bool registered) override;

private:
    QString entryPath_;
    QString executable_;
};

// The Exec value for one program path, quoted and escaped as desktop entries require.
QString desktopExecValue(const QString& executable);
