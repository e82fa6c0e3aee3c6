/*
 * Screens a page's argument text in order: size first, so oversized text is never parsed, then
 * nesting depth, then JSON validity.
 */
#include "core/command_arguments.h"

#include "core/strict_json.h"

CommandArguments readCommandArguments(std::string_view text)
{
    if (text.size() > kMaxArgumentBytes)
        return {std::nullopt, std::string(kArgumentsTooLarge)};
    StrictJson parsed = readStrictJson(text);
    if (parsed.tooDeep)
        return {std::nullopt, std::string(kArgumentsTooDeep)};
    if (!parsed.value)
        return {std::nullopt, std::string(kArgumentsNotJson)};
    return {std::move(parsed.value), {}};
}
