#pragma once

#include <QString>
#include <optional>

// Per-user folders the shell keeps its files in.
namespace paths {

// The system's per-user data folder joined with the bundle identifier; nothing when it
// cannot be determined.
std::optional<QString> dataFolder();

// Where the single-instance lock and socket live: $XDG_RUNTIME_DIR, else the temporary folder.
QString runtimeFolder();

}  // namespace paths
