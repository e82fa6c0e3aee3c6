/*
 * Resolves the shell's per-user folders from Qt's standard locations.
 */
#include "platform/paths.h"

#include "core/app_identity.h"

#include <QDir>
#include <QStandardPaths>

namespace paths {

std::optional<QString> dataFolder()
{
    // $XDG_DATA_HOME or ~/.local/share on Linux, ~/Library/Application Support on macOS.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    // Converted with its explicit size, so the identifier need not be null-terminated.
    return QDir(base).filePath(QString::fromUtf8(app::kBundleId.data(), app::kBundleId.size()));
}

QString runtimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // An empty runtime location falls back to the temporary folder, so callers always get a path.
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

}  // namespace paths
