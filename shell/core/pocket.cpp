#include "core/pocket.h"

#include <nlohmann/json.hpp>
#include <utility>

using nlohmann::json;

std::string_view modeName(PocketMode mode)
{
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
        out += "{\"total\":" + std::to_string(pocket.laps[i].total);
        out += ",\"split\":" + std::to_string(pocket.laps[i].split) + '}';
    }
    out += "]}";
    return out;
}

namespace {

// Builds a JSON value from parser events, refusing a key that its object already holds; the
// plain parser would silently keep the last one.
class DuplicateRefusingBuilder final : public nlohmann::json_sax<json> {
public:
    json& result() { return root_; }

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t&) override { return add(value); }
    bool string(string_t& value) override { return add(std::move(value)); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& name) override
    {
        json& object = *open_.back();
        if (object.contains(name))
            return false;
        slot_ = &object[name];
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    json* place(json value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }
    bool add(json value)
    {
        place(std::move(value));
        return true;
    }
    bool open(json container)
    {
        open_.push_back(place(std::move(container)));
        return true;
    }
    bool close()
    {
        open_.pop_back();
        return true;
    }

    json root_;
    // Containers still being filled, innermost last. Pointers stay valid: only the innermost
    // container grows, and object members live in map nodes that never move.
    std::vector<json*> open_;
    json* slot_ = nullptr;
};

std::optional<json> parseStrict(std::string_view text)
{
    // The parser would skip a byte-order mark; a strict reader treats it as stray content.
    if (text.starts_with("\xEF\xBB\xBF"))
        return std::nullopt;
    DuplicateRefusingBuilder builder;
    if (!json::sax_parse(text, &builder, json::input_format_t::json, true, false))
        return std::nullopt;
    return std::move(builder.result());
}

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
    return found == object.end() || read(*found, out);
}

bool readLap(const json& value, Lap& out)
{
    if (!value.is_object() || !value.contains("total") || !value.contains("split"))
        return false;
    return readCount(value.at("total"), out.total) && readCount(value.at("split"), out.split);
}

bool readLaps(const json& value, std::vector<Lap>& out)
{
    if (!value.is_array())
        return false;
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
    const std::optional<json> doc = parseStrict(text);
    if (!doc || !doc->is_object())
        return std::nullopt;
    Pocket pocket;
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
