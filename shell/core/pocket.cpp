/*
 * Converts the stopwatch record to and from JSON text. writePocketJson builds the compact text by
 * concatenation in a fixed key order, with modeName and themeName supplying the two enum words, so
 * equal records always give identical bytes. readPocketJson passes the text through the shared
 * strict reader. It then reads each known top-level key with a small per-type reader through
 * readOptional. The first rejected value fails the whole read, while absent keys leave the Pocket
 * defaults in place.
 */
#include "core/pocket.h"

#include "core/strict_json.h"

#include <nlohmann/json.hpp>
#include <utility>

using nlohmann::json;

std::string_view modeName(PocketMode mode)
{
    // Every value other than Detached is named "docked".
    return mode == PocketMode::Detached ? "detached" : "docked";
}

std::string_view themeName(PocketTheme theme)
{
    return theme == PocketTheme::Paper ? "paper" : "forest";
}

std::string writePocketJson(const Pocket& pocket)
{
    // Built by hand because the key order is part of the format and both names are fixed
    // ASCII words that need no escaping.
    std::string out;
    // Capacity estimate: room for the fixed keys plus about 48 bytes per lap object. A low guess
    // only costs a reallocation.
    out.reserve(128 + pocket.laps.size() * 48);
    out += "{\"base\":" + std::to_string(pocket.base);
    out += ",\"since\":" + std::to_string(pocket.since);
    out += pocket.running ? ",\"running\":true" : ",\"running\":false";
    out += pocket.enabled ? ",\"enabled\":true" : ",\"enabled\":false";
    out += ",\"mode\":\"";
    out += modeName(pocket.mode);
    out += "\",\"theme\":\"";
    out += themeName(pocket.theme);
    out += "\",\"laps\":[";
    for (std::size_t i = 0; i < pocket.laps.size(); ++i) {
        if (i > 0)
            out += ',';
        // Each lap becomes {"total":N,"split":M}, written in vector order with commas only between
        // entries.
        out += "{\"total\":" + std::to_string(pocket.laps[i].total);
        out += ",\"split\":" + std::to_string(pocket.laps[i].split) + '}';
    }
    out += "]}";
    return out;
}

namespace {

bool readCount(const json& value, std::uint64_t& out)
{
    // Only unsigned integers parse as number_unsigned: a minus sign (even "-0"), a fraction,
    // an exponent or a value beyond 64 bits arrives as another type.
    if (!value.is_number_unsigned())
        return false;
    out = value.get<std::uint64_t>();
    return true;
}

bool readFlag(const json& value, bool& out)
{
    if (!value.is_boolean())
        return false;
    out = value.get<bool>();
    return true;
}

// Reads `key` of `object` with `read` when present; absent keys keep the default.
template <typename T, typename Read>
bool readOptional(const json& object, const char* key, T& out, Read read)
{
    const auto found = object.find(key);
    // An absent key counts as success and leaves `out` untouched, so the default stays. A present
    // key passes or fails on `read` alone.
    return found == object.end() || read(*found, out);
}

bool readLap(const json& value, Lap& out)
{
    if (!value.is_object() || !value.contains("total") || !value.contains("split"))
        return false;
    // Both keys must exist and both must be counts. One bad lap fails the whole array and so the
    // whole record.
    return readCount(value.at("total"), out.total) && readCount(value.at("split"), out.split);
}

bool readLaps(const json& value, std::vector<Lap>& out)
{
    if (!value.is_array())
        return false;
    // Sized up front so each element is read in place. A failure midway returns false, and the
    // caller discards the partly filled vector along with the record.
    out.resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!readLap(value[i], out[i]))
            return false;
    }
    return true;
}

bool readMode(const json& value, PocketMode& out)
{
    if (!value.is_string())
        return false;
    // Any other string, including "Detached" or an empty one, becomes Docked rather than a
    // failure. Only a non-string is rejected.
    out = value.get_ref<const std::string&>() == "detached" ? PocketMode::Detached : PocketMode::Docked;
    return true;
}

bool readTheme(const json& value, PocketTheme& out)
{
    if (!value.is_string())
        return false;
    out = value.get_ref<const std::string&>() == "paper" ? PocketTheme::Paper : PocketTheme::Forest;
    return true;
}

}  // namespace

std::optional<Pocket> readPocketJson(std::string_view text)
{
    // A strict-reader refusal yields an empty value. A top level that is not an object, such as an
    // array or a number, is rejected as well.
    const std::optional<json> doc = readStrictJson(text).value;
    if (!doc || !doc->is_object())
        return std::nullopt;
    Pocket pocket;
    // The && chain stops at the first failed key, so later keys are not read. Each reader fills a
    // separate field, so the order only affects which failure is reached first.
    const bool valid = readOptional(*doc, "base", pocket.base, readCount) &&
                       readOptional(*doc, "since", pocket.since, readCount) &&
                       readOptional(*doc, "running", pocket.running, readFlag) &&
                       readOptional(*doc, "enabled", pocket.enabled, readFlag) &&
                       readOptional(*doc, "mode", pocket.mode, readMode) &&
                       readOptional(*doc, "theme", pocket.theme, readTheme) &&
                       readOptional(*doc, "laps", pocket.laps, readLaps);
    if (!valid)
        return std::nullopt;
    return pocket;
}
