/*
 * Reads or appends to a file only when the path names a regular file, so a FIFO, device, socket or
 * folder is refused instead of blocking or failing midway. On Unix, both the reader and the
 * appender go through `openRegularFile`, which checks the file type on the already-open
 * descriptor. Elsewhere, a QFileInfo check comes before the open.
 */
#include "core/regular_file.h"

#include <QFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

#if defined(Q_OS_UNIX)
int openRegularFile(const char* path, int flags, unsigned mode)
{
    // Checked on the open descriptor, so a FIFO swapped in between a check and the open still
    // cannot stall the caller.
    const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return -1;
    struct stat status {};
    // The type is taken from the descriptor itself, and a rejected descriptor is closed here so it
    // does not leak.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

std::optional<QByteArray> readRegularFile(const QString& path, std::int64_t maxBytes)
{
    QFile file;
#if defined(Q_OS_UNIX)
    const int fd = openRegularFile(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    // With AutoCloseHandle the QFile owns the descriptor once opened. If the open fails, closing
    // it here is still this function's job.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
#else
    file.setFileName(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
#endif
    // The reported size turns away an oversized file before any byte is read.
    if (file.size() > maxBytes)
        return std::nullopt;
    // One byte past the limit tells a file that grew since its size was read.
    QByteArray bytes = file.read(maxBytes + 1);
    // Example: with maxBytes 100, a file reported as 80 bytes that has since grown to 150 reads
    // back 101 bytes and is refused.
    if (file.error() != QFileDevice::NoError || bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

bool appendToRegularFile(const char* path, std::string_view bytes)
{
#if defined(Q_OS_UNIX)
    const int fd = openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A write interrupted by a signal is retried. Any other failure, or a write of zero bytes,
        // ends the loop with bytes left over.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
    // True only when every byte went out, through as many partial writes as it took.
    return bytes.empty();
#else
    QFile file(QFile::decodeName(path));
    // A path that exists but is not a regular file is refused before the open.
    if (QFileInfo(file.fileName()).exists() && !QFileInfo(file.fileName()).isFile())
        return false;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
#endif
}
