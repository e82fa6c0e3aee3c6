#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// The one strict JSON reader behind the program's files and the pages' command arguments.
// It accepts exactly one JSON value followed only by white space and rejects: text that is not
// well-formed UTF-8, a byte order mark, a NUL byte anywhere (the library would take it for the
// end of the text), comments, a key occurring twice in any object (a plain parse keeps the last
// one silently), and containers nested deeper than `maxDepth`. The value is built only up to
// that depth, so a hostile text never produces a tree that a recursive copy or dump would
// overflow the stack on. Numbers keep their kind: unsigned, signed or floating point.
struct StrictJson {
    std::optional<nlohmann::json> value;  // nothing when rejected
    bool tooDeep = false;                 // rejected for its nesting alone
};

// Deep enough for every record and argument object the program has, with room to spare.
inline constexpr std::size_t kMaxJsonDepth = 32;

StrictJson readStrictJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool isValidUtf8(std::string_view text);
