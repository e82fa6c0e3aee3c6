#include "core/dock_struts.h"

#include <gtest/gtest.h>

namespace {

constexpr Size kRoot{1920, 1080};
constexpr Rect kScreen{0, 0, 1920, 1080};

DockStrut partial(std::vector<std::uint32_t> values)
{
    return *dockStrutFrom(values, {}, kRoot);
}

TEST(DockStrutFrom, PrefersThePartialStrutAndReadsAWholeEdgeOtherwise)
{
    // i3bar along the top: 21 rows over the whole width.
    const auto bar = dockStrutFrom({0, 0, 21, 0, 0, 0, 0, 0, 0, 1919, 0, 0}, {0, 0, 99, 0}, kRoot);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->top, 21);
    EXPECT_EQ(bar->topEndX, 1919);
    const auto old = dockStrutFrom({}, {0, 0, 0, 28}, kRoot);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->bottom, 28);
    EXPECT_EQ(old->bottomStartX, 0);
    EXPECT_EQ(old->bottomEndX, 1919);
    EXPECT_FALSE(dockStrutFrom({1, 2, 3}, {1, 2}, kRoot));
    // A value past int's range is a huge claim, not a negative one.
    EXPECT_EQ(dockStrutFrom({}, {0, 0, 0xFFFFFFFFu, 0}, kRoot)->top, INT32_MAX);
}

TEST(WorkAreaLeftBy, CutsEachDockFromItsOwnEdge)
{
    struct Case {
        const char* what;
        std::vector<DockStrut> struts;
        Rect expected;
    };
    const Case cases[] = {
        {"no docks", {}, kScreen},
        {"a bar along the top", {partial({0, 0, 21, 0, 0, 0, 0, 0, 0, 1919, 0, 0})}, {0, 21, 1920, 1059}},
        {"a tray in the bottom-right corner only", {partial({0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 1760, 1919})}, {0, 0, 1920, 1052}},
        {"a bar at the top and a dock on the left",
         {partial({0, 0, 30, 0, 0, 0, 0, 0, 0, 1919, 0, 0}), partial({48, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
         {48, 30, 1872, 1050}},
        {"two bars at one edge: the deeper one counts",
         {partial({0, 0, 20, 0, 0, 0, 0, 0, 0, 999, 0, 0}), partial({0, 0, 40, 0, 0, 0, 0, 0, 1000, 1919, 0, 0})},
         {0, 40, 1920, 1040}},
        {"a right-hand panel", {*dockStrutFrom({}, {0, 64, 0, 0}, kRoot)}, {0, 0, 1856, 1080}},
        {"a dock that claims the whole screen", {*dockStrutFrom({}, {0, 0, 1080, 0}, kRoot)}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workAreaLeftBy(kScreen, kRoot, c.struts), c.expected) << c.what;
}

TEST(WorkAreaLeftBy, ADockCountsOnlyOnTheMonitorsItReachesInto)
{
    // Two monitors side by side on a 3840 × 1080 root, the right one 1920 × 900 at the top.
    constexpr Size root{3840, 1080};
    constexpr Rect left{0, 0, 1920, 1080};
    constexpr Rect right{1920, 0, 1920, 900};
    const DockStrut leftBar = *dockStrutFrom({0, 0, 30, 0, 0, 0, 0, 0, 0, 1919, 0, 0}, {}, root);
    const DockStrut rightTray = *dockStrutFrom({0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 1920, 3839}, {}, root);
    EXPECT_EQ(workAreaLeftBy(left, root, {leftBar, rightTray}), (Rect{0, 30, 1920, 1050}));
    // 200 rows above the root's bottom end at 880, inside the shorter monitor.
    EXPECT_EQ(workAreaLeftBy(right, root, {leftBar, rightTray}), (Rect{1920, 0, 1920, 880}));
    // A bottom strut that stays below the shorter monitor leaves it whole.
    const DockStrut lowTray = *dockStrutFrom({0, 0, 0, 150, 0, 0, 0, 0, 0, 0, 1920, 3839}, {}, root);
    EXPECT_EQ(workAreaLeftBy(right, root, {lowTray}), right);
}

}  // namespace
