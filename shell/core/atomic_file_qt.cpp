#include "core/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

std::optional<QString> replaceFileAtomically(const QString& path, std::string_view bytes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("Cannot create folder %1").arg(info.absolutePath());

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    // commit() renames even when flushing its buffer failed part-way (a full disk), so a
    // failed flush must cancel the write here.
    if (!file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

void removeStaleTemporaries(const QString&)
{
    // QSaveFile names its temporaries itself and keeps no pattern we could safely match.
}
