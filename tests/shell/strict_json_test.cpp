/*
 * Tests the strict JSON reader. It gives back either one parsed value or nothing, plus a tooDeep
 * flag that is set only when nesting went past a limit. The cases check that number kinds are kept
 * apart. They check that inputs such as embedded NUL bytes, duplicate keys, comments, a second
 * value or empty text are refused without tooDeep. They also check exactly where the depth limit
 * falls, including a custom limit passed as the second argument.
 */
#include "core/strict_json.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;
using nlohmann::json;

// Builds depth nested empty arrays; for example, nested(2) gives "[[]]".
std::string nested(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(StrictJson, ReadsOneValueKeepingTheKindOfEveryNumber)
{
    const StrictJson read = readStrictJson(R"( {"a": [1, -2, 3.0, "x\u0000y"], "b": null} )");
    ASSERT_TRUE(read.value.has_value());
    // A non-negative integer reads as unsigned, a negative one as signed, and 3.0 stays a float
    // rather than becoming 3.
    EXPECT_TRUE(read.value->at("a")[0].is_number_unsigned());
    EXPECT_TRUE(read.value->at("a")[1].is_number_integer());
    EXPECT_TRUE(read.value->at("a")[2].is_number_float());
    EXPECT_EQ(read.value->at("a")[3], "x\0y"s);  // an escaped NUL is a character like any other
    EXPECT_FALSE(read.tooDeep);
}

TEST(StrictJson, RefusesWhatAPlainParseLetsThrough)
{
    // The s suffix keeps each embedded NUL byte inside the string instead of ending the literal
    // there.
    for (const std::string& text : {"{}\0"s, "{}\0{]"s, "[\"a\0b\"]"s, "\xEF\xBB\xBF{}"s, R"({"a":1,"a":1})"s,
                                    R"([{"a":{"b":1,"b":2}}])"s, "/* c */ {}"s, "{} {}"s, "[\"\xC0\xAF\"]"s, ""s}) {
        const StrictJson read = readStrictJson(text);
        EXPECT_FALSE(read.value.has_value()) << text;
        EXPECT_FALSE(read.tooDeep) << text;
    }
}

TEST(StrictJson, NestingPastTheLimitIsRefusedAsTooDeep)
{
    EXPECT_TRUE(readStrictJson(nested(kMaxJsonDepth)).value.has_value());
    EXPECT_TRUE(readStrictJson(nested(kMaxJsonDepth + 1)).tooDeep);
    EXPECT_TRUE(readStrictJson(R"({"a":)" + nested(kMaxJsonDepth) + "}").tooDeep);  // objects count too
    // A million open brackets with no closers still report tooDeep rather than a plain failure, so
    // depth is checked as the reader goes, before the missing end is seen.
    EXPECT_TRUE(readStrictJson(std::string(1'000'000, '[')).tooDeep);                // stops at the limit
    // The second argument replaces kMaxJsonDepth: with a limit of 3, depth 3 passes and depth 4 is
    // refused.
    EXPECT_TRUE(readStrictJson(nested(3), 3).value.has_value());
    EXPECT_TRUE(readStrictJson(nested(4), 3).tooDeep);
}

TEST(IsValidUtf8, Boundaries)
{
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("\x7F"));
    EXPECT_TRUE(isValidUtf8("\xF4\x8F\xBF\xBF"));   // U+10FFFF
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(isValidUtf8("\xE0\x80\x80"));      // overlong
    EXPECT_FALSE(isValidUtf8("\xC3"));              // cut short
    EXPECT_FALSE(isValidUtf8("\x80"));              // lone continuation
}

}  // namespace
