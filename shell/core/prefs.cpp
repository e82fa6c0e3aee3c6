/*
 * Reads and writes the window placement preferences as a small JSON object. formatPrefs emits a
 * fixed two-space-indented layout, with appendPosition writing each optional coordinate as a
 * number or null. parsePrefs uses the shared strict reader and requires a boolean always_on_top.
 * It accepts each position only when absent, null or an integer that fits a signed 32-bit value.
 * readPrefsFile reads and parses the file and falls back to defaults on any failure.
 */
#include "core/prefs.h"

#include "core/regular_file.h"
#include "core/strict_json.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// A position: null (absent) or an integer in the signed 32-bit range. 100.0 is a float, not an
// integer; a number past 64 bits arrives as a float too.
bool readPosition(const json& object, const char* key, std::optional<std::int32_t>& field)
{
    const auto found = object.find(key);
    // Missing and null both mean no position, and reset clears the field.
    if (found == object.end() || found->is_null()) {
        field.reset();
        return true;
    }
    // Non-negative integers arrive as unsigned, so they are checked against the int32 maximum on
    // their own. For example, 3000000000 is rejected.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        field = static_cast<std::int32_t>(value);
        return true;
    }
    // What remains here are negative integers held as int64. Floats fail this test.
    if (!found->is_number_integer())
        return false;
    const auto value = found->get<std::int64_t>();
    // -2147483649 falls below the range and is rejected, while -2147483648 is kept.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return false;
    field = static_cast<std::int32_t>(value);
    return true;
}

void appendPosition(std::string& out, std::string_view key, const std::optional<std::int32_t>& value, bool last)
{
    out += "  \"";
    out += key;
    out += "\": ";
    out += value ? std::to_string(*value) : std::string("null");
    // The last entry drops the comma so the object stays valid JSON.
    out += last ? "\n" : ",\n";
}

}  // namespace

std::string formatPrefs(const Prefs& prefs)
{
    std::string out = "{\n";
    appendPosition(out, "px", prefs.px, false);
    appendPosition(out, "py", prefs.py, false);
    out += prefs.always_on_top ? "  \"always_on_top\": true,\n" : "  \"always_on_top\": false,\n";
    appendPosition(out, "pocket_px", prefs.pocket_px, false);
    appendPosition(out, "pocket_py", prefs.pocket_py, true);
    out += "}";
    return out;
}

std::optional<Prefs> parsePrefs(std::string_view text)
{
    const std::optional<json> doc = readStrictJson(text).value;
    if (!doc || !doc->is_object())
        return std::nullopt;
    // always_on_top is the only required key, and a file without it is rejected entirely.
    const auto flag = doc->find("always_on_top");
    if (flag == doc->end() || !flag->is_boolean())
        return std::nullopt;
    Prefs prefs;
    prefs.always_on_top = flag->get<bool>();
    if (!readPosition(*doc, "px", prefs.px) || !readPosition(*doc, "py", prefs.py) ||
        !readPosition(*doc, "pocket_px", prefs.pocket_px) || !readPosition(*doc, "pocket_py", prefs.pocket_py))
        return std::nullopt;
    return prefs;
}

Prefs readPrefsFile(const QString& path)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxPrefsFileBytes);
    if (!bytes)
        return {};
    // Any rejection gives the default Prefs: all positions empty and always_on_top false.
    return parsePrefs(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()))).value_or(Prefs{});
}
