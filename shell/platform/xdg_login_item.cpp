#include "platform/xdg_login_item.h"

#include "core/app_identity.h"
#include "core/atomic_file.h"
#include "core/regular_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Ours is under 1 KiB; a desktop's editor may add translations, never this much.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

}  // namespace

XdgLoginItem::XdgLoginItem(QString entryPath, QString executable)
    : entryPath_(std::move(entryPath))
    , executable_(std::move(executable))
{
}

QString XdgLoginItem::defaultEntryPath()
{
    // $XDG_CONFIG_HOME, else ~/.config.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/") + QString::fromUtf8(app::kBundleId.data()) +
                                 QStringLiteral(".desktop"));
}

bool XdgLoginItem::isRegistered()
{
    // Read without blocking: a pipe in the entry's place would stall the page's first `get_os`.
    const std::optional<QByteArray> entry = readRegularFile(entryPath_, kMaxEntryBytes);
    if (!entry)
        return false;
    // Only the main group counts; a desktop that hid the entry turned it off.
    bool inMainGroup = false;
    for (QByteArray line : entry->split('\n')) {
        line = line.trimmed();
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && line.replace(' ', "") == "Hidden=true")
            return false;
    }
    return true;
}

void XdgLoginItem::setRegistered(bool registered)
{
    if (!registered) {
        QFile::remove(entryPath_);
        return;
    }
    // Started before the panel, the tray icon finds no host and stays hidden: each desktop has
    // its own key to hold the entry back until the panel is up.
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=%1\n"
                              "Comment=%2\n"
                              "Exec=%3\n"
                              "Icon=%4\n"
                              "Terminal=false\n"
                              "StartupNotify=false\n"
                              "X-GNOME-Autostart-enabled=true\n"
                              "X-GNOME-Autostart-Delay=5\n"
                              "X-MATE-Autostart-Delay=5\n"
                              "X-KDE-autostart-after=panel\n"
                              "X-LXQt-Need-Tray=true\n")
                              .arg(QString::fromUtf8(app::kProductName.data()),
                                   QString::fromUtf8(app::kDescription.data()), desktopExecValue(executable_),
                                   QString::fromUtf8(app::kBundleId.data()));
    replaceFileAtomically(entryPath_, entry.toStdString());
}

QString desktopExecValue(const QString& executable)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString escaped;
    bool needsQuotes = false;
    for (const QChar c : executable) {
        if (reserved.contains(c))
            needsQuotes = true;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            escaped += '\\';
        if (c == '%')
            escaped += '%';
        escaped += c;
    }
    QString value = needsQuotes ? '"' + escaped + '"' : escaped;
    // The string type of desktop entries escapes backslashes once more.
    return value.replace('\\', QStringLiteral("\\\\"));
}
