#include "core/pulse_ring.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(PulseRing, GrowsAPixelAStepAndFadesThenRests)
{
    const std::optional<pulse::Ring> expected[pulse::kSteps] = {
        std::nullopt,  {{1, 0.46}}, {{2, 0.37}}, {{3, 0.28}}, {{4, 0.18}}, {{5, 0.09}}, std::nullopt, std::nullopt,
    };
    for (int step = 0; step < pulse::kSteps; ++step)
        EXPECT_EQ(pulse::ringAt(step), expected[step]) << "step " << step;
    EXPECT_EQ(pulse::ringAt(-1), std::nullopt);
    EXPECT_EQ(pulse::ringAt(pulse::kSteps), std::nullopt);

    // The overlay sizes itself for the widest ring: a wider one would be clipped.
    double widest = 0;
    for (int step = 0; step < pulse::kSteps; ++step)
        if (const auto ring = pulse::ringAt(step))
            widest = std::max(widest, ring->spread);
    EXPECT_EQ(widest, pulse::kWidestSpread);
}

TEST(PulseRing, WakesOnlyWhenTheRingChangesAndACycleStaysTwoPointFourSeconds)
{
    // Steps 6, 7 and 0 show no ring: from 5 the ring goes, and from any of them it comes back at 1.
    const struct {
        int from;
        pulse::Change change;
    } cases[] = {{0, {1, 300}}, {1, {2, 300}}, {4, {5, 300}}, {5, {6, 300}}, {6, {1, 900}}, {7, {1, 600}}};
    for (const auto& c : cases)
        EXPECT_EQ(pulse::nextChange(c.from), c.change) << "from " << c.from;

    int step = 1, waited = 0, wakes = 0;
    do {
        const pulse::Change change = pulse::nextChange(step);
        step = change.step;
        waited += change.waitMs;
        ++wakes;
    } while (step != 1);
    EXPECT_EQ(waited, 2400);
    EXPECT_EQ(wakes, 6);
}

}  // namespace
