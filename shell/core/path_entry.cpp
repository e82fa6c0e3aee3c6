/*
 * Classifies what sits at a path without following a symbolic link: on Unix from lstat's mode
 * bits, elsewhere from QFileInfo. entryKindText turns a kind into the phrase a message shows. Only
 * a regular file carries a size.
 */
#include "core/path_entry.h"

#if defined(Q_OS_UNIX)
#include <QFile>
#include <sys/stat.h>
#else
#include <QFileInfo>
#endif

PathEntry pathEntryAt(const QString& path)
{
#if defined(Q_OS_UNIX)
    struct stat status {};
    // Any lstat failure, not only a missing entry, gives Missing.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    if (S_ISREG(status.st_mode))
        return {EntryKind::RegularFile, static_cast<std::int64_t>(status.st_size)};
    if (S_ISDIR(status.st_mode))
        return {EntryKind::Folder};
    if (S_ISLNK(status.st_mode))
        return {EntryKind::SymbolicLink};
    if (S_ISFIFO(status.st_mode))
        return {EntryKind::NamedPipe};
    if (S_ISSOCK(status.st_mode))
        return {EntryKind::Socket};
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return {EntryKind::Device};
    return {EntryKind::Other};
#else
    const QFileInfo info(path);
    // Checked before exists(), which follows the link and would report a dangling link as missing.
    if (info.isSymLink())
        return {EntryKind::SymbolicLink};
    if (!info.exists())
        return {};
    if (info.isDir())
        return {EntryKind::Folder};
    if (info.isFile())
        return {EntryKind::RegularFile, info.size()};
    return {EntryKind::Other};
#endif
}

QString entryKindText(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Missing: return QStringLiteral("nothing");
    case EntryKind::RegularFile: return QStringLiteral("a file");
    case EntryKind::Folder: return QStringLiteral("a folder");
    case EntryKind::SymbolicLink: return QStringLiteral("a symbolic link");
    case EntryKind::NamedPipe: return QStringLiteral("a named pipe");
    case EntryKind::Socket: return QStringLiteral("a socket");
    case EntryKind::Device: return QStringLiteral("a device");
    case EntryKind::Other: break;
    }
    // Other, and any value outside the enumeration, falls through to this wording.
    return QStringLiteral("something other than a file");
}
