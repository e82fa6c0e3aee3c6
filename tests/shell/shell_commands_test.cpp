/*
 * Tests the command table that page scripts call into: registerShellCommands fills a CommandTable
 * from a ShellContext, and each test dispatches a command by name, with an optional calling window
 * and JSON arguments, then checks the result and its effects. The fixture wires a FakeWindowSystem
 * with one screen and two windows, "main" for the widget and "pocket" for the stopwatch, an
 * AppState loaded from a temporary home, and fakes for login registration, URL opening and the
 * clipboard that only record what they get. The table must be filled, by registerBare,
 * registerWithStopwatch or a test's own context, before call is used. Effects are read back from
 * the fake window system's call log, the fakes' records, the state file and captured log lines.
 */
#include "core/shell_commands.h"
#include "core/system_zones.h"
#include "fake_window_system.h"
#include "temp_env.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Answers isRegistered from a plain flag that tests may set directly, and records every
// setRegistered value.
class FakeLogin : public LoginItem {
public:
    bool registered = false;
    // One entry per setRegistered call in call order; empty means no command touched login
    // registration.
    std::vector<bool> changes;
    bool isRegistered() override { return registered; }
    void setRegistered(bool value) override
    {
        changes.push_back(value);
        registered = value;
    }
};

// Keeps every URL handed to open, in order; nothing is opened.
class FakeUrls : public UrlOpener {
public:
    std::vector<std::string> opened;
    void open(std::string url) override { opened.push_back(std::move(url)); }
};

// Keeps every text handed to setText, in order, so tests can compare whole texts byte for byte.
class FakeClipboard : public TextClipboard {
public:
    std::vector<std::string> texts;
    void setText(const std::string& text) override { texts.push_back(text); }
};

class ShellCommandsTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    FakeWindowSystem ws;
    // Loaded from the empty temporary home, so no state file exists until a command saves; file()
    // gives nullopt until then.
    std::unique_ptr<AppState> state = AppState::load(home.path());
    FakeLogin login;
    FakeUrls urls;
    bool detached = false;
    // The fake monotonic clock in milliseconds, seen only through registerBare's monotonicMs hook;
    // tests move it by hand to step through open_site's limit.
    std::int64_t clockMs = 1'000'000;
    // One entry per pocketAction call, action and optional value, in call order.
    std::vector<std::pair<std::string, std::optional<std::string>>> actions;
    // Empty until a register helper or a test's own context fills it.
    CommandTable table;

    ShellCommandsTest()
    {
        // Scale 1 at origin 0,0; the work area in the trailing note is 25 pixels shorter at the
        // top.
        ws.addScreen(FakeWindowSystem::screen("Built-in", 1, 0, 0, 1920, 1080));  // work 0,25 1920x1055
        // Both windows start at the same place: main is 384x600, pocket 348x185.
        ws.addWindow("main", {1550, 11}, {384, 600});
        ws.addWindow("pocket", {1550, 11}, {348, 185});
    }

    // The table as the program builds it before the stopwatch piece exists.
    void registerBare()
    {
        // The fifth and sixth members stay empty; only the clock hook is set, so open_site has a
        // time to count from.
        ShellContext context{ws, *state, login, urls, {}, {}};
        context.monotonicMs = [this] { return clockMs; };
        registerShellCommands(table, context);
    }

    // The table with stopwatch hooks that record their calls.
    void registerWithStopwatch()
    {
        ShellContext context{ws, *state, login, urls, {}, {}};
        // Answers running true only for "toggle", enough to show that the hook's value comes back
        // as the command's value.
        context.pocketAction = [this](const std::string& action, const std::optional<std::string>& value) {
            actions.emplace_back(action, value);
            return CommandResult::success(json{{"running", action == "toggle"}});
        };
        // Read at each call, so a test can flip detached between dispatches.
        context.pocketDetached = [this] { return detached; };
        registerShellCommands(table, context);
    }

    // The arguments are parsed from text at every call; json::parse throws on malformed text.
    CommandResult call(const std::string& name, const std::optional<std::string>& window, const char* args = "{}")
    {
        return table.dispatch(name, window, json::parse(args));
    }

    // The state file's bytes, or nullopt while nothing has been written.
    std::optional<std::string> file() const { return readFileBytes(state->path()); }
};

TEST_F(ShellCommandsTest, RegistersEveryPageCommand)
{
    registerBare();
    for (const char* name : {"get_os", "set_os", "hide", "fit", "ready", "drag", "open_site", "pocket_action", "system_zones",
                             "zone_offsets", "copy_text", "place_pulse", "place_readout"})
        EXPECT_TRUE(table.has(name)) << name;
}

TEST_F(ShellCommandsTest, SystemZonesNeedNoWindowAndNoArguments)
{
    registerBare();
    // TZ is set for this scope only; the command is expected to report the zone named there as
    // local.
    const ScopedEnv env("TZ", "America/Ciudad_Juarez");
    const CommandResult result = call("system_zones", std::nullopt);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value.at("local"), "America/Ciudad_Juarez");
    // The zone list must equal systemZones() exactly, so the command adds nothing of its own to
    // it.
    EXPECT_EQ(result.value.at("zones"), systemZones().at("zones"));
}

TEST_F(ShellCommandsTest, PlatformIsFixedAtCompileTime)
{
#if defined(__linux__)
    // kPlatform is chosen by the preprocessor, so each build checks only its own branch.
    EXPECT_EQ(kPlatform, "linux");
#elif defined(__APPLE__)
    EXPECT_EQ(kPlatform, "macos");
#elif defined(_WIN32)
    EXPECT_EQ(kPlatform, "windows");
#endif
}

// --- get_os / set_os ----------------------------------------------------------------------

TEST_F(ShellCommandsTest, GetOsAnswersTheNativeSettings)
{
    registerBare();
    const CommandResult result = call("get_os", std::nullopt);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value, (json{{"alwaysOnTop", false}, {"openAtLogin", false}, {"platform", kPlatform}}));
    // Comparing the dump also checks key order: nlohmann::json objects keep keys sorted, which
    // gives alwaysOnTop, openAtLogin, platform.
    EXPECT_EQ(result.value.dump(), R"({"alwaysOnTop":false,"openAtLogin":false,"platform":")" +
                                       std::string(kPlatform) + "\"}");
    login.registered = true;
    // Login is asked through isRegistered at each call, so the flag set after registering is seen.
    EXPECT_EQ(call("get_os", "main").value["openAtLogin"], true);
}

TEST_F(ShellCommandsTest, SetOsWithNothingChangesNothing)
{
    registerBare();
    // A null value and an unknown key such as opacity both count as absent: each call succeeds
    // with a null value and applies nothing.
    for (const char* args : {"{}", R"({"alwaysOnTop": null, "openAtLogin": null})", R"({"opacity": 0.5})"}) {
        const CommandResult result = call("set_os", "main", args);
        ASSERT_TRUE(result.ok) << args;
        EXPECT_TRUE(result.value.is_null());
    }
    // Nothing reached the window system, login or the disk, and the prefs are still the defaults.
    EXPECT_TRUE(ws.calls.empty());
    EXPECT_TRUE(login.changes.empty());
    EXPECT_FALSE(file().has_value());
    EXPECT_EQ(state->prefs(), Prefs{});
}

TEST_F(ShellCommandsTest, SetOsAlwaysOnTopAppliesToBothWindowsAndWritesTheFile)
{
    // Positions already saved stay as they are.
    state->update([](Prefs& p) {
        // Positions saved beforehand; the expected file below keeps them next to the new flag.
        p.px = 1133;
        p.py = 38;
    });
    registerBare();
    const CommandResult result = call("set_os", "main", R"({"alwaysOnTop": true})");
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.value.is_null());
    EXPECT_TRUE(ws.window("main").onTop);
    EXPECT_TRUE(ws.window("pocket").onTop);
    // The full saved text: the unsaved stopwatch position is written as null, and login is not
    // part of it.
    EXPECT_EQ(file(), "{\n  \"px\": 1133,\n  \"py\": 38,\n  \"always_on_top\": true,\n  \"pocket_px\": null,\n"
                      "  \"pocket_py\": null\n}");
    EXPECT_TRUE(login.changes.empty());
    EXPECT_EQ(call("get_os", "main").value["alwaysOnTop"], true);

    // After a restart as well.
    const auto restarted = AppState::load(home.path());
    CommandTable again;
    registerShellCommands(again, ShellContext{ws, *restarted, login, urls, {}, {}});
    EXPECT_EQ(again.dispatch("get_os", "main", json::object()).value["alwaysOnTop"], true);
}

TEST_F(ShellCommandsTest, SetOsWithoutTheStopwatchWindowSetsTheCallerOnly)
{
    // With only main left, setting on top touches the caller alone and is not an error.
    ws.windows.erase("pocket");
    registerBare();
    ASSERT_TRUE(call("set_os", "main", R"({"alwaysOnTop": true})").ok);
    // The fake logs each call as text, here "ontop", the window and the value.
    EXPECT_EQ(ws.calls, std::vector<std::string>{"ontop main true"});
}

TEST_F(ShellCommandsTest, SetOsOpenAtLoginRegistersWithoutWritingTheFile)
{
    registerBare();
    ASSERT_TRUE(call("set_os", "main", R"({"openAtLogin": true})").ok);
    ASSERT_TRUE(call("set_os", "main", R"({"openAtLogin": false})").ok);
    // Each call reaches setRegistered once, in order; the state file stays absent because login is
    // kept outside it.
    EXPECT_EQ(login.changes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ws.calls.empty());
    EXPECT_FALSE(file().has_value());
}

TEST_F(ShellCommandsTest, SetOsWithAMistypedArgumentIsRejectedWithNoEffect)
{
    registerBare();
    // One mistyped argument rejects the whole call, even when another argument in it is valid.
    for (const char* args : {R"({"openAtLogin": "yes"})", R"({"alwaysOnTop": true, "openAtLogin": "yes"})",
                             R"({"alwaysOnTop": 1, "openAtLogin": true})"}) {
        const CommandResult result = call("set_os", "main", args);
        EXPECT_FALSE(result.ok) << args;
        EXPECT_FALSE(result.error.empty());
    }
    // The rejection text names the argument, the command and the expected type.
    EXPECT_EQ(call("set_os", "main", R"({"openAtLogin": "yes"})").error,
              "Argument \"openAtLogin\" of \"set_os\" must be a boolean.");
    // None of the rejected calls left a trace on windows, login, the record or the disk.
    EXPECT_TRUE(ws.calls.empty());
    EXPECT_TRUE(login.changes.empty());
    EXPECT_FALSE(file().has_value());
    EXPECT_EQ(state->prefs(), Prefs{});
}

TEST_F(ShellCommandsTest, SetOsIgnoresWindowAndFileFailures)
{
    // Every fake window operation now fails.
    ws.failOperations = true;
    // The state's home is "blocked", and a plain file is then written at that path, so saving
    // there as a folder cannot succeed.
    state = AppState::load(home.filePath("blocked"));
    writeFileBytes(home.filePath("blocked"), "a file where the folder should be");
    registerBare();
    // Called from pocket, with both settings at once; neither failure turns the result into an
    // error.
    const CommandResult result = call("set_os", "pocket", R"({"alwaysOnTop": true, "openAtLogin": true})");
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.value.is_null());
    EXPECT_TRUE(state->prefs().always_on_top);  // the record is right; the next save tries again
    // Login registration still goes ahead although the windows and the file failed.
    EXPECT_EQ(login.changes, std::vector<bool>{true});
}

TEST_F(ShellCommandsTest, SetOsWithAnUnusableLockLeavesRecordAndFile)
{
    // An update whose callback throws: the throw reaches the caller, and afterwards the state is
    // expected to keep refusing changes.
    EXPECT_ANY_THROW(state->update([](Prefs&) { throw 1; }));
    registerBare();
    ASSERT_TRUE(call("set_os", "main", R"({"alwaysOnTop": true})").ok);
    EXPECT_TRUE(ws.window("main").onTop);  // the windows still follow the user's choice
    EXPECT_FALSE(file().has_value());
    // The record still holds the default, so get_os reports false although the windows are on top.
    EXPECT_EQ(call("get_os", "main").value["alwaysOnTop"], false);
}

// --- hide / ready / drag ------------------------------------------------------------------

TEST_F(ShellCommandsTest, HideFromTheWidgetHidesBothFromTheStopwatchOnlyItself)
{
    registerBare();
    ws.window("main").visible = true;
    ws.window("pocket").visible = true;
    // Hiding the stopwatch leaves the widget as it was.
    ASSERT_TRUE(call("hide", "pocket").ok);
    EXPECT_TRUE(ws.window("main").visible);
    EXPECT_FALSE(ws.window("pocket").visible);

    ws.window("pocket").visible = true;
    const CommandResult result = call("hide", "main");
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.value.is_null());
    EXPECT_FALSE(ws.window("main").visible);
    EXPECT_FALSE(ws.window("pocket").visible);

    // With the stopwatch window gone, hiding the widget makes a single hide call and still
    // succeeds.
    ws.windows.erase("pocket");
    ws.calls.clear();
    EXPECT_TRUE(call("hide", "main").ok);
    EXPECT_EQ(ws.calls, std::vector<std::string>{"hide main"});
}

TEST_F(ShellCommandsTest, ReadyShowsTheCallerWithoutFocus)
{
    registerWithStopwatch();
    const CommandResult result = call("ready", "main");
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.value.is_null());
    // The caller is shown without taking focus.
    EXPECT_EQ(ws.calls, std::vector<std::string>{"show main nofocus"});
}

TEST_F(ShellCommandsTest, AWidgetShownBeforeItsPageIsReadyStaysAsTheUserLeftIt)
{
    // The start-up's safety net showed the widget, the user hid it, then the slow page is ready.
    bool shownBefore = false;
    ShellContext context{ws, *state, login, urls, {}, {}};
    // The hook is asked at each ready, so flipping shownBefore between calls changes the outcome.
    context.widgetShownBefore = [&shownBefore] { return shownBefore; };
    registerShellCommands(table, context);
    // While the hook says the widget was never shown, ready shows it.
    ASSERT_TRUE(call("ready", "main").ok);
    EXPECT_TRUE(ws.window("main").visible);

    shownBefore = true;
    ws.hide("main");
    ws.calls.clear();
    ASSERT_TRUE(call("ready", "main").ok);
    // Once the widget was shown before, ready leaves it hidden as the user left it and makes no
    // window call at all.
    EXPECT_FALSE(ws.window("main").visible);
    EXPECT_TRUE(ws.calls.empty());
}

TEST_F(ShellCommandsTest, ReadyFromTheDockedStopwatchDoesNothing)
{
    registerWithStopwatch();
    // detached is false here, so the stopwatch counts as docked and its ready shows nothing.
    ASSERT_TRUE(call("ready", "pocket").ok);
    EXPECT_TRUE(ws.calls.empty());
    EXPECT_FALSE(ws.window("pocket").visible);

    // Detached, it comes with the widget: not before the widget is shown.
    detached = true;
    // Detached, but the widget is not visible yet: still no call.
    ASSERT_TRUE(call("ready", "pocket").ok);
    EXPECT_TRUE(ws.calls.empty());
    ws.show("main", false);
    // Cleared so that only what ready does next is compared.
    ws.calls.clear();
    ASSERT_TRUE(call("ready", "pocket").ok);
    EXPECT_EQ(ws.calls, (std::vector<std::string>{"show pocket nofocus"}));
}

TEST_F(ShellCommandsTest, ADetachedStopwatchIsAboveTheWidgetWhicheverPageIsReadyFirst)
{
    registerWithStopwatch();
    detached = true;
    ws.show("main", true);
    ASSERT_TRUE(call("ready", "pocket").ok);
    // The stacking expected is main then pocket: the stopwatch above the widget.
    EXPECT_EQ(ws.stacking, (std::vector<std::string>{"main", "pocket"}));

    // The stopwatch's page first: its window waits for the widget, whose window manager then
    // knows whom it belongs to.
    ws.hide("main");
    ws.hide("pocket");
    ASSERT_TRUE(call("ready", "pocket").ok);
    // Ready first from the stopwatch page while the widget is hidden: its window waits.
    EXPECT_FALSE(ws.window("pocket").visible);
    ASSERT_TRUE(call("ready", "main").ok);
    // The widget's ready then brings the stopwatch along, again stacked above it.
    EXPECT_EQ(ws.stacking, (std::vector<std::string>{"main", "pocket"}));
}

TEST_F(ShellCommandsTest, OnceTheWidgetWasShownTheStopwatchPageShowsItsWindowAloneToo)
{
    // The sixth member is a hook answering true, and widgetShownBefore also answers true, so the
    // stopwatch page shows its own window without the widget.
    ShellContext context{ws, *state, login, urls, {}, [] { return true; }};
    context.widgetShownBefore = [] { return true; };
    registerShellCommands(table, context);
    ASSERT_TRUE(call("ready", "pocket").ok);
    EXPECT_EQ(ws.calls, (std::vector<std::string>{"show pocket nofocus"}));
    EXPECT_FALSE(ws.window("main").visible);
}

TEST_F(ShellCommandsTest, WithoutTheStopwatchPieceThePocketCountsAsDocked)
{
    registerBare();
    ASSERT_TRUE(call("ready", "pocket").ok);
    // Without the stopwatch hooks, ready from pocket acts as docked and does nothing.
    EXPECT_TRUE(ws.calls.empty());
    const CommandResult result = call("pocket_action", "pocket", R"({"action": "get"})");
    EXPECT_FALSE(result.ok);
    // pocket_action fails with a fixed text when no action hook was given.
    EXPECT_EQ(result.error, "Stopwatch is not available.");
}

TEST_F(ShellCommandsTest, DragStartsTheSystemMoveAndIgnoresFailure)
{
    registerBare();
    ASSERT_TRUE(call("drag", "pocket").ok);
    ws.failOperations = true;
    const CommandResult failed = call("drag", "main");
    ASSERT_TRUE(failed.ok);
    EXPECT_TRUE(failed.value.is_null());
    // The drag is attempted even while operations fail, and both calls appear in the log.
    EXPECT_EQ(ws.calls, (std::vector<std::string>{"drag pocket", "drag main"}));
}

TEST_F(ShellCommandsTest, WindowCommandsNeedACallingWindow)
{
    registerWithStopwatch();
    for (const auto& [name, args] : std::vector<std::pair<std::string, const char*>>{
             {"set_os", R"({"alwaysOnTop": true})"},
             {"hide", "{}"},
             {"fit", R"({"width": 300, "height": 400})"},
             {"ready", "{}"},
             {"drag", "{}"}}) {
        const CommandResult result = call(name, std::nullopt, args);
        EXPECT_FALSE(result.ok) << name;
        // The error text is built from the command's name in quotes.
        EXPECT_EQ(result.error, "\"" + name + "\" must be called from a window of the program.");
    }
    EXPECT_TRUE(ws.calls.empty());
    EXPECT_FALSE(file().has_value());
    // The others answer any caller.
    EXPECT_TRUE(call("get_os", std::nullopt).ok);
    EXPECT_TRUE(call("open_site", std::nullopt, R"({"path": "/"})").ok);
    EXPECT_TRUE(call("pocket_action", std::nullopt, R"({"action": "get"})").ok);
}

// --- fit ----------------------------------------------------------------------------------

TEST_F(ShellCommandsTest, FitSizesTheCardPlusMargin)
{
    LogCapture log;
    registerBare();
    // 345 is 300.2 rounded up to 301 plus 44, and 456 is 412 plus 44: a margin of 22 on each side.
    const CommandResult result = call("fit", "main", R"({"width": 300.2, "height": 412})");
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.value.is_null());
    // The card's top, 11 plus 22, is below the work area's top at 25, so the window is only sized,
    // not moved.
    EXPECT_EQ(ws.calls, std::vector<std::string>{"size main 345x456"});
    // The log line gives the page's size, the window size, then the window's outer position and
    // size as the window system reports them.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"fit 300.2x412 -> 345x456; outer 1550,11 345x456"});
}

TEST_F(ShellCommandsTest, FitTallerThanTheWorkAreaAtScaleTwo)
{
    LogCapture log;
    // At scale 2 the work area is 0,50 and 3840x2110 in device pixels, 1055 high in page pixels.
    ws.screens[0] = FakeWindowSystem::screen("Built-in", 2, 0, 0, 1920, 1080);  // work 0,50 3840x2110
    ws.window("main").position = {3000, 400};
    registerBare();
    ASSERT_TRUE(call("fit", "main", R"({"width": 340, "height": 1200.5})").ok);
    // The card as tall as the work area, the transparent margin past both its edges.
    EXPECT_EQ(ws.calls, (std::vector<std::string>{"move main 3000,6", "size main 384x1099"}));
    // The fake keeps sizes in device pixels: 384 and 1099 times 2.
    EXPECT_EQ(ws.window("main").size, (Size{768, 2198}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"fit 340x1200.5 -> 384x1099; outer 3000,6 768x2198"});

    // Its card's top already at the work area's top: it stays.
    ws.calls.clear();
    ASSERT_TRUE(call("fit", "main", R"({"width": 340, "height": 1500})").ok);
    // With the card's top already at the work area's top, only the size is set.
    EXPECT_EQ(ws.calls, std::vector<std::string>{"size main 384x1099"});
}

TEST_F(ShellCommandsTest, FitOfAHugeCardKeepsTheCardInsideTheWorkArea)
{
    ws.screens[0] = FakeWindowSystem::screen("Built-in", 2, 0, 0, 1920, 1080);  // work 0,50 3840x2110
    ws.window("main").position = {3000, 400};
    registerBare();
    ASSERT_TRUE(call("fit", "main", R"({"width": 1e308, "height": 1e308})").ok);
    // The card is cut to the work area's full 1920 wide, plus 44 makes 1964; x moves to 0 minus 22
    // times 2, so the card starts at the work area's left edge.
    EXPECT_EQ(ws.calls, (std::vector<std::string>{"move main -44,6", "size main 1964x1099"}));
    EXPECT_EQ(ws.window("main").position, (Point{-44, 6}));
    EXPECT_EQ(ws.window("main").size, (Size{3928, 2198}));
}

TEST_F(ShellCommandsTest, FitOnNoMonitorSetsTheSizeWithoutLimit)
{
    LogCapture log;
    registerBare();
    // A window on no monitor: the height is not cut, 3000 plus 44 makes 3044.
    ws.window("main").monitor = -1;
    ASSERT_TRUE(call("fit", "main", R"({"width": 300.2, "height": 3000})").ok);
    ws.window("main").monitor.reset();
    // With no monitor known and the position failing, the size is still set, and the log writes
    // "-" for the position.
    ws.failPosition = true;
    ASSERT_TRUE(call("fit", "main", R"({"width": 300.2, "height": 3000})").ok);
    EXPECT_EQ(ws.calls, (std::vector<std::string>{"size main 345x3044", "size main 345x3044"}));
    EXPECT_EQ(log.lines().back(), "fit 300.2x3000 -> 345x3044; outer - 345x3044");
}

TEST_F(ShellCommandsTest, FitRejectsMissingOrMistypedSizesBeforeAnyEffect)
{
    std::vector<std::string> radii;
    ShellContext context{ws, *state, login, urls, {}, {}};
    // Records each radius handed on, with its window, to check that none arrives from a rejected
    // call.
    context.cardRadius = [&radii](const std::string& window, double radius) {
        radii.push_back(window + " " + std::to_string(radius));
    };
    registerShellCommands(table, context);
    EXPECT_FALSE(call("fit", "main", R"({"width": 300})").ok);
    EXPECT_FALSE(call("fit", "main", R"({"width": "300", "height": 400})").ok);
    EXPECT_FALSE(call("fit", "main", R"({"width": null, "height": 400})").ok);
    // A radius that is present but not a number rejects the call too.
    EXPECT_FALSE(call("fit", "main", R"({"width": 300, "height": 400, "radius": "24px"})").ok);
    // All four rejections came before any window call or radius.
    EXPECT_TRUE(ws.calls.empty());
    EXPECT_TRUE(radii.empty());
}

// The card's corners as the page draws them (its size zooms them) reach the window's outline.
TEST_F(ShellCommandsTest, FitPassesTheCardsCornerRadiusOnWhenThePageGivesOne)
{
    std::vector<std::string> radii;
    ShellContext context{ws, *state, login, urls, {}, {}};
    context.cardRadius = [&radii](const std::string& window, double radius) {
        radii.push_back(window + " " + std::to_string(radius));
    };
    registerShellCommands(table, context);
    // A numeric radius is handed on for the calling window.
    ASSERT_TRUE(call("fit", "main", R"({"width": 387.6, "height": 500, "radius": 27.36})").ok);
    // A null or missing radius hands nothing on.
    ASSERT_TRUE(call("fit", "pocket", R"({"width": 304, "height": 141, "radius": null})").ok);
    ASSERT_TRUE(call("fit", "pocket", R"({"width": 304, "height": 141})").ok);
    // A negative radius is handed on as 0.
    ASSERT_TRUE(call("fit", "main", R"({"width": 340, "height": 500, "radius": -3})").ok);
    // std::to_string writes six decimals, hence 27.360000.
    EXPECT_EQ(radii, (std::vector<std::string>{"main 27.360000", "main 0.000000"}));
}

// --- open_site ----------------------------------------------------------------------------

TEST_F(ShellCommandsTest, OpenSiteOpensTheOriginWithAFilteredPath)
{
    registerBare();
    // The clock moves a whole interval before each call, so the rate limit never refuses here;
    // only the first path is kept, and the rest, from empty text to a full URL, fall back to "/".
    for (const char* path : {"/?ref=stopwatch", "", "no-slash", "/a b", "/\xC3\xA9", "/#x", "https://x.com/"}) {
        clockMs += kOpenSiteIntervalMs;
        ASSERT_TRUE(call("open_site", "pocket", json{{"path", path}}.dump().c_str()).value.is_null()) << path;
    }
    EXPECT_EQ(urls.opened, (std::vector<std::string>{"https://harvella.com/?ref=stopwatch", "https://harvella.com/",
                                                     "https://harvella.com/", "https://harvella.com/",
                                                     "https://harvella.com/", "https://harvella.com/",
                                                     "https://harvella.com/"}));
    // A missing path or one that is not a string is rejected, and nothing more is opened.
    EXPECT_FALSE(call("open_site", "main", "{}").ok);
    EXPECT_FALSE(call("open_site", "main", R"({"path": 5})").ok);
    EXPECT_EQ(urls.opened.size(), 7u);
}

// Every opened site starts or wakes a browser: a few quick clicks open, a flood does not.
TEST_F(ShellCommandsTest, OpenSiteLetsAFewQuickCallsThroughThenOnePerInterval)
{
    registerBare();
    const auto open = [&] { return call("open_site", "main", R"({"path": "/"})"); };
    // The first kOpenSiteBurst calls pass without the clock moving.
    for (int n = 0; n < kOpenSiteBurst; ++n)
        ASSERT_TRUE(open().ok) << n;
    const CommandResult refused = open();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, kOpenSiteTooFast);
    // Refused calls open nothing, however many come.
    for (int n = 0; n < 200; ++n)
        open();
    EXPECT_EQ(urls.opened.size(), static_cast<std::size_t>(kOpenSiteBurst));

    // One millisecond short of an interval is still refused.
    clockMs += kOpenSiteIntervalMs - 1;
    EXPECT_FALSE(open().ok);
    clockMs += 1;
    // At exactly one interval, one call passes and the next is refused again.
    EXPECT_TRUE(open().ok);
    EXPECT_FALSE(open().ok);
    clockMs += 100 * kOpenSiteIntervalMs;  // a long pause refills the burst, no more
    // After a pause of a hundred intervals only kOpenSiteBurst calls pass: the burst plus the one,
    // twice the burst plus one in all.
    for (int n = 0; n < kOpenSiteBurst; ++n)
        EXPECT_TRUE(open().ok) << n;
    EXPECT_FALSE(open().ok);
    EXPECT_EQ(urls.opened.size(), static_cast<std::size_t>(2 * kOpenSiteBurst + 1));
}

// --- pocket_action ------------------------------------------------------------------------

TEST_F(ShellCommandsTest, PocketActionPassesActionAndValueToTheEngine)
{
    registerWithStopwatch();
    // A JSON null value reaches the hook as nullopt, and the hook's value becomes the command's
    // value.
    const CommandResult result = call("pocket_action", "main", R"({"action": "toggle", "value": null})");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value, (json{{"running", true}}));
    ASSERT_TRUE(call("pocket_action", "pocket", R"({"action": "label", "value": "Run 3"})").ok);
    ASSERT_TRUE(call("pocket_action", "pocket", R"({"action": "get"})").ok);
    EXPECT_EQ(actions, (std::vector<std::pair<std::string, std::optional<std::string>>>{
                           {"toggle", std::nullopt}, {"label", "Run 3"}, {"get", std::nullopt}}));

    // A missing action, or a value that is not a string, is rejected before the hook is called:
    // the count stays at 3.
    EXPECT_FALSE(call("pocket_action", "pocket", R"({"value": "x"})").ok);
    EXPECT_FALSE(call("pocket_action", "pocket", R"({"action": "label", "value": 3})").ok);
    EXPECT_EQ(actions.size(), 3u);
}

TEST_F(ShellCommandsTest, PocketActionRefusalIsTheRejectionText)
{
    ShellContext context{ws, *state, login, urls, {}, {}};
    context.pocketAction = [](const std::string&, const std::optional<std::string>&) {
        // A refusal from the hook is passed on as the command's error unchanged.
        return CommandResult::failure("Unknown stopwatch action.");
    };
    registerShellCommands(table, context);
    const CommandResult result = call("pocket_action", "pocket", R"({"action": "explode"})");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Unknown stopwatch action.");
}

}  // namespace

TEST_F(ShellCommandsTest, CopyTextPutsTheTextOnTheClipboardAsGiven)
{
    FakeClipboard clipboard;
    // The seventh member is the clipboard; the table is filled with it directly instead of through
    // a register helper.
    registerShellCommands(table, ShellContext{ws, *state, login, urls, {}, {}, &clipboard});
    // Non-ASCII text and a newline must reach the clipboard byte for byte.
    const std::string board = "Berlin · 3:05 PM · Wed, Mar 11 · UTC +1\nNew York · 10:05 AM · Wed, Mar 11 · UTC \u2212" "4";
    const CommandResult result = table.dispatch("copy_text", "main", json{{"text", board}});
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.value.is_null());
    EXPECT_TRUE(call("copy_text", "pocket", R"({"text": "Lap\tSplit\tTotal\n01\t00:02.50\t00:02.50"})").ok);
    EXPECT_EQ(clipboard.texts, (std::vector<std::string>{board, "Lap\tSplit\tTotal\n01\t00:02.50\t00:02.50"}));
    // The longest text still goes through whole.
    const std::string longest(kMaxCopyTextBytes, 'x');
    EXPECT_TRUE(table.dispatch("copy_text", "main", json{{"text", longest}}).ok);
    EXPECT_EQ(clipboard.texts.back().size(), kMaxCopyTextBytes);
}

TEST_F(ShellCommandsTest, CopyTextRejectsBadTextsBeforeTouchingTheClipboard)
{
    FakeClipboard clipboard;
    registerShellCommands(table, ShellContext{ws, *state, login, urls, {}, {}, &clipboard});
    const struct {
        json args;
        std::optional<std::string> window;
        const char* error;
    } cases[] = {
        {json::object(), "main", "Missing argument \"text\" for \"copy_text\"."},
        {json{{"text", nullptr}}, "main", "Argument \"text\" of \"copy_text\" must be a string."},
        {json{{"text", 42}}, "main", "Argument \"text\" of \"copy_text\" must be a string."},
        {json{{"text", ""}}, "main", "\"text\" of \"copy_text\" is empty: nothing to copy."},
        {json{{"text", std::string(kMaxCopyTextBytes + 1, 'x')}}, "main",
         "\"text\" of \"copy_text\" is longer than 65536 bytes."},
        {json{{"text", "Berlin"}}, std::nullopt, "\"copy_text\" must be called from a window of the program."},
    };
    // Each bad case fails with its own text: missing, not a string, empty, too long, or no calling
    // window.
    for (const auto& c : cases) {
        const CommandResult result = table.dispatch("copy_text", c.window, c.args);
        EXPECT_FALSE(result.ok) << c.args.dump();
        EXPECT_EQ(result.error, c.error) << c.args.dump();
    }
    // No case reached the clipboard.
    EXPECT_TRUE(clipboard.texts.empty());
}

TEST_F(ShellCommandsTest, CopyTextWithoutAClipboardSaysSo)
{
    registerBare();
    // No clipboard in the context: the call fails with a fixed text instead of copying.
    const CommandResult result = call("copy_text", "main", R"({"text": "Berlin"})");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "The clipboard is not available.");
}

TEST_F(ShellCommandsTest, PlacePulseHandsTheCheckedPlaceToTheCallingWindowsRing)
{
    ShellContext context{ws, *state, login, urls, {}, {}};
    std::vector<std::pair<std::string, pulse::Place>> placed;
    // Records each place with its calling window.
    context.placePulse = [&](const std::string& window, const pulse::Place& place) { placed.emplace_back(window, place); };
    registerShellCommands(table, context);
    const CommandResult result =
        call("place_pulse", "main", R"({"x": 223.78, "y": 62.97, "radius": 2.7, "scale": 0.9, "opacity": 0.85, "on": true})");
    EXPECT_TRUE(result.ok) << result.error;
    // A zero opacity and on false are accepted as well.
    EXPECT_TRUE(call("place_pulse", "pocket", R"({"x": 0, "y": 0, "radius": 3, "scale": 1, "opacity": 0, "on": false})").ok);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].first, "main");
    EXPECT_EQ(placed[0].second, (pulse::Place{223.78, 62.97, 2.7, 0.9, 0.85, true}));
    EXPECT_EQ(placed[1].first, "pocket");
    EXPECT_FALSE(placed[1].second.on);
}

TEST_F(ShellCommandsTest, PlaceReadoutHandsTheCheckedPlaceToTheCallingWindowAndSaysWhetherItDraws)
{
    const char* args = R"({"on": true, "opacity": 1, "boxLeft": 33, "boxTop": 61, "boxWidth": 95, "boxHeight": 34, "backdropLeft": 140,
        "wholeLefts": [33, 51, 69, 74, 92], "wholeBaseline": 88, "wholeSize": 28, "wholeColour": [244, 239, 230, 1],
        "fractionLefts": [111, 115, 122], "fractionBaseline": 88, "fractionSize": 13, "fractionColour": [227, 198, 139, 1]})";
    // Without a window to draw in, the page keeps drawing.
    registerBare();
    // registerBare gives no readout hook, so the answer is drawing false and the page keeps
    // drawing.
    EXPECT_EQ(call("place_readout", "pocket", args).value, (json{{"drawing", false}}));

    CommandTable table2;
    ShellContext context{ws, *state, login, urls, {}, {}};
    std::vector<std::pair<std::string, readout::Place>> placed;
    context.placeReadout = [&](const std::string& window, const readout::Place& place) {
        placed.emplace_back(window, place);
        // The hook's boolean becomes the "drawing" value, true only for pocket here.
        return window == "pocket";
    };
    registerShellCommands(table2, context);
    const CommandResult drawn = table2.dispatch("place_readout", "pocket", json::parse(args));
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(drawn.value, (json{{"drawing", true}}));
    EXPECT_EQ(table2.dispatch("place_readout", "main", json::parse(args)).value, (json{{"drawing", false}}));
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].first, "pocket");
    // The flat arguments arrive grouped: backdropLeft as given, and fractionSize as fraction.size.
    EXPECT_EQ(placed[0].second.backdropLeft, 140);
    EXPECT_EQ(placed[0].second.fraction.size, 13);

    // Refused before any effect, and only from the program's own windows.
    json bad = json::parse(args);
    bad["wholeSize"] = -1;
    // The size must be above 0 and at most 200.
    EXPECT_EQ(table2.dispatch("place_readout", "pocket", bad).error, "\"wholeSize\" of \"place_readout\" must be above 0 and at most 200.");
    bad = json::parse(args);
    bad["fractionColour"] = "gold";
    EXPECT_EQ(table2.dispatch("place_readout", "pocket", bad).error, "Argument \"fractionColour\" of \"place_readout\" must be a list.");
    EXPECT_EQ(table2.dispatch("place_readout", std::nullopt, json::parse(args)).error,
              "\"place_readout\" must be called from a window of the program.");
    // None of the three rejected calls reached the hook.
    EXPECT_EQ(placed.size(), 2u);
}

TEST_F(ShellCommandsTest, ScreenLockAnswersWhatTheProgramLastHeard)
{
    ShellContext context{ws, *state, login, urls, {}, {}};
    bool locked = true;
    // Asked at each call, so the answer follows the latest value of locked.
    context.screenLocked = [&] { return locked; };
    registerShellCommands(table, context);
    for (const bool value : {true, false}) {
        locked = value;
        // Both windows get the same answer.
        for (const std::optional<std::string> window : {std::optional<std::string>("main"), std::optional<std::string>("pocket")}) {
            const CommandResult result = call("screen_lock", window);
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_EQ(result.value, (json{{"locked", value}})) << *window;
        }
    }
    // Where the program cannot tell, the screen is never locked.
    CommandTable bare;
    // Without a screenLocked hook the answer is always locked false.
    registerShellCommands(bare, ShellContext{ws, *state, login, urls, {}, {}});
    EXPECT_EQ(bare.dispatch("screen_lock", "main", json::object()).value, (json{{"locked", false}}));
}

TEST_F(ShellCommandsTest, PlacePulseRejectsImpossiblePlacesBeforeAnyEffect)
{
    ShellContext context{ws, *state, login, urls, {}, {}};
    int placed = 0;
    context.placePulse = [&](const std::string&, const pulse::Place&) { ++placed; };
    registerShellCommands(table, context);
    // A valid place; with copies it and replaces one field, so each case differs from it in one
    // thing only.
    const json good = json::parse(R"({"x": 10, "y": 10, "radius": 3, "scale": 1, "opacity": 1, "on": true})");
    const auto with = [&](const char* name, json value) {
        json args = good;
        args[name] = std::move(value);
        return args;
    };
    const struct {
        json args;
        std::optional<std::string> window;
        const char* error;
    } cases[] = {
        {with("x", 1e6), "main", "\"x\" and \"y\" of \"place_pulse\" must be finite and within the screen's reach."},
        {with("y", -1e300), "main", "\"x\" and \"y\" of \"place_pulse\" must be finite and within the screen's reach."},
        {with("radius", 0), "main", "\"radius\" of \"place_pulse\" must be above 0 and at most 100."},
        {with("radius", -3), "main", "\"radius\" of \"place_pulse\" must be above 0 and at most 100."},
        {with("scale", 0), "main", "\"scale\" of \"place_pulse\" must be above 0 and at most 10."},
        {with("scale", 11), "main", "\"scale\" of \"place_pulse\" must be above 0 and at most 10."},
        {with("opacity", 1.5), "main", "\"opacity\" of \"place_pulse\" must be from 0 to 1."},
        {with("on", 1), "main", "Argument \"on\" of \"place_pulse\" must be a boolean."},
        {with("x", nullptr), "main", "Argument \"x\" of \"place_pulse\" must be a number."},
        {good, std::nullopt, "\"place_pulse\" must be called from a window of the program."},
    };
    // Each case fails with its own text and before the hook runs.
    for (const auto& c : cases) {
        const CommandResult result = table.dispatch("place_pulse", c.window, c.args);
        EXPECT_FALSE(result.ok) << c.args.dump();
        EXPECT_EQ(result.error, c.error) << c.args.dump();
    }
    EXPECT_EQ(placed, 0);
    // The edges themselves are places.
    EXPECT_TRUE(table.dispatch("place_pulse", "main", with("opacity", 0)).ok);
    EXPECT_TRUE(table.dispatch("place_pulse", "main", with("scale", 10)).ok);
    EXPECT_EQ(placed, 2);
}
