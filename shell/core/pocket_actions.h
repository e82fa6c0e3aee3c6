#pragma once

#include "core/pocket.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the stopwatch's actions do to its record, free of files, locks and windows.

namespace pocket_messages {
inline constexpr std::string_view kUnavailable = "Action unavailable in the current stopwatch state";
inline constexpr std::string_view kLapLimit = "500 laps reached. Pause and reset to start a new session.";
inline constexpr std::string_view kInvalidMode = "Invalid stopwatch mode";
inline constexpr std::string_view kInvalidTheme = "Invalid theme";
inline constexpr std::string_view kStateUnavailable = "Stopwatch state unavailable";
}  // namespace pocket_messages

inline constexpr std::size_t kMaxLaps = 500;

// Arithmetic on milliseconds that stops at the ends of the range instead of wrapping.
std::uint64_t addSaturating(std::uint64_t a, std::uint64_t b);
std::uint64_t subtractSaturating(std::uint64_t a, std::uint64_t b);

// Elapsed milliseconds at wall-clock instant `now`. A clock set back before the current run
// started contributes nothing rather than a huge wrapped value.
std::uint64_t elapsedAt(const Pocket& pocket, std::uint64_t now);

// "get" only reads: it is neither saved nor announced.
inline bool isReadOnlyAction(std::string_view action) { return action == "get"; }

// Applies one named action at `now`. `value` matters to "mode" and "theme" only. Returns the
// refusal text, in which case `pocket` is left exactly as it was. Names are case-sensitive.
std::optional<std::string_view> applyPocketAction(Pocket& pocket, std::string_view action,
                                                  const std::optional<std::string>& value, std::uint64_t now);

// How the stopwatch window follows a successful action other than "get".
struct PocketWindowEffect {
    enum class Visibility { Show, Hide, Keep };
    Visibility pocketWindow = Visibility::Keep;  // shown without focus
    bool showWidget = false;                     // without focus, so the user sees where it docked
};

PocketWindowEffect pocketWindowEffect(std::string_view action, const Pocket& pocket);
