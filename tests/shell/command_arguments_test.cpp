/*
 * Tests readCommandArguments. It accepts an argument object, and it refuses text that is too deep,
 * too large or not JSON, each with its fixed error. Whatever it accepts passes through a command
 * table unchanged.
 */
#include "core/command_arguments.h"
#include "core/command_table.h"
#include "core/strict_json.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// An object whose "zones" holds `depth` nested empty arrays; depth 2 gives {"zones":[[]]}.
std::string nestedArgument(std::size_t depth)
{
    return R"({"zones":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST(CommandArguments, ReadsAnArgumentObject)
{
    const CommandArguments args = readCommandArguments(R"({"width": 300.2, "height": 412})");
    ASSERT_TRUE(args.value.has_value());
    EXPECT_EQ(args.value->at("height"), 412);
    EXPECT_TRUE(args.error.empty());
}

TEST(CommandArguments, RefusesDeepNestingBeforeAnyTreeIsBuilt)
{
    // 100,000 levels overflowed the stack in the command table's copy of the tree.
    for (const std::size_t depth : {std::size_t{100'000}, kMaxJsonDepth}) {
        const CommandArguments args = readCommandArguments(nestedArgument(depth));
        EXPECT_FALSE(args.value.has_value()) << depth;
        EXPECT_EQ(args.error, kArgumentsTooDeep) << depth;
    }
    // One array less is accepted, so the deepest accepted text has kMaxJsonDepth - 1 arrays.
    EXPECT_TRUE(readCommandArguments(nestedArgument(kMaxJsonDepth - 1)).value.has_value());
}

TEST(CommandArguments, RefusesOversizedAndMalformedText)
{
    std::string large = R"({"path":")" + std::string(kMaxArgumentBytes, 'a') + R"("})";
    EXPECT_EQ(readCommandArguments(large).error, kArgumentsTooLarge);
    // Cutting to kMaxArgumentBytes - 2 and adding the two closing characters leaves text exactly
    // kMaxArgumentBytes long.
    large.resize(kMaxArgumentBytes - 2);
    large += "\"}";
    EXPECT_TRUE(readCommandArguments(large).value.has_value());  // the limit itself is allowed

    // Empty text, an unclosed object, a repeated key and a bare word all count as not JSON, so a
    // duplicate key is refused rather than overwritten.
    for (const char* text : {"", "{", "{\"a\":1,\"a\":2}", "undefined"})
        EXPECT_EQ(readCommandArguments(text).error, kArgumentsNotJson) << text;
}

TEST(CommandArguments, AcceptedDeepestArgumentsDispatch)
{
    CommandTable table;
    table.add("echo", {{{"zones", ArgType::Array}}, false, [](const CommandCall& call) {
                           return CommandResult::success(call.args);
                       }});
    const CommandArguments args = readCommandArguments(nestedArgument(kMaxJsonDepth - 1));
    ASSERT_TRUE(args.value.has_value());
    // No caller window is given, and "echo" does not require one.
    const CommandResult result = table.dispatch("echo", std::nullopt, *args.value);
    ASSERT_TRUE(result.ok);
    // The answer equals the input, so the deepest accepted tree goes through the table's copy
    // intact.
    EXPECT_EQ(result.value, *args.value);
}

}  // namespace
