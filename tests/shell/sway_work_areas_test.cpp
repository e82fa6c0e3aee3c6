/*
 * Tests the reader that turns the window manager's GET_WORKSPACES reply into a map from output
 * name to the work area of that output's visible workspace. A sample reply from two outputs with a
 * top bar checks that each rect is copied as given. Further cases check that a visible workspace
 * wins over a hidden one on the same output, in either order. Malformed replies and entries must
 * yield no area, and one bad entry must not drop the good ones around it.
 */
#include "core/sway_work_areas.h"

#include <gtest/gtest.h>

namespace {

// sway 1.7's answer to GET_WORKSPACES with swaybar at the top of two outputs, the first at
// scale 2 (its bar 21 logical pixels high, the second's 23), trimmed of the empty fields.
constexpr const char* kTwoOutputsWithBar = R"([
  {"id": 4, "type": "workspace", "orientation": "horizontal", "percent": null, "urgent": false,
   "marks": [], "layout": "splith", "border": "none", "current_border_width": 0,
   "rect": {"x": 0, "y": 21, "width": 800, "height": 479},
   "deco_rect": {"x": 0, "y": 0, "width": 0, "height": 0},
   "window_rect": {"x": 0, "y": 0, "width": 0, "height": 0},
   "geometry": {"x": 0, "y": 0, "width": 0, "height": 0},
   "name": "1", "window": null, "nodes": [], "floating_nodes": [], "focus": [],
   "fullscreen_mode": 1, "sticky": false, "num": 1, "output": "HEADLESS-1",
   "representation": null, "focused": true, "visible": true},
  {"id": 6, "type": "workspace", "orientation": "horizontal", "percent": null, "urgent": false,
   "marks": [], "layout": "splith", "border": "none", "current_border_width": 0,
   "rect": {"x": 800, "y": 23, "width": 1600, "height": 977},
   "deco_rect": {"x": 0, "y": 0, "width": 0, "height": 0},
   "window_rect": {"x": 0, "y": 0, "width": 0, "height": 0},
   "geometry": {"x": 0, "y": 0, "width": 0, "height": 0},
   "name": "2", "window": null, "nodes": [], "floating_nodes": [], "focus": [],
   "fullscreen_mode": 1, "sticky": false, "num": 2, "output": "HEADLESS-2",
   "representation": null, "focused": false, "visible": true}
])";

using Areas = std::map<std::string, Rect>;

// Each map is compared whole, so an extra output or a hidden workspace's rect would fail the
// check.
TEST(SwayWorkAreas, TakesTheShownWorkspaceOfEachOutput)
{
    // The bar shows in each rect's y and shortened height: 21 + 479 = 500 on the first output and
    // 23 + 977 = 1000 on the second.
    EXPECT_EQ(swayWorkAreas(kTwoOutputsWithBar),
              (Areas{{"HEADLESS-1", {0, 21, 800, 479}}, {"HEADLESS-2", {800, 23, 1600, 977}}}));
    // A workspace hidden on an output keeps the area of when it was shown: the shown one counts,
    // whichever comes first.
    for (const char* order : {R"([{"output": "DP-1", "visible": false, "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}},
                                  {"output": "DP-1", "visible": true, "rect": {"x": 0, "y": 30, "width": 1920, "height": 1050}}])",
                              R"([{"output": "DP-1", "visible": true, "rect": {"x": 0, "y": 30, "width": 1920, "height": 1050}},
                                  {"output": "DP-1", "visible": false, "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}}])"})
        EXPECT_EQ(swayWorkAreas(order), (Areas{{"DP-1", {0, 30, 1920, 1050}}})) << order;
}

TEST(SwayWorkAreas, LeavesOutWhatIsNotAWorkspaceArea)
{
    // what names the row in the failure message; reply is the raw text handed to the reader.
    struct Case {
        const char* what;
        const char* reply;
    };
    // Each row breaks one rule: not JSON at all, an object instead of an array, a field missing or
    // of the wrong type, a non-integer coordinate, a zero width, or entries that are not objects.
    // Each must leave the map empty.
    const Case cases[] = {
        {"not JSON", "i3-ipc"},
        {"an error object", R"({"success": false, "error": "Unknown"})"},
        {"no output", R"([{"visible": true, "rect": {"x": 0, "y": 0, "width": 10, "height": 10}}])"},
        {"output not a name", R"([{"output": 1, "visible": true, "rect": {"x": 0, "y": 0, "width": 10, "height": 10}}])"},
        {"visible not a boolean", R"([{"output": "A", "visible": "yes", "rect": {"x": 0, "y": 0, "width": 10, "height": 10}}])"},
        {"rect missing a side", R"([{"output": "A", "visible": true, "rect": {"x": 0, "y": 0, "width": 10}}])"},
        {"rect in fractions", R"([{"output": "A", "visible": true, "rect": {"x": 0.5, "y": 0, "width": 10, "height": 10}}])"},
        {"an empty area", R"([{"output": "A", "visible": true, "rect": {"x": 0, "y": 0, "width": 0, "height": 10}}])"},
        {"not an object", R"([null, 3, "A"])"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(swayWorkAreas(c.reply).empty()) << c.what;
    // One bad entry leaves the good ones.
    EXPECT_EQ(swayWorkAreas(R"([null, {"output": "A", "visible": true, "rect": {"x": 0, "y": 20, "width": 10, "height": 10}}])"),
              (Areas{{"A", {0, 20, 10, 10}}}));
}

}  // namespace
