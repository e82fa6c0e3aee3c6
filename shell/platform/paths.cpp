#include "platform/paths.h"

#include "core/app_identity.h"

#include <QDir>
#include <QStandardPaths>

namespace paths {

std::optional<QString> dataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        const QString home = QDir::homePath();
        if (home.isEmpty() || home == QDir::rootPath())
            return std::nullopt;
        base = home + QStringLiteral("/.local/share");
    }
    return QDir(base).filePath(QString::fromUtf8(app::kBundleId.data(), app::kBundleId.size()));
}

QString runtimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

}  // namespace paths
