#include "core/prefs.h"

#include <QFile>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace {

using nlohmann::json;

enum class Key { Px, Py, AlwaysOnTop, PocketPx, PocketPy, Unknown };

Key keyOf(std::string_view name)
{
    if (name == "px") return Key::Px;
    if (name == "py") return Key::Py;
    if (name == "always_on_top") return Key::AlwaysOnTop;
    if (name == "pocket_px") return Key::PocketPx;
    if (name == "pocket_py") return Key::PocketPy;
    return Key::Unknown;
}

// Builds Prefs straight from the parser's events, so that duplicate keys (which a DOM would
// silently merge) and the exact kind of every number are seen. Returning false stops parsing.
class PrefsReader final : public nlohmann::json_sax<json> {
public:
    Prefs prefs;
    bool sawFlag = false;
    bool rootIsObject = false;

    bool null() override { return scalar(Value::Null); }
    bool boolean(bool value) override
    {
        flag_ = value;
        return scalar(Value::Boolean);
    }
    bool number_integer(number_integer_t value) override
    {
        integer_ = value;
        return scalar(Value::Integer);
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        // Anything above the signed 64-bit range is above the signed 32-bit range too.
        integer_ = value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())
                       ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(value);
        return scalar(Value::Integer);
    }
    bool number_float(number_float_t, const string_t&) override { return scalar(Value::Other); }
    bool string(string_t&) override { return scalar(Value::Other); }
    bool binary(binary_t&) override { return scalar(Value::Other); }

    bool start_object(std::size_t) override
    {
        if (frames_.empty())
            rootIsObject = true;
        else if (!value(Value::Other))
            return false;
        frames_.push_back({true, {}});
        return true;
    }
    bool key(string_t& name) override
    {
        Frame& frame = frames_.back();
        if (!frame.keys.insert(name).second)
            return false;  // a key occurring twice rejects the whole file
        if (frames_.size() == 1)
            current_ = keyOf(name);
        return true;
    }
    bool end_object() override
    {
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (!frames_.empty() && !value(Value::Other))
            return false;
        frames_.push_back({false, {}});
        return true;
    }
    bool end_array() override
    {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    enum class Value { Null, Boolean, Integer, Other };
    struct Frame {
        bool object;
        std::set<std::string, std::less<>> keys;
    };

    std::vector<Frame> frames_;
    Key current_ = Key::Unknown;
    bool flag_ = false;
    std::int64_t integer_ = 0;

    bool scalar(Value kind) { return frames_.empty() || value(kind); }

    // A value (scalar or the start of a container) inside the innermost container; only the
    // values of the top object's keys matter.
    bool value(Value kind)
    {
        if (frames_.size() != 1 || !frames_.front().object)
            return true;
        switch (current_) {
        case Key::AlwaysOnTop:
            if (kind != Value::Boolean)
                return false;
            prefs.always_on_top = flag_;
            sawFlag = true;
            return true;
        case Key::Px: return position(kind, prefs.px);
        case Key::Py: return position(kind, prefs.py);
        case Key::PocketPx: return position(kind, prefs.pocket_px);
        case Key::PocketPy: return position(kind, prefs.pocket_py);
        case Key::Unknown: return true;
        }
        return true;
    }

    bool position(Value kind, std::optional<std::int32_t>& field) const
    {
        if (kind == Value::Null) {
            field.reset();
            return true;
        }
        if (kind != Value::Integer || integer_ < std::numeric_limits<std::int32_t>::min() ||
            integer_ > std::numeric_limits<std::int32_t>::max())
            return false;
        field = static_cast<std::int32_t>(integer_);
        return true;
    }
};

void appendPosition(std::string& out, std::string_view key, const std::optional<std::int32_t>& value, bool last)
{
    out += "  \"";
    out += key;
    out += "\": ";
    out += value ? std::to_string(*value) : std::string("null");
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
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        if (size - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::optional<Prefs> parsePrefs(std::string_view text)
{
    if (!isValidUtf8(text))
        return std::nullopt;
    // The JSON reader would skip a byte order mark and take a NUL byte for the end of the
    // text, ignoring whatever follows; JSON text allows neither.
    if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    PrefsReader reader;
    const bool parsed = json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json,
                                        /*strict=*/true, /*ignore_comments=*/false);
    if (!parsed || !reader.rootIsObject || !reader.sawFlag)
        return std::nullopt;
    return reader.prefs;
}

Prefs readPrefsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return parsePrefs(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        .value_or(Prefs{});
}
