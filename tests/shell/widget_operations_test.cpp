/*
 * Tests WidgetOperations against a fake window system that records each call as a string and keeps
 * a stacking list. The callback given at construction reports whether the stopwatch is detached.
 * That answer decides whether the pocket window is shown, hidden and raised together with the main
 * widget. The fixture puts a 1920-wide screen to the left of a primary 1440x900 screen at scale 2,
 * with both windows starting on the left screen.
 */
#include "core/widget_operations.h"
#include "fake_window_system.h"

#include <gtest/gtest.h>

namespace {

using Visibility = PocketWindowEffect::Visibility;

class WidgetOperationsTest : public ::testing::Test {
protected:
    FakeWindowSystem ws;
    bool detached = false;
    // The lambda captures this, so a test can flip detached between calls and the next operation
    // sees the new value.
    WidgetOperations widget{ws, [this] { return detached; }};

    WidgetOperationsTest()
    {
        ws.addScreen(FakeWindowSystem::screen("Left", 1, -1920, 0, 1920, 1080));
        ws.addScreen(FakeWindowSystem::screen("Main", 2, 0, 0, 1440, 900), /*isPrimary=*/true);
        ws.addWindow("main", {-1000, 300}, {768, 1200});
        ws.addWindow("pocket", {-900, 200}, {696, 370});
    }
};

TEST_F(WidgetOperationsTest, ShowBringsADetachedStopwatchAlongWithoutFocus)
{
    widget.showWidget();
    EXPECT_EQ(ws.calls, (std::vector<std::string>{"show main focus"}));

    ws.calls.clear();
    detached = true;
    widget.showWidget();
    EXPECT_EQ(ws.calls, (std::vector<std::string>{"show main focus", "show pocket nofocus"}));
}

TEST_F(WidgetOperationsTest, BothShownTheStopwatchIsAboveTheWidget)
{
    detached = true;
    widget.showWidget();
    // The stacking list runs bottom to top, so pocket listed last lies above main.
    EXPECT_EQ(ws.stacking, (std::vector<std::string>{"main", "pocket"}));

    // Hidden and shown again by the hot key, and brought up while already shown.
    widget.toggleWidget();
    EXPECT_TRUE(ws.stacking.empty());
    widget.toggleWidget();
    EXPECT_EQ(ws.stacking, (std::vector<std::string>{"main", "pocket"}));
    widget.showWidget();
    EXPECT_EQ(ws.stacking, (std::vector<std::string>{"main", "pocket"}));
}

TEST_F(WidgetOperationsTest, DetachingWhileTheWidgetHasTheFocusPutsTheStopwatchAboveIt)
{
    widget.showWidget();
    widget.applyPocketEffect({Visibility::Show, false});
    EXPECT_EQ(ws.stacking, (std::vector<std::string>{"main", "pocket"}));
}

TEST_F(WidgetOperationsTest, ToggleDecidesByVisibility)
{
    detached = true;
    widget.toggleWidget();
    EXPECT_TRUE(ws.window("main").visible);
    EXPECT_TRUE(ws.window("pocket").visible);

    // Visible but covered still counts as visible: hidden, the stopwatch with it.
    ws.calls.clear();
    widget.toggleWidget();
    EXPECT_EQ(ws.calls, (std::vector<std::string>{"hide main", "hide pocket"}));
    EXPECT_FALSE(ws.window("pocket").visible);
}

TEST_F(WidgetOperationsTest, NothingHappensWithoutTheWidgetWindow)
{
    // With main gone from the fake, toggle and show make no call at all, not even for the pocket
    // window.
    ws.windows.erase("main");
    widget.toggleWidget();
    widget.showWidget();
    EXPECT_TRUE(ws.calls.empty());
}

TEST_F(WidgetOperationsTest, ResetPutsTheWidgetInTheCornerAndTheStopwatchBesideItsCard)
{
    detached = true;
    widget.resetPositions();
    // x = 0 + 2880 - 370*2, y = 50 - 14*2 on the primary screen at scale 2; the stopwatch's
    // card 16 left of the widget's card (2140 + 44 - 16 - (696 - 44)), tops aligned.
    EXPECT_EQ(ws.calls, (std::vector<std::string>{"move main 2140,22", "move pocket 1516,22", "show main focus",
                                                  "show pocket nofocus"}));
    EXPECT_EQ(ws.stacking, (std::vector<std::string>{"main", "pocket"}));
}

struct EffectCase {
    const char* name;
    PocketWindowEffect effect;
    std::vector<std::string> calls;
};

class PocketEffect : public WidgetOperationsTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(PocketEffect, MovesOnlyWhatTheRuleSays)
{
    widget.applyPocketEffect(GetParam().effect);
    EXPECT_EQ(ws.calls, GetParam().calls);
}

// Each row feeds one PocketWindowEffect, a visibility and a flag, and lists the exact calls
// expected. Keep touches no window, and dock hides the pocket and then shows main without focus.
INSTANTIATE_TEST_SUITE_P(
    Rules, PocketEffect,
    ::testing::Values(EffectCase{"detach", {Visibility::Show, false}, {"show pocket nofocus"}},
                      EffectCase{"dock", {Visibility::Hide, true}, {"hide pocket", "show main nofocus"}},
                      EffectCase{"lap", {Visibility::Keep, false}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
