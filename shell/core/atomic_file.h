#pragma once

#include <QString>
#include <optional>
#include <string_view>

// Replaces the file at `path` with `bytes` so that readers see either the whole old content
// or the whole new one, never a torn write: a temporary file in the same folder is written,
// flushed to disk and renamed over the target. Missing parent folders are created.
// Returns the operating system's own short error text on failure ("Permission denied", "No
// space left on device"; never a path), nothing on success.
std::optional<QString> replaceFileAtomically(const QString& path, std::string_view bytes);

// Removes the temporary files that replaceFileAtomically left beside `path` when the process
// was killed between creating and renaming one. Call it only while no other writer of `path`
// can be running (the single-instance lock held).
void removeStaleTemporaries(const QString& path);
