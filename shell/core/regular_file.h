#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

// The whole content of the regular file at `path` (a symbolic link to one counts). Nothing when
// it is missing, unreadable, something else (a FIFO, a device or a socket in its place would
// block the reader or never end, and a folder has no content), or larger than `maxBytes`: no
// record of ours comes near that, and reading a huge one would stall start-up.
std::optional<QByteArray> readRegularFile(const QString& path, std::int64_t maxBytes);

// Appends `bytes` to the regular file at `path`, created if missing (readable by the user
// only); skips anything else at the path, such as a pipe put there in a shared folder, which
// would block the writer. Answers whether all was written.
bool appendToRegularFile(const char* path, std::string_view bytes);

#if defined(Q_OS_UNIX)
// A descriptor for the regular file at `path`, opened with `flags` without ever blocking (a FIFO
// put in its place cannot stall the opener), or -1. O_NONBLOCK and O_CLOEXEC are added.
int openRegularFile(const char* path, int flags, unsigned mode = 0600);
#endif
