#include "core/beside_card_place.h"
#include "core/default_place_after_fit.h"
#include "core/placement.h"
#include "fake_window_system.h"
#include "test_files.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

int px(double scale, int logical) { return static_cast<int>(std::trunc(scale * logical)); }

// One 1920 × 1080 logical screen with a 25-pixel menu bar, at the given scale.
Monitor builtIn(double scale) { return FakeWindowSystem::screen("Built-in", scale, 0, 0, 1920, 1080); }

// --- scaled constants ---------------------------------------------------------------------

TEST(ScaledPixels, TruncatesTowardsZeroAndLimits)
{
    EXPECT_EQ(scaledPixels(1, 22), 22);
    EXPECT_EQ(scaledPixels(1.5, 22), 33);
    EXPECT_EQ(scaledPixels(1.25, 370), 462);  // 462.5
    EXPECT_EQ(scaledPixels(1.75, 14), 24);    // 24.5
    EXPECT_EQ(scaledPixels(-1.5, 3), -4);     // -4.5 towards zero, not -5
    EXPECT_EQ(scaledPixels(2, 1e10), kMax);
    EXPECT_EQ(scaledPixels(-2, 1e10), kMin);
    EXPECT_EQ(scaledPixels(INFINITY, 1), kMax);
    EXPECT_EQ(scaledPixels(NAN, 22), 0);
    EXPECT_EQ(scaledPixels(INFINITY, 0), 0);  // not a number
}

// --- placement rule -----------------------------------------------------------------------

class FirstStart : public ::testing::TestWithParam<double> {};

TEST_P(FirstStart, CardEightLogicalPixelsFromTheTopRightCorner)
{
    const double s = GetParam();
    FakeWindowSystem ws;
    ws.addScreen(FakeWindowSystem::screen("Left", s, px(s, -1920), 0, 1920, 1080));
    ws.addScreen(builtIn(s), /*isPrimary=*/true);
    ws.addWindow("main", {}, Size{px(s, 384), px(s, 600)});  // initial inner size 384 × 600

    placeWindow(ws, "main", std::nullopt, std::nullopt);

    const auto& window = ws.window("main");
    const Rect work = ws.screens[1].workArea;
    const int m = px(s, 22);
    EXPECT_EQ(work.x + work.width - (window.position.x + window.size.width - m), px(s, 8));
    EXPECT_EQ(window.position.y + m - work.y, px(s, 8));
    EXPECT_EQ(window.position, (Point{work.x + work.width - px(s, 370), work.y - px(s, 14)}));
}

INSTANTIATE_TEST_SUITE_P(Scales, FirstStart, ::testing::Values(1.0, 1.5, 2.0));

TEST(PlacementRule, LogsMonitorsPrefsAndDefaultPlace)
{
    LogCapture log;
    FakeWindowSystem ws;
    ws.addScreen(builtIn(2));
    ws.addScreen(Monitor{"", 1.5, Rect{3840, 0, 2880, 1620}, Rect{3840, 0, 2880, 1560}});
    ws.addWindow("pocket", {}, {696, 370});
    placeWindow(ws, "pocket", std::nullopt, std::nullopt);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "monitor Built-in sf=2 pos=0,0 size=3840x2160 work=0,50 3840x2110",
                               "monitor - sf=1.5 pos=3840,0 size=2880x1620 work=3840,0 2880x1560",
                               "prefs px=- py=-",
                               "default place 3172,22",  // 3840 - (696 - 44) - 16
                           }));
    EXPECT_EQ(ws.calls, std::vector<std::string>{"move pocket 3172,22"});
}

TEST(PlacementRule, RestoresAPositionOnASecondaryMonitorLeftOfTheMain)
{
    LogCapture log;
    FakeWindowSystem ws;
    ws.addScreen(builtIn(1), true);
    ws.addScreen(FakeWindowSystem::screen("Left", 2, -5120, -400, 2560, 1440));
    ws.addWindow("main");
    placeWindow(ws, "main", -4000, 500);
    EXPECT_EQ(ws.calls, std::vector<std::string>{"move main -4000,500"});
    EXPECT_EQ(log.lines("prefs"), std::vector<std::string>{"prefs px=-4000 py=500"});
    EXPECT_TRUE(log.lines("default place").empty());
}

TEST(PlacementRule, PositionOnARemovedMonitorGoesToTheDefaultPlace)
{
    FakeWindowSystem ws;
    ws.addScreen(builtIn(1));
    ws.addWindow("main");
    placeWindow(ws, "main", 2500, 300);  // was on a screen right of the main one
    EXPECT_EQ(ws.calls, std::vector<std::string>{"move main 1550,11"});
}

TEST(PlacementRule, BothCoordinatesAreNeeded)
{
    FakeWindowSystem ws;
    ws.addScreen(builtIn(1));
    ws.addWindow("main");
    placeWindow(ws, "main", std::nullopt, 40);
    placeWindow(ws, "main", 500, std::nullopt);
    EXPECT_EQ(ws.calls, (std::vector<std::string>{"move main 1550,11", "move main 1550,11"}));
}

TEST(PlacementRule, UnreadableMonitorListFallsBackToTheDefaultPlace)
{
    FakeWindowSystem ws;
    ws.addScreen(builtIn(1));
    ws.addWindow("main");
    ws.failMonitors = true;
    placeWindow(ws, "main", 500, 500);
    EXPECT_EQ(ws.calls, std::vector<std::string>{"move main 1550,11"});
}

TEST(PlacementRule, NoPrimaryMonitorLeavesTheWindowWhereItIs)
{
    LogCapture log;
    FakeWindowSystem ws;
    ws.addScreen(builtIn(1));
    ws.addWindow("main", {70, 80});
    ws.failPrimary = true;
    placeWindow(ws, "main", std::nullopt, std::nullopt);
    ws.primary.reset();
    ws.failPrimary = false;
    placeWindow(ws, "main", 5000, 5000);
    EXPECT_TRUE(ws.calls.empty());
    EXPECT_EQ(ws.window("main").position, (Point{70, 80}));
    EXPECT_TRUE(log.lines("default place").empty());
}

// Each edge of the acceptance test, just inside and just outside, at scales 1 and 2.
struct EdgeCase {
    const char* name;
    friend void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
    double scale;
    char edge;   // 'l', 't', 'r', 'b'
    int offset;  // physical distance of the card corner from the work-area edge (see below)
    bool accepted;
};

class SavedPositionEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(SavedPositionEdges, AcceptOrDefault)
{
    const EdgeCase& c = GetParam();
    FakeWindowSystem ws;
    ws.addScreen(builtIn(c.scale));
    ws.addWindow("main");
    const Rect work = ws.screens[0].workArea;
    const int m = px(c.scale, 22);
    int x = work.x + 300;
    int y = work.y + 300;
    switch (c.edge) {
    case 'l': x = work.x - c.offset - m; break;                // card corner offset px left of L
    case 't': y = work.y - c.offset - m; break;                // card corner offset px above T
    case 'r': x = work.x + work.width - c.offset - m; break;   // card corner offset px left of the right edge
    case 'b': y = work.y + work.height - c.offset - m; break;  // card corner offset px above the bottom
    }
    EXPECT_EQ(acceptsSavedPosition(ws.screens[0], x, y), c.accepted);
    placeWindow(ws, "main", x, y);
    const Point expected = c.accepted ? Point{x, y} : defaultPlace(ws.screens[0], ws.window("main").size.width);
    EXPECT_EQ(ws.window("main").position, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedPositionEdges,
    ::testing::Values(EdgeCase{"right60s1", 1, 'r', 60, false}, EdgeCase{"right80s1", 1, 'r', 80, false},
                      EdgeCase{"right81s1", 1, 'r', 81, true}, EdgeCase{"right60s2", 2, 'r', 60, false},
                      EdgeCase{"right80s2", 2, 'r', 80, false}, EdgeCase{"right81s2", 2, 'r', 81, true},
                      EdgeCase{"left79s1", 1, 'l', 79, true}, EdgeCase{"left80s1", 1, 'l', 80, false},
                      EdgeCase{"left79s2", 2, 'l', 79, true}, EdgeCase{"left80s2", 2, 'l', 80, false},
                      EdgeCase{"top19s1", 1, 't', 19, true}, EdgeCase{"top20s1", 1, 't', 20, false},
                      EdgeCase{"top19s2", 2, 't', 19, true}, EdgeCase{"top20s2", 2, 't', 20, false},
                      EdgeCase{"bottom61s1", 1, 'b', 61, true}, EdgeCase{"bottom60s1", 1, 'b', 60, false},
                      EdgeCase{"bottom61s2", 2, 'b', 61, true}, EdgeCase{"bottom60s2", 2, 'b', 60, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SavedPosition, ExtremeValuesDoNotOverflow)
{
    const Monitor monitor = builtIn(2);
    EXPECT_FALSE(acceptsSavedPosition(monitor, kMax, kMax));
    EXPECT_FALSE(acceptsSavedPosition(monitor, kMin, kMin));
    EXPECT_EQ(defaultPlace(Monitor{"", 1e12, Rect{kMax, kMin, kMax, 0}, Rect{kMax, kMin, kMax, 10}}, 0),
              (Point{kMax, kMin}));
    EXPECT_EQ(defaultPlace(builtIn(1), kMin), (Point{kMax, 11}));
}

// --- the stopwatch beside the widget ---------------------------------------------------

Rect cardOf(const Rect& outer, double s)
{
    const int m = px(s, 22);
    return {outer.x + m, outer.y + m, outer.width - 2 * m, outer.height - 2 * m};
}

bool overlap(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool inside(const Rect& inner, const Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

struct BesideCase {
    const char* name;
    double scale;
    Point widget;       // logical, like the sizes: scaled by the case's scale
    Size widgetSize;
    Size pocketSize;
    Point expected;     // physical
};

class BesideCard : public ::testing::TestWithParam<BesideCase> {};

TEST_P(BesideCard, NeitherCardCoversTheOtherAndTheStopwatchStaysInTheWorkArea)
{
    const BesideCase& c = GetParam();
    const double s = c.scale;
    const Monitor monitor = builtIn(s);
    const Rect widget{px(s, c.widget.x), px(s, c.widget.y), px(s, c.widgetSize.width), px(s, c.widgetSize.height)};
    const Size pocketSize{px(s, c.pocketSize.width), px(s, c.pocketSize.height)};

    const Point place = besideCard(widget, pocketSize, monitor);

    EXPECT_EQ(place, c.expected);
    const Rect pocketCard = cardOf(Rect{place.x, place.y, pocketSize.width, pocketSize.height}, s);
    EXPECT_FALSE(overlap(pocketCard, cardOf(widget, s)));
    EXPECT_TRUE(inside(pocketCard, monitor.workArea));
}

INSTANTIATE_TEST_SUITE_P(
    Places, BesideCard,
    ::testing::Values(
        // The widget at its default place, before and after its first fit: left of its card,
        // tops aligned, 8 apart (1550 + 22 - 8 - 326 = 1238).
        BesideCase{"DefaultPlaceBeforeFit", 1, {1550, 11}, {384, 600}, {348, 185}, {1238, 11}},
        BesideCase{"DefaultPlaceAfterFit", 1, {1550, 11}, {384, 462}, {348, 185}, {1238, 11}},
        BesideCase{"DefaultPlaceScaleTwo", 2, {1550, 11}, {384, 462}, {348, 185}, {2476, 22}},
        BesideCase{"DefaultPlaceScaleOneAndAHalf", 1.5, {1550, 11}, {384, 462}, {348, 185}, {1857, 16}},
        // No room on the left: right of the card (10 + 384 - 22 + 8 - 22).
        BesideCase{"AgainstTheLeftEdge", 1, {10, 300}, {384, 462}, {348, 185}, {358, 300}},
        // A card as wide as the screen: below it, right edges aligned (0 + 1920 - 348,
        // 11 + 500 - 22 + 8 - 22), or above it when it reaches down to the bottom.
        BesideCase{"WideCardBelow", 1, {0, 11}, {1920, 500}, {348, 185}, {1572, 475}},
        BesideCase{"WideCardAbove", 1, {0, 600}, {1920, 502}, {348, 185}, {1572, 451}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PocketPlacement, SavedPlaceElseBesideTheWidgetElseTheDefaultPlace)
{
    FakeWindowSystem ws;
    ws.addScreen(builtIn(1), /*isPrimary=*/true);
    ws.addWindow("main", {1550, 11}, {384, 462});
    ws.addWindow("pocket", {}, {348, 185});

    placePocketWindow(ws, 200, 300);
    EXPECT_EQ(ws.window("pocket").position, (Point{200, 300}));

    placePocketWindow(ws, std::nullopt, std::nullopt);
    EXPECT_EQ(ws.window("pocket").position, (Point{1238, 11}));

    // The widget moved by the user: beside it where it is now.
    ws.window("main").position = {600, 400};
    placePocketWindow(ws, 5000, 300);  // off every screen
    EXPECT_EQ(ws.window("pocket").position, (Point{288, 400}));  // 622 - 8 - 326

    // The widget cannot be read: the stopwatch's own card 8 from the right edge (1920 - 326 - 8).
    ws.failPosition = true;
    placePocketWindow(ws, std::nullopt, std::nullopt);
    EXPECT_EQ(ws.window("pocket").position, (Point{1586, 11}));
}

TEST(PocketPlacement, NoRoomOnAnySideStillKeepsTheCardInTheWorkArea)
{
    const Monitor monitor = builtIn(1);
    const Point place = besideCard(Rect{-10, 0, 1940, 1100}, Size{348, 185}, monitor);
    EXPECT_EQ(place, (Point{-22, 3}));  // as close as it gets to left of the card, tops aligned
}

TEST(PocketPlacement, LogsWhereItWent)
{
    LogCapture log;
    FakeWindowSystem ws;
    ws.addScreen(builtIn(1), /*isPrimary=*/true);
    ws.addWindow("main", {1550, 11}, {384, 462});
    ws.addWindow("pocket", {}, {348, 185});
    placePocketWindow(ws, std::nullopt, std::nullopt);
    const std::vector<std::string> lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"prefs px=- py=-", "beside card 1238,11"}));
}

// A narrow screen where the stopwatch fits neither left nor right of the widget's card, so it
// goes below it: how far below depends on the card's height, which only the page's fit tells.
class BesideCardAfterFits : public ::testing::Test {
protected:
    FakeWindowSystem ws;
    BesideCardPlace beside{ws};

    BesideCardAfterFits()
    {
        ws.addScreen(FakeWindowSystem::screen("Narrow", 1, 0, 0, 800, 1080, 0), /*isPrimary=*/true);
        ws.addWindow("main", {200, 300}, {384, 600});  // sizes before the pages' fits
        ws.addWindow("pocket", {}, {348, 185});
        const auto place = placePocketWindow(ws, std::nullopt, std::nullopt);
        EXPECT_EQ(place, (Point{236, 864}));  // 8 below a card 556 high
        beside.placed(*place);
    }
};

TEST_F(BesideCardAfterFits, PlacedAgainWithTheRealSizesAfterEachFirstFit)
{
    ws.window("main").size = {384, 462};
    beside.onFitted("main");
    EXPECT_EQ(ws.window("pocket").position, (Point{236, 726}));  // 8 below the 418-high card

    ws.window("pocket").size = {348, 230};
    beside.onFitted("pocket");
    EXPECT_EQ(ws.window("pocket").position, (Point{236, 726}));

    // Later fits (a panel opened) leave the stopwatch where it is.
    ws.calls.clear();
    ws.window("main").size = {384, 900};
    beside.onFitted("main");
    beside.onFitted("pocket");
    EXPECT_TRUE(ws.calls.empty());
}

TEST_F(BesideCardAfterFits, AStopwatchMovedBeforeTheFitsIsLeftAlone)
{
    ws.window("pocket").position = {40, 40};  // the user dragged it
    ws.calls.clear();
    ws.window("main").size = {384, 462};
    beside.onFitted("main");
    beside.onFitted("pocket");
    EXPECT_TRUE(ws.calls.empty());
    EXPECT_EQ(ws.window("pocket").position, (Point{40, 40}));
}

// A first start at a larger card size: the window's first fit makes it wider than the initial
// 384 logical pixels the default place was decided with.
struct AfterFitCase {
    const char* name;
    friend void PrintTo(const AfterFitCase& c, std::ostream* os) { *os << c.name; }
    double scale;
    int fittedWidth;                   // logical, the window after the first fit
    std::optional<Point> movedBefore;  // where the user put it before the fit
};

class DefaultPlaceAfterFirstFit : public ::testing::TestWithParam<AfterFitCase> {};

TEST_P(DefaultPlaceAfterFirstFit, TheCardEightFromTheRightEdgeWithItsRealWidth)
{
    const AfterFitCase& c = GetParam();
    const double s = c.scale;
    FakeWindowSystem ws;
    ws.addScreen(builtIn(s), /*isPrimary=*/true);
    ws.addWindow("main", {}, Size{px(s, 384), px(s, 600)});
    DefaultPlaceAfterFit after{ws};
    const auto corner = placeWindow(ws, "main", std::nullopt, std::nullopt);
    ASSERT_TRUE(corner);
    after.placed("main", *corner);
    if (c.movedBefore)
        ws.window("main").position = *c.movedBefore;

    ws.setInnerSize("main", c.fittedWidth, 462);
    after.onFitted("main");

    const Rect work = ws.screens[0].workArea;
    const auto& window = ws.window("main");
    if (c.movedBefore) {
        EXPECT_EQ(window.position, *c.movedBefore);
    } else {
        EXPECT_EQ(work.x + work.width - (window.position.x + window.size.width - px(s, 22)), px(s, 8));
        EXPECT_EQ(window.position.y, corner->y);
    }
    // Later fits (a panel opens, the size changes) leave it where it is.
    const Point settled = window.position;
    ws.setInnerSize("main", c.fittedWidth + 60, 800);
    after.onFitted("main");
    EXPECT_EQ(ws.window("main").position, settled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultPlaceAfterFirstFit,
    ::testing::Values(AfterFitCase{"LargeCard", 1, 432, std::nullopt},
                      AfterFitCase{"LargeCardScaleOneAndAHalf", 1.5, 432, std::nullopt},
                      AfterFitCase{"LargeCardScaleTwo", 2, 432, std::nullopt},
                      AfterFitCase{"SmallCard", 1, 340, std::nullopt},
                      AfterFitCase{"MovedByTheUserBeforeTheFit", 1, 432, Point{600, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultPlaceAfterFirstFit, ASavedPlaceIsNotTheDefaultPlace)
{
    FakeWindowSystem ws;
    ws.addScreen(builtIn(1), /*isPrimary=*/true);
    ws.addWindow("main", {}, Size{384, 600});
    EXPECT_EQ(placeWindow(ws, "main", 500, 500), std::nullopt);
    EXPECT_EQ(placeWindow(ws, "main", std::nullopt, std::nullopt), (Point{1550, 11}));
}

// --- edge snap ----------------------------------------------------------------------------

struct SnapCase {
    const char* name;
    friend void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }
    double scale;
    char edge;         // 'l', 't', 'r', 'b'
    int logicalGap;    // the card edge's distance inside the work-area edge, logical pixels
    bool snaps;
};

class EdgeSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P(EdgeSnap, CatchDistanceAndGap)
{
    const SnapCase& c = GetParam();
    const Monitor monitor = builtIn(c.scale);
    const Rect work = monitor.workArea;
    const int m = px(c.scale, 22);
    const Size size{px(c.scale, 384), px(c.scale, 600)};
    const int gap = px(c.scale, c.logicalGap);
    Point at{work.x + 500, work.y + 300};
    switch (c.edge) {
    case 'l': at.x = work.x + gap - m; break;
    case 't': at.y = work.y + gap - m; break;
    case 'r': at.x = work.x + work.width - gap - size.width + m; break;
    case 'b': at.y = work.y + work.height - gap - size.height + m; break;
    }
    const Point snapped = snapToEdges(at, size, monitor);
    if (!c.snaps) {
        EXPECT_EQ(snapped, at);
        return;
    }
    const int g = px(c.scale, 8);
    Point expected = at;
    switch (c.edge) {
    case 'l': expected.x = work.x + g - m; break;
    case 't': expected.y = work.y + g - m; break;
    case 'r': expected.x = work.x + work.width - g - size.width + m; break;
    case 'b': expected.y = work.y + work.height - g - size.height + m; break;
    }
    EXPECT_EQ(snapped, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeSnap,
    ::testing::Values(SnapCase{"top10s1", 1, 't', 10, true}, SnapCase{"top17s1", 1, 't', 17, true},
                      SnapCase{"top18s1", 1, 't', 18, false}, SnapCase{"top10s2", 2, 't', 10, true},
                      SnapCase{"top18s2", 2, 't', 18, false}, SnapCase{"top10s15", 1.5, 't', 10, true},
                      SnapCase{"top18s15", 1.5, 't', 18, false}, SnapCase{"aboveTops1", 1, 't', -10, true},
                      SnapCase{"left10s1", 1, 'l', 10, true}, SnapCase{"left18s2", 2, 'l', 18, false},
                      SnapCase{"outsideLeft17s2", 2, 'l', -17, true}, SnapCase{"right10s1", 1, 'r', 10, true},
                      SnapCase{"right10s2", 2, 'r', 10, true}, SnapCase{"right18s1", 1, 'r', 18, false},
                      SnapCase{"bottom10s1", 1, 'b', 10, true}, SnapCase{"bottom10s2", 2, 'b', 10, true},
                      SnapCase{"bottom18s2", 2, 'b', 18, false}, SnapCase{"middle", 1, '-', 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EdgeSnap, LeftAndTopWinOverRightAndBottom)
{
    for (const double s : {1.0, 2.0}) {
        // A work area about as large as the card: both opposite edges are within reach.
        const Monitor monitor{"Small", s, Rect{0, 0, px(s, 400), px(s, 400)}, Rect{0, 0, px(s, 400), px(s, 400)}};
        const Size size{px(s, 440), px(s, 440)};  // card 396 × 396
        const Point snapped = snapToEdges(Point{px(s, -20), px(s, -20)}, size, monitor);
        EXPECT_EQ(snapped, (Point{px(s, 8) - px(s, 22), px(s, 8) - px(s, 22)})) << "scale " << s;
    }
}

TEST(EdgeSnap, WorkAreaWithNegativeOrigin)
{
    const Monitor monitor{"Left", 1, Rect{-1920, -300, 1920, 1080}, Rect{-1920, -300, 1920, 1040}};
    EXPECT_EQ(snapToEdges(Point{-1925, 400}, Size{384, 600}, monitor), (Point{-1934, 400}));
}

// --- fit arithmetic -----------------------------------------------------------------------

class FitSize : public ::testing::TestWithParam<double> {};

TEST_P(FitSize, CardPlusMarginRoundedUp)
{
    const double s = GetParam();
    const FitPlan plan = planFit(300.2, 412, builtIn(s), Point{100, 200});
    EXPECT_EQ(plan, (FitPlan{345, 456, std::nullopt}));
}

INSTANTIATE_TEST_SUITE_P(Scales, FitSize, ::testing::Values(1.0, 1.5, 2.0));

TEST(PlanFit, HeightIsTruncatedToWholeDevicePixels)
{
    // 457 × 1.5 = 685.5 → 685 device pixels → 456.67 logical.
    const FitPlan plan = planFit(10, 413, builtIn(1.5), Point{0, 100});
    EXPECT_DOUBLE_EQ(plan.height, 685 / 1.5);
    EXPECT_EQ(plan.width, 54);
}

class FitTooTall : public ::testing::TestWithParam<double> {};

TEST_P(FitTooTall, CardAsTallAsTheWorkAreaAndMovedUp)
{
    const double s = GetParam();
    const Monitor monitor = builtIn(s);
    const Rect work = monitor.workArea;
    const int m = px(s, 22);
    const FitPlan plan = planFit(340, 3000, monitor, Point{700, work.y + px(s, 100)});
    EXPECT_DOUBLE_EQ(plan.height, (work.height + 2 * m) / s);
    EXPECT_EQ(plan.width, 384);
    ASSERT_TRUE(plan.moveTo.has_value());
    EXPECT_EQ(*plan.moveTo, (Point{700, work.y - m}));  // the card fills the work area

    // The card's top already at the work area's top: it stays.
    EXPECT_FALSE(planFit(340, 3000, monitor, Point{700, work.y - m}).moveTo.has_value());
}

INSTANTIATE_TEST_SUITE_P(Scales, FitTooTall, ::testing::Values(1.0, 1.5, 2.0));

// Where the card's bottom ends up against the work area's (2160 at scale 2): a card that would
// leave it goes up to where edge snapping leaves it, 8 logical pixels above the edge; one inside
// it stays, the transparent margin past the edge included.
struct BottomCase {
    const char* name;
    int y;
    std::optional<Point> moveTo;
};

class FitBottom : public ::testing::TestWithParam<BottomCase> {};

TEST_P(FitBottom, TheCardNotTheMarginStaysInTheWorkArea)
{
    const Monitor monitor = builtIn(2);  // work 0,50 3840x2110; card margin 44
    const FitPlan plan = planFit(340, 412, monitor, Point{-7, GetParam().y});
    EXPECT_EQ(plan.height, 456);  // 912 device pixels
    EXPECT_EQ(plan.moveTo, GetParam().moveTo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitBottom,
    ::testing::Values(BottomCase{"CardBelowTheBottom", 1500, Point{-7, 2160 - 912 + 44 - 16}},
                      BottomCase{"CardOnePixelPast", 2160 - 912 + 45, Point{-7, 2160 - 912 + 44 - 16}},
                      BottomCase{"CardOnTheBottom", 2160 - 912 + 44, std::nullopt},
                      BottomCase{"SnappedEightAboveTheBottom", 2160 - 912 + 44 - 16, std::nullopt},
                      // The window's bottom past the work area's, the card inside: it stays.
                      BottomCase{"MarginPastTheBottom", 2160 - 912 + 20, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlanFit, ACardDraggedLowIsMovedUpWhenItGrows)
{
    // One 1920 × 1080 screen without a menu bar: a card at 494 grows to 800 for its settings.
    const Monitor monitor = FakeWindowSystem::screen("Plain", 1, 0, 0, 1920, 1080, 0);
    EXPECT_EQ(planFit(340, 800, monitor, Point{700, 494}), (FitPlan{384, 844, Point{700, 1080 - 844 + 22 - 8}}));
}

class FitHuge : public ::testing::TestWithParam<double> {};

TEST_P(FitHuge, TheCardNoLargerThanTheWorkAreaInEitherDimension)
{
    const double s = GetParam();
    const Monitor monitor = builtIn(s);
    const Rect work = monitor.workArea;
    const int m = px(s, 22);
    const FitPlan plan = planFit(1e308, 1e308, monitor, Point{work.x + px(s, 900), work.y + px(s, 100)});
    EXPECT_DOUBLE_EQ(plan.width, (work.width + 2 * m) / s);
    EXPECT_DOUBLE_EQ(plan.height, (work.height + 2 * m) / s);
    EXPECT_EQ(plan.moveTo, (Point{work.x - m, work.y - m}));

    // Only the width too large: the card starts at the work area's left edge, its top stays.
    const FitPlan wide = planFit(1e308, 412, monitor, Point{work.x + px(s, 900), work.y + px(s, 100)});
    EXPECT_DOUBLE_EQ(wide.width, (work.width + 2 * m) / s);
    EXPECT_EQ(wide.height, 456);
    EXPECT_EQ(wide.moveTo, (Point{work.x - m, work.y + px(s, 100)}));
}

INSTANTIATE_TEST_SUITE_P(Scales, FitHuge, ::testing::Values(1.0, 1.5, 2.0));

TEST(PlanFit, AWidthThatFitsIsNeverMovedNorTruncated)
{
    // The default place hangs the transparent margin past the right edge; a fit keeps it there.
    const Monitor monitor = builtIn(1.5);
    const FitPlan plan = planFit(340.2, 412, monitor, Point{2880 - 555, 100});
    EXPECT_EQ(plan.width, 385);
    EXPECT_FALSE(plan.moveTo.has_value());
    // A card exactly as wide as the work area (2880 device pixels = 1920 logical): not limited.
    EXPECT_EQ(planFit(1920, 412, monitor, Point{500, 100}), (FitPlan{1964, 456, std::nullopt}));
}

TEST(PlanFit, WithoutMonitorOrPositionNoLimit)
{
    EXPECT_EQ(planFit(300.2, 3000, std::nullopt, Point{0, 500}), (FitPlan{345, 3044, std::nullopt}));
    EXPECT_EQ(planFit(300.2, 3000, builtIn(1), std::nullopt), (FitPlan{345, 3044, std::nullopt}));
    EXPECT_EQ(planFit(-0.5, 0, std::nullopt, std::nullopt), (FitPlan{44, 44, std::nullopt}));
}

}  // namespace
