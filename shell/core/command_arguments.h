#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// The argument text of a page's command call, read before the command table sees it. A page
// may send anything over its channel: text past the size limit is refused unread, and nesting
// past the strict reader's depth limit is refused before any tree is built.
inline constexpr std::size_t kMaxArgumentBytes = 1 << 20;

inline constexpr std::string_view kArgumentsNotJson = "Arguments must be JSON.";
inline constexpr std::string_view kArgumentsTooDeep = "Arguments are nested too deeply.";
inline constexpr std::string_view kArgumentsTooLarge = "Arguments are too large.";

struct CommandArguments {
    std::optional<nlohmann::json> value;  // nothing when refused
    std::string error;                    // the rejection text when refused
};

CommandArguments readCommandArguments(std::string_view text);
