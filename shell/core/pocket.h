#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The stopwatch record kept by the shell, shared by the file, the "pocket:state" event and the
// answer of "pocket_action".

enum class PocketMode { Docked, Detached };
enum class PocketTheme { Forest, Paper };

struct Lap {
    std::uint64_t total = 0;  // elapsed milliseconds when the lap was taken
    std::uint64_t split = 0;  // milliseconds since the lap before it

    bool operator==(const Lap&) const = default;
};

struct Pocket {
    std::uint64_t base = 0;   // milliseconds banked from finished runs
    std::uint64_t since = 0;  // wall-clock milliseconds since the epoch when the current run started
    bool running = false;
    bool enabled = false;  // added to the widget
    PocketMode mode = PocketMode::Docked;
    PocketTheme theme = PocketTheme::Forest;
    std::vector<Lap> laps;  // newest first

    bool operator==(const Pocket&) const = default;
};

std::string_view modeName(PocketMode mode);
std::string_view themeName(PocketTheme theme);

// The record's one JSON form: compact, keys in their fixed order. The exact bytes of
// "stopwatch.json", of the "pocket:state" event and of the "pocket_action" answer.
std::string writePocketJson(const Pocket& pocket);

// Strict reading of a saved record. Rejects what the shared strict reader refuses
// (core/strict_json.h: malformed JSON, trailing content, a byte-order mark, a NUL byte, nesting
// too deep, duplicate keys in any object) and values of the wrong type (integers must be
// non-negative whole numbers that fit 64 bits, written without sign, fraction or exponent).
// Missing keys take their defaults and unknown keys are ignored; a lap needs both "total"
// and "split". Any mode other than "detached" reads as docked and any theme other than
// "paper" as forest.
std::optional<Pocket> readPocketJson(std::string_view text);
