#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The whole content of the regular file at `path` (a symbolic link to one counts). Nothing when
// it is missing, unreadable or something else: a FIFO, a device or a socket in its place would
// block the reader or never end, and a folder has no content.
std::optional<QByteArray> readRegularFile(const QString& path);
