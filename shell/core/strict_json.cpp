/*
 * Pre-checks the raw bytes for well-formed UTF-8, a byte order mark and NUL bytes. It then drives
 * the library's SAX parser with a builder that assembles the value itself, stopping at the first
 * repeated key or container past the depth limit. The builder keeps a stack of the containers
 * being filled: `key` picks the member slot that the next value fills, `open` places a new
 * container and pushes it, and `close` pops it. `readStrictJson` reports a rejection for depth
 * apart from any other.
 */
#include "core/strict_json.h"

#include <vector>

namespace {

using nlohmann::json;

// Builds the value from the parser's events, refusing a key that its object already holds and
// a container past the depth limit. Returning false stops the parser at once.
class StrictBuilder final : public nlohmann::json_sax<json> {
public:
    explicit StrictBuilder(std::size_t maxDepth) : maxDepth_(maxDepth) {}

    json& result() { return root_; }
    bool tooDeep() const { return tooDeep_; }

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t&) override { return add(value); }
    bool string(string_t& value) override { return add(std::move(value)); }
    // Binary values are refused outright.
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& name) override
    {
        json& object = *open_.back();
        // The innermost open container is the object whose key this is. Example: in {"a":1,"a":2}
        // the second "a" is already present, so parsing stops.
        if (object.contains(name))
            return false;
        // `operator[]` creates the member as null; the value or container that follows overwrites
        // it through `place`.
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
        // No container is open, so this is the top-level value.
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *open_.back();
        // Arrays take values in order; objects take them into the slot named by the last key.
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
        // Only containers count toward depth. Example: with maxDepth 2, [[1]] is built, but the
        // third `[` of [[[1]]] finds two open and stops.
        if (open_.size() >= maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        open_.push_back(place(std::move(container)));
        return true;
    }
    bool close()
    {
        open_.pop_back();
        return true;
    }

    const std::size_t maxDepth_;
    bool tooDeep_ = false;
    json root_;
    // Containers still being filled, innermost last. Pointers stay valid: only the innermost
    // container grows, and object members live in map nodes that never move.
    std::vector<json*> open_;
    json* slot_ = nullptr;
};

}  // namespace

StrictJson readStrictJson(std::string_view text, std::size_t maxDepth)
{
    // Refused before parsing, with tooDeep false. The NUL check keeps the library from treating an
    // embedded NUL as the end of the text.
    if (!isValidUtf8(text) || text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos)
        return {};
    StrictBuilder builder(maxDepth);
    // strict=true makes anything other than white space after the value an error.
    if (!json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false))
        return {std::nullopt, builder.tooDeep()};
    return {std::move(builder.result()), false};
}

bool isValidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        char32_t code;
        char32_t minimum;
        // The lead byte gives the sequence length, its payload bits and the smallest code point
        // that length may carry. Example: C3 A9 decodes to 0xE9, which is at least 0x80 and valid.
        // C0 80 decodes to 0, an overlong form, and is refused.
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        } else {
            // A continuation byte in the lead position, or F8 and above, starts no valid sequence.
            return false;
        }
        // Refuses a sequence cut off by the end of the text.
        if (size - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Anything above U+10FFFF or in the surrogate range is refused, even when well formed.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}
