#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The window placement record, in the order of the keys of "window.json".
// Positions are the windows' outer top-left corners in physical pixels.
struct Prefs {
    std::optional<std::int32_t> px;         // widget window
    std::optional<std::int32_t> py;
    bool always_on_top = false;             // both windows
    std::optional<std::int32_t> pocket_px;  // stopwatch window
    std::optional<std::int32_t> pocket_py;

    bool operator==(const Prefs&) const = default;
};

inline constexpr std::string_view kWindowFileName = "window.json";

// The exact bytes of "window.json": two-space indent, `"key": value`, null for an absent
// position, no line feed after the closing brace.
std::string formatPrefs(const Prefs& prefs);

// Strict reading of the text of "window.json". Nothing when the file is to be rejected:
// refused by the shared strict reader (core/strict_json.h: not UTF-8, a byte order mark, a
// NUL byte, not exactly one JSON value, nesting too deep, a key occurring twice), not an
// object, "always_on_top" missing or not a boolean, a position key that is neither null nor an integer in the signed
// 32-bit range (100.5 and 100.0 are both rejected). Unknown keys are ignored.
std::optional<Prefs> parsePrefs(std::string_view text);

// The record is a few dozen bytes; anything far larger is not one.
inline constexpr std::int64_t kMaxPrefsFileBytes = 64 * 1024;

// Load step 2 and 3: the whole file read and parsed; defaults when it is missing, not a
// regular file, unreadable or rejected. Never writes.
Prefs readPrefsFile(const QString& path);

