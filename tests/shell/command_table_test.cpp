/*
 * Tests CommandTable::dispatch. Each refusal returns its exact message before any handler runs: an
 * unknown or miscased name, a missing or mistyped argument, arguments that are not an object, or a
 * window-only command called without a window. Unknown names are quoted at most 64 bytes long, cut
 * on a UTF-8 boundary. Accepted calls reach the handler with their arguments and caller.
 */
#include "core/command_table.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Three commands whose handlers count their runs and keep their last arguments, so a test can tell
// whether any handler ran.
struct Fixture {
    CommandTable table;
    int runs = 0;
    json lastArgs;

    Fixture()
    {
        // Each entry holds arguments as name and type, required unless a third value false
        // follows, then whether a calling window is needed, then the handler.
        table.add("fit", {{{"width", ArgType::Number}, {"height", ArgType::Number}}, true, [this](const CommandCall& call) {
                              ++runs;
                              lastArgs = call.args;
                              return CommandResult::success();
                          }});
        // Both arguments are optional: null or absence passes, but a present value of another type
        // is refused.
        table.add("set_os", {{{"alwaysOnTop", ArgType::Boolean, false}, {"openAtLogin", ArgType::Boolean, false}},
                             true, [this](const CommandCall& call) {
                                 ++runs;
                                 lastArgs = call.args;
                                 return CommandResult::success();
                             }});
        // Needs no window, and answers with its caller or "none".
        table.add("get_os", {{}, false, [this](const CommandCall& call) {
                                 ++runs;
                                 return CommandResult::success(json{{"caller", call.window.value_or("none")}});
                             }});
    }
};

// The test's name, the command, its argument JSON text, whether a calling window is given, and the
// exact message expected.
struct RejectCase {
    const char* name;
    const char* command;
    const char* args;
    bool fromWindow;
    const char* error;
};

class CommandTableRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(CommandTableRejects, BeforeAnyEffect)
{
    Fixture f;
    const RejectCase& c = GetParam();
    // Without a window only commands flagged as needing one refuse; "noWindow" checks "fit".
    const auto window = c.fromWindow ? std::optional<std::string>("main") : std::nullopt;
    const CommandResult result = f.table.dispatch(c.command, window, json::parse(c.args));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
    // No handler ran, so every refusal happens before any effect.
    EXPECT_EQ(f.runs, 0);
}

// "wrongCase" shows names match case-sensitively, "nullRequired" that null fails a required
// number, and "secondBad" that arguments after a valid one are still checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTableRejects,
    ::testing::Values(
        RejectCase{"unknown", "format_disk", "{}", true, "Unknown command \"format_disk\"."},
        RejectCase{"wrongCase", "GET_OS", "{}", true, "Unknown command \"GET_OS\"."},
        RejectCase{"missingHeight", "fit", R"({"width": 3})", true, "Missing argument \"height\" for \"fit\"."},
        RejectCase{"nullRequired", "fit", R"({"width": null, "height": 1})", true,
                   "Argument \"width\" of \"fit\" must be a number."},
        RejectCase{"stringNumber", "fit", R"({"width": "300", "height": 1})", true,
                   "Argument \"width\" of \"fit\" must be a number."},
        RejectCase{"stringBoolean", "set_os", R"({"openAtLogin": "yes"})", true,
                   "Argument \"openAtLogin\" of \"set_os\" must be a boolean."},
        RejectCase{"secondBad", "set_os", R"({"alwaysOnTop": true, "openAtLogin": 1})", true,
                   "Argument \"openAtLogin\" of \"set_os\" must be a boolean."},
        RejectCase{"arrayArgs", "get_os", "[]", true, "Arguments of \"get_os\" must be an object."},
        RejectCase{"noWindow", "fit", R"({"width": 1, "height": 2})", false,
                   "\"fit\" must be called from a window of the program."}),
    [](const auto& info) { return std::string(info.param.name); });

// A rejection quotes a mistyped name whole, but never a flood of one back to the page.
TEST(CommandTable, AnUnknownNameIsQuotedAtMost64BytesAndStaysUtf8)
{
    Fixture f;
    const std::string flood(5'000'000, 'x');
    // Five million bytes come back as 64 x's and an ellipsis.
    EXPECT_EQ(f.table.dispatch(flood, "main", json::object()).error,
              "Unknown command \"" + std::string(64, 'x') + "\u2026\".");
    // 63 ASCII bytes then a two-byte "é": the cut falls before it, not inside it.
    const std::string accented = std::string(63, 'a') + "\xC3\xA9" + "tail";
    // 63 bytes plus the two of "é" would make 65, so the quote stops at 63.
    EXPECT_EQ(f.table.dispatch(accented, "main", json::object()).error,
              "Unknown command \"" + std::string(63, 'a') + "\u2026\".");
    const std::string exact(64, 'y');
    // Exactly 64 bytes is quoted whole, with no ellipsis.
    EXPECT_EQ(f.table.dispatch(exact, "main", json::object()).error, "Unknown command \"" + exact + "\".");
    EXPECT_EQ(f.runs, 0);
}

TEST(CommandTable, PassesCheckedArgumentsAndCaller)
{
    Fixture f;
    EXPECT_TRUE(f.table.dispatch("set_os", "main", json::parse(R"({"alwaysOnTop": null})")).ok);
    EXPECT_TRUE(f.table.dispatch("set_os", "main", json::object()).ok);
    // An unlisted argument such as "x" is let through, and a fractional value passes as a Number.
    EXPECT_TRUE(f.table.dispatch("fit", "pocket", json::parse(R"({"width": 300.2, "height": 412, "x": "extra"})")).ok);
    EXPECT_EQ(f.lastArgs["width"], 300.2);
    // Null arguments are accepted for a command without arguments, while "[]" is refused in
    // "arrayArgs".
    const CommandResult os = f.table.dispatch("get_os", "pocket", nullptr);
    ASSERT_TRUE(os.ok);
    EXPECT_EQ(os.value, json({{"caller", "pocket"}}));
    // Four dispatches, four handler runs.
    EXPECT_EQ(f.runs, 4);
}

}  // namespace
