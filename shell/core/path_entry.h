#pragma once

#include <QString>
#include <cstdint>

// What is at a path, the path itself looked at (a symbolic link is not followed).
enum class EntryKind { Missing, RegularFile, Folder, SymbolicLink, NamedPipe, Socket, Device, Other };

struct PathEntry {
    EntryKind kind = EntryKind::Missing;
    std::int64_t size = 0;  // of a regular file
};

PathEntry pathEntryAt(const QString& path);

// "a folder", "a named pipe", … for a message that tells the user what is in the way.
QString entryKindText(EntryKind kind);
