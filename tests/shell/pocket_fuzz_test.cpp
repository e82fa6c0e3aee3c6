#include "core/pocket.h"

#include <array>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

// Feeds the strict reader mutated saved files and compares every verdict with a second reader
// built differently: the library's plain parser, a parse callback for duplicate keys, and the
// field rules spelled out once more. Seeded and bounded, so every run checks the same inputs.

namespace {

using nlohmann::json;

// `duplicate` tells whether a key repeated in some object, so the test can see that case is hit.
std::optional<Pocket> referenceRead(const std::string& text, bool& duplicate)
{
    duplicate = false;
    // The library's parser stops at a NUL byte as at the end of the text; JSON allows neither it
    // nor a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string::npos)
        return std::nullopt;
    std::vector<std::set<std::string>> keysSeen;
    const json::parser_callback_t noteKeys = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start)
            keysSeen.emplace_back();
        else if (event == json::parse_event_t::object_end)
            keysSeen.pop_back();
        else if (event == json::parse_event_t::key && !keysSeen.back().insert(parsed.get<std::string>()).second)
            duplicate = true;
        return true;
    };
    const json doc = json::parse(text, noteKeys, false);
    if (doc.is_discarded() || duplicate || !doc.is_object())
        return std::nullopt;

    Pocket pocket;
    for (const auto& [key, value] : doc.items()) {
        if (key == "base" || key == "since") {
            if (!value.is_number_unsigned())
                return std::nullopt;
            (key == "base" ? pocket.base : pocket.since) = value.get<std::uint64_t>();
        } else if (key == "running" || key == "enabled") {
            if (!value.is_boolean())
                return std::nullopt;
            (key == "running" ? pocket.running : pocket.enabled) = value.get<bool>();
        } else if (key == "mode") {
            if (!value.is_string())
                return std::nullopt;
            pocket.mode = value == "detached" ? PocketMode::Detached : PocketMode::Docked;
        } else if (key == "theme") {
            if (!value.is_string())
                return std::nullopt;
            pocket.theme = value == "paper" ? PocketTheme::Paper : PocketTheme::Forest;
        } else if (key == "laps") {
            if (!value.is_array())
                return std::nullopt;
            for (const json& lap : value) {
                if (!lap.is_object() || !lap.contains("total") || !lap.contains("split") ||
                    !lap["total"].is_number_unsigned() || !lap["split"].is_number_unsigned())
                    return std::nullopt;
                pocket.laps.push_back({lap["total"].get<std::uint64_t>(), lap["split"].get<std::uint64_t>()});
            }
        }
    }
    return pocket;
}

std::vector<std::string> seedFiles()
{
    Pocket many{.base = 123456, .since = 1'700'000'000'000, .running = true, .enabled = true};
    for (std::uint64_t i = 20; i > 0; --i)
        many.laps.push_back({i * 1000, 1000});
    return {
        writePocketJson(Pocket{}),
        writePocketJson(Pocket{.base = 9007199254740993,
                               .since = 18446744073709551615u,
                               .enabled = true,
                               .mode = PocketMode::Detached,
                               .theme = PocketTheme::Paper,
                               .laps = {{4000, 1500}, {2500, 2500}}}),
        writePocketJson(many),
        R"({ "laps" : [ { "split" : 1, "total" : 2, "x" : [ null, { "y" : -1.5e3 } ] } ], "extra" : { "a" : "\u00e9\n" },)"
        R"( "running" : false, "mode" : "floating", "theme" : "paper" })",
    };
}

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : random_(seed) {}

    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    void mutate(std::string& text, const std::vector<std::string>& seeds)
    {
        switch (below(8)) {
        case 0:  // overwrite one byte
            if (!text.empty())
                text[below(text.size())] = randomByte();
            break;
        case 1:  // insert one byte
            text.insert(below(text.size() + 1), 1, randomByte());
            break;
        case 2:  // drop a short run
            if (!text.empty()) {
                const std::size_t at = below(text.size());
                text.erase(at, 1 + below(8));
            }
            break;
        case 3:  // repeat a slice elsewhere, which often repeats a key
            if (!text.empty()) {
                const std::size_t at = below(text.size());
                const std::string slice = text.substr(at, 1 + below(24));
                text.insert(below(text.size() + 1), slice);
            }
            break;
        case 4:  // swap a number for an awkward one
            replaceToken(text, kNumbers);
            break;
        case 5:  // swap a key or a literal for another
            replaceToken(text, kTokens);
            break;
        case 6:  // cut the end off
            text.resize(below(text.size() + 1));
            break;
        case 7: {  // graft a piece of another file
            const std::string& other = seeds[below(seeds.size())];
            const std::size_t from = below(other.size());
            text.insert(below(text.size() + 1), other.substr(from, 1 + below(40)));
            break;
        }
        }
    }

private:
    static constexpr std::array<std::string_view, 14> kNumbers = {
        "0", "-0", "-1", "1.5", "1.0", "1e3", "2E-2", "9007199254740993", "18446744073709551615",
        "18446744073709551616", "99999999999999999999999", "007", "-9223372036854775808", "4000"};
    static constexpr std::array<std::string_view, 20> kTokens = {
        "\"base\"", "\"since\"", "\"running\"", "\"enabled\"", "\"mode\"", "\"theme\"", "\"laps\"",
        "\"total\"", "\"split\"", "\"detached\"", "\"docked\"", "\"paper\"", "\"Paper\"", "true",
        "false", "null", "[]", "{}", "\"\\ud800\"", "\"\\u0000\""};

    char randomByte()
    {
        static constexpr std::string_view kJsonish = "{}[]:,\" -+.eE0123456789tfnrul\\\t\n";
        if (below(8) == 0)
            return static_cast<char>(below(256));
        return kJsonish[below(kJsonish.size())];
    }

    template <std::size_t N>
    void replaceToken(std::string& text, const std::array<std::string_view, N>& choices)
    {
        // Replace the token found at or after a random position with a random choice.
        const std::size_t start = below(text.size() + 1);
        for (const std::string_view token : choices) {
            const std::size_t at = text.find(token, start);
            if (at != std::string::npos && below(3) == 0) {
                text.replace(at, token.size(), choices[below(N)]);
                return;
            }
        }
        text.insert(start, choices[below(N)]);
    }

    std::mt19937_64 random_;
};

TEST(PocketReaderFuzz, AgreesWithReferenceReaderOnMutatedFiles)
{
    constexpr int kIterations = 30000;
    const std::vector<std::string> seeds = seedFiles();
    Mutator mutator(0x5EED'2024);
    int accepted = 0;
    int rejected = 0;
    int duplicates = 0;

    for (int i = 0; i < kIterations; ++i) {
        std::string text = seeds[mutator.below(seeds.size())];
        const std::size_t mutations = 1 + mutator.below(3);
        for (std::size_t m = 0; m < mutations; ++m)
            mutator.mutate(text, seeds);

        bool duplicate = false;
        const std::optional<Pocket> read = readPocketJson(text);
        ASSERT_EQ(read, referenceRead(text, duplicate)) << "iteration " << i << ": " << text;
        duplicates += duplicate && json::accept(text) ? 1 : 0;  // well-formed but for the repeat
        if (!read) {
            ++rejected;
            continue;
        }
        ++accepted;
        // Whatever is accepted must be a record the program can save and read back as is.
        ASSERT_EQ(readPocketJson(writePocketJson(*read)), read) << "iteration " << i << ": " << text;
    }
    // Both verdicts must be well exercised, or the comparison above proves little.
    EXPECT_GT(accepted, kIterations / 20);
    EXPECT_GT(rejected, kIterations / 4);
    EXPECT_GT(duplicates, kIterations / 200);
}

}  // namespace
