/*
 * Looks up a page's command by name and checks, in order, that the arguments form an object, each
 * declared argument's presence and JSON type, and the calling window. The first failed check
 * answers a rejection text and the handler never runs. resultJson turns a success into the text
 * sent back, preferring ready-made JSON text.
 */
#include "core/command_table.h"

namespace {

bool hasType(const nlohmann::json& value, ArgType type)
{
    switch (type) {
    case ArgType::Number: return value.is_number();
    case ArgType::String: return value.is_string();
    case ArgType::Boolean: return value.is_boolean();
    case ArgType::Array: return value.is_array();
    }
    return false;
}

const char* typeName(ArgType type)
{
    switch (type) {
    case ArgType::Number: return "a number";
    case ArgType::String: return "a string";
    case ArgType::Boolean: return "a boolean";
    case ArgType::Array: return "a list";
    }
    return "?";
}

// A name as it is quoted back in a rejection: a page's typo in full, a flood cut short so that
// the answer stays small. Cut at a character boundary, so the text stays UTF-8.
std::string quotedName(const std::string& name)
{
    constexpr std::size_t kMaxShown = 64;
    if (name.size() <= kMaxShown)
        return name;
    std::size_t cut = kMaxShown;
    // Steps back over UTF-8 continuation bytes (10xxxxxx): a three-byte character at bytes 63 to
    // 65 makes name[64] a continuation, so cut becomes 63 and 63 bytes are kept before the
    // ellipsis.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut) + "\u2026";
}

}  // namespace

std::string resultJson(const CommandResult& result)
{
    if (result.text)
        return *result.text;
    // Compact output; the replace handler turns invalid UTF-8 in strings into U+FFFD instead of
    // throwing.
    return result.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void CommandTable::add(std::string name, CommandSpec spec)
{
    // A later add under the same name replaces the earlier spec.
    commands_.insert_or_assign(std::move(name), std::move(spec));
}

CommandResult CommandTable::dispatch(const std::string& name, const std::optional<std::string>& window,
                                     const nlohmann::json& args) const
{
    const auto found = commands_.find(name);
    if (found == commands_.end())
        return CommandResult::failure("Unknown command \"" + quotedName(name) + "\".");
    const CommandSpec& spec = found->second;

    if (!args.is_null() && !args.is_object())
        return CommandResult::failure("Arguments of \"" + name + "\" must be an object.");
    const nlohmann::json object = args.is_object() ? args : nlohmann::json::object();

    for (const ArgSpec& arg : spec.args) {
        const auto value = object.find(arg.name);
        // An optional argument sent as null counts as absent; a required one sent as null is
        // present and then fails the type check, since no ArgType matches null.
        const bool absent = value == object.end() || (!arg.required && value->is_null());
        if (absent) {
            if (arg.required)
                return CommandResult::failure("Missing argument \"" + arg.name + "\" for \"" + name + "\".");
            continue;
        }
        if (!hasType(*value, arg.type))
            return CommandResult::failure("Argument \"" + arg.name + "\" of \"" + name + "\" must be " +
                                          typeName(arg.type) + ".");
    }
    if (spec.needsCallingWindow && !window)
        return CommandResult::failure("\"" + name + "\" must be called from a window of the program.");

    return spec.run(CommandCall{window, object});
}
