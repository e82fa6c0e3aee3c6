#include "core/layer_anchor.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    Point outer;
    Size size;
    Rect output;
    double scale;
    LayerAnchor expected;
};

class LayerAnchorCase : public ::testing::TestWithParam<Case> {};

TEST_P(LayerAnchorCase, NearestCornerAndMarginsShowTheWindowAtItsPlace)
{
    const Case& c = GetParam();
    EXPECT_EQ(anchorAt(c.outer, c.size, c.output, c.scale), c.expected);
}

// {top, left, marginTop, marginRight, marginBottom, marginLeft}
INSTANTIATE_TEST_SUITE_P(
    Places, LayerAnchorCase,
    ::testing::Values(
        // The default place: the card 8 px in from the top-right corner, its margin past the top.
        Case{"DefaultPlaceTopRight", {1230, -14}, {384, 600}, {0, 0, 1600, 1000}, 1.0, {true, false, -14, -14, 0, 0}},
        Case{"TopLeft", {10, 20}, {384, 300}, {0, 0, 1600, 1000}, 1.0, {true, true, 20, 0, 0, 10}},
        Case{"BottomLeft", {10, 600}, {384, 300}, {0, 0, 1600, 1000}, 1.0, {false, true, 0, 0, 100, 10}},
        Case{"BottomRight", {1200, 650}, {348, 185}, {0, 0, 1600, 1000}, 1.0, {false, false, 0, 52, 165, 0}},
        // A centre exactly in the middle of the output: top and left.
        Case{"CentreTiesGoTopLeft", {600, 400}, {400, 200}, {0, 0, 1600, 1000}, 1.0, {true, true, 400, 0, 0, 600}},
        Case{"OnePixelPastTheMiddle", {601, 401}, {400, 200}, {0, 0, 1600, 1000}, 1.0, {false, false, 0, 599, 399, 0}},
        // A second output right of the first: margins from its own edges.
        Case{"SecondOutput", {1700, 50}, {384, 600}, {1600, 0, 1920, 1080}, 1.0, {true, true, 50, 0, 0, 100}},
        Case{"SecondOutputRight", {3100, 50}, {384, 600}, {1600, 0, 1920, 1080}, 1.0, {true, false, 50, 36, 0, 0}},
        // Physical pixels to the output's logical ones, to the nearest.
        Case{"ScaleOneAndAHalf", {15, 3}, {576, 900}, {0, 0, 2400, 1500}, 1.5, {true, true, 2, 0, 0, 10}},
        Case{"ScaleTwoBottomRight", {2600, 1301}, {768, 600}, {0, 0, 3840, 2160}, 2.0, {false, false, 0, 236, 130, 0}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
