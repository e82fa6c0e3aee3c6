/*
 * Checks the Pocket JSON writer and reader. writePocketJson emits compact text with a fixed key
 * order and exact 64-bit integers. readPocketJson returns either a complete record or nullopt,
 * never a partial one. Table-driven accept cases show defaults for missing keys, ignored unknown
 * keys and unrecognised mode and theme texts becoming defaults. Reject cases show the reader is
 * strict about syntax, types, number forms, duplicate keys, nesting depth and encoding.
 */
#include "core/pocket.h"
#include "core/strict_json.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// The largest 64-bit value, used so the full unsigned range has to survive writing and reading.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Every field away from its default, with integers a double cannot hold, so any detour through
// floating point would change the bytes.
Pocket sample()
{
    return Pocket{.base = 9007199254740993,  // 2^53 + 1: not representable as a double
                  .since = kMax,
                  .running = true,
                  .enabled = true,
                  .mode = PocketMode::Detached,
                  .theme = PocketTheme::Paper,
                  .laps = {{4000, 1500}, {2500, 2500}}};
}

TEST(PocketJson, DefaultRecordBytes)
{
    // The default record is compact, in fixed key order, with an empty laps array rather than an
    // omitted one.
    EXPECT_EQ(writePocketJson(Pocket{}),
              R"({"base":0,"since":0,"running":false,"enabled":false,"mode":"docked","theme":"forest","laps":[]})");
}

TEST(PocketJson, FullRecordBytesKeepKeyOrderAndExactIntegers)
{
    EXPECT_EQ(writePocketJson(sample()),
              R"({"base":9007199254740993,"since":18446744073709551615,"running":true,"enabled":true,)"
              R"("mode":"detached","theme":"paper","laps":[{"total":4000,"split":1500},{"total":2500,"split":2500}]})");
}

TEST(PocketJson, WrittenRecordsReadBackUnchanged)
{
    // Each written record must read back equal, field for field.
    for (const Pocket& pocket : {Pocket{}, sample()})
        EXPECT_EQ(readPocketJson(writePocketJson(pocket)), pocket);
}

// name becomes the test name through the generator lambda given to INSTANTIATE_TEST_SUITE_P.
struct AcceptCase {
    const char* name;
    const char* text;
    Pocket expected;
};

class PocketReaderAccepts : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(PocketReaderAccepts, Reads)
{
    const std::optional<Pocket> read = readPocketJson(GetParam().text);
    ASSERT_TRUE(read.has_value()) << GetParam().text;
    EXPECT_EQ(*read, GetParam().expected);
}

// "OtherModeAndThemeTextsNormalise" shows the texts are matched case-sensitively: "Detached" and
// "Paper" give the defaults. "LapsTakenAsStored" shows laps are not checked against each other, so
// total 9 with split 0 is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, PocketReaderAccepts,
    ::testing::Values(
        AcceptCase{"EmptyObjectIsDefault", "{}", Pocket{}},
        AcceptCase{"SurroundingWhiteSpace", " \n\t{ \"base\" : 7 }\r\n ", Pocket{.base = 7}},
        AcceptCase{"MissingLapsAndTheme",
                   R"({"base":12,"since":34,"running":true,"enabled":true,"mode":"detached"})",
                   Pocket{.base = 12, .since = 34, .running = true, .enabled = true, .mode = PocketMode::Detached}},
        AcceptCase{"KeysInAnyOrderUnknownKeysIgnored",
                   R"({"laps":[{"split":3,"note":"x","total":5}],"future":{"a":[1,{"b":null}]},"theme":"paper",)"
                   R"("enabled":true,"base":1,"v":-2.5})",
                   Pocket{.base = 1, .enabled = true, .theme = PocketTheme::Paper, .laps = {{5, 3}}}},
        AcceptCase{"IntegersAbove2To53KeptExact",
                   R"({"base":9007199254740993,"since":18446744073709551615,"laps":[{"total":18446744073709551614,"split":9007199254740995}]})",
                   Pocket{.base = 9007199254740993, .since = kMax, .laps = {{kMax - 1, 9007199254740995}}}},
        AcceptCase{"OtherModeAndThemeTextsNormalise", R"({"mode":"Detached","theme":"Paper","base":3})",
                   Pocket{.base = 3}},
        AcceptCase{"ArbitraryModeAndThemeTexts", R"({"mode":"floating","theme":"auto"})", Pocket{}},
        AcceptCase{"LapsTakenAsStored", R"({"laps":[{"total":1,"split":1},{"total":9,"split":0}]})",
                   Pocket{.laps = {{1, 1}, {9, 0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A std::string rather than a C string, so the NUL cases can keep bytes after the NUL; their
// lengths 3 and 12 are passed explicitly for that reason.
struct RejectCase {
    const char* name;
    std::string text;
};

class PocketReaderRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(PocketReaderRejects, Rejects)
{
    EXPECT_EQ(readPocketJson(GetParam().text), std::nullopt) << GetParam().text;
}

// "NestedTooDeep" puts kMaxJsonDepth arrays inside the top object, one level over the limit. Only
// plain non-negative digit integers pass: -0, 1.0 and 1e3 are refused. Duplicate keys are refused
// at any depth, even inside a value that is otherwise ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, PocketReaderRejects,
    ::testing::Values(
        RejectCase{"Empty", ""}, RejectCase{"WhiteSpaceOnly", "  \n"}, RejectCase{"NotJson", "stopwatch"},
        RejectCase{"Truncated", R"({"base":1)"}, RejectCase{"TrailingText", R"({"base":1} x)"},
        RejectCase{"SecondValue", "{}{}"}, RejectCase{"ByteOrderMark", "\xEF\xBB\xBF{}"},
        RejectCase{"NulAfterValue", std::string("{}\0", 3)},
        RejectCase{"NulThenGarbage", std::string("{\"base\":1}\0{]", 12)},
        RejectCase{"NestedTooDeep", R"({"extra":)" + std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']') + "}"},
        RejectCase{"Comment", "/* saved */{}"}, RejectCase{"TopLevelArray", "[]"},
        RejectCase{"TopLevelNull", "null"}, RejectCase{"TopLevelNumber", "5"},
        RejectCase{"InvalidUtf8", "{\"mode\":\"\xFF\"}"},
        RejectCase{"LapWithoutSplit", R"({"laps":[{"total":5}]})"},
        RejectCase{"LapWithoutTotal", R"({"laps":[{"split":5}]})"},
        RejectCase{"LapNotObject", R"({"laps":[[5,5]]})"},
        RejectCase{"LapsNotArray", R"({"laps":{"total":5,"split":5}})"},
        RejectCase{"LapsNull", R"({"laps":null})"},
        RejectCase{"LapNegativeSplit", R"({"laps":[{"total":5,"split":-1}]})"},
        RejectCase{"NegativeBase", R"({"base":-1})"}, RejectCase{"MinusZeroBase", R"({"base":-0})"},
        RejectCase{"FractionalBase", R"({"base":1.5})"}, RejectCase{"WholeFloatBase", R"({"base":1.0})"},
        RejectCase{"ExponentSince", R"({"since":1e3})"},
        RejectCase{"BaseBeyond64Bits", R"({"base":18446744073709551616})"},
        RejectCase{"BaseAsText", R"({"base":"5"})"}, RejectCase{"BaseNull", R"({"base":null})"},
        RejectCase{"RunningAsText", R"({"running":"true"})"}, RejectCase{"EnabledAsNumber", R"({"enabled":1})"},
        RejectCase{"ModeNotText", R"({"mode":5})"}, RejectCase{"ThemeNull", R"({"theme":null})"},
        RejectCase{"DuplicateRunning", R"({"running":false,"base":3,"running":false})"},
        RejectCase{"DuplicateInsideLap", R"({"laps":[{"total":5,"split":5,"total":6}]})"},
        RejectCase{"DuplicateInsideUnknownValue", R"({"extra":[{"a":1,"a":1}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PocketReader, RejectionIsWholeNotPartial)
{
    // A bad lap deep in a long list still throws the whole record away.
    std::string text = R"({"base":77,"enabled":true,"laps":[)";
    // 600 valid laps first, so the bad one sits far from the start of the text.
    for (int i = 0; i < 600; ++i)
        text += R"({"total":10,"split":1},)";
    text += R"({"total":10}]})";
    EXPECT_EQ(readPocketJson(text), std::nullopt);
}

}  // namespace
