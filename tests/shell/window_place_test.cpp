#include "core/window_place.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Report = WindowPlace::Report;
using namespace std::chrono_literals;

// One step of a window's life: the program's request, the window manager's report, a request's
// time running out, or the user taking the window; then what the record says.
struct Step {
    enum Kind { Request, Reported, Expire, Release } kind;
    Point point;
    int atMs = 0;
    Report expected = Report::Same;  // for Reported and Expire
    Point place;                     // the record afterwards
};

struct Story {
    const char* name;
    std::vector<Step> steps;
};

class WindowPlaceStory : public ::testing::TestWithParam<Story> {};

TEST_P(WindowPlaceStory, RecordFollowsRequestsAndTheWindowManagersWord)
{
    WindowPlace record;
    const auto start = WindowPlace::Clock::time_point{} + 1h;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        const auto now = start + std::chrono::milliseconds(step.atMs);
        SCOPED_TRACE("step " + std::to_string(++index));
        switch (step.kind) {
        case Step::Request: record.request(step.point, now); break;
        case Step::Reported: EXPECT_EQ(record.report(step.point, now), step.expected); break;
        case Step::Expire: EXPECT_EQ(record.expire(now), step.expected); break;
        case Step::Release: record.release(); break;
        }
        ASSERT_TRUE(record.place().has_value());
        EXPECT_EQ(*record.place(), step.place);
    }
}

// Positions: a card dragged low (x 700, y 494) and a fit that moves it up to 236; a stopwatch
// requested beside the card at 1238,11 while the window manager still reports 0,0.
INSTANTIATE_TEST_SUITE_P(
    Stories, WindowPlaceStory,
    ::testing::Values(
        Story{"FitAfterADragKeepsTheRequestAgainstTheOldPlace",
              {{Step::Reported, {700, 480}, 0, Report::Changed, {700, 480}},
               {Step::Reported, {700, 494}, 20, Report::Changed, {700, 494}},
               {Step::Request, {700, 236}, 500, Report::Same, {700, 236}},
               // The window manager has not applied it yet: its word is still the old place.
               {Step::Reported, {700, 494}, 510, Report::Stale, {700, 236}},
               {Step::Reported, {700, 236}, 530, Report::Changed, {700, 236}},
               {Step::Reported, {700, 236}, 540, Report::Same, {700, 236}}}},
        Story{"FirstPlaceOfANewWindowIsNotTheOriginReportedBeforeIt",
              {{Step::Request, {1238, 11}, 0, Report::Same, {1238, 11}},
               {Step::Reported, {0, 0}, 5, Report::Stale, {1238, 11}},
               // Mapped at the recorded place: the map is asked for like a move.
               {Step::Request, {1238, 11}, 300, Report::Same, {1238, 11}},
               {Step::Reported, {0, 0}, 310, Report::Stale, {1238, 11}},
               {Step::Reported, {1238, 11}, 320, Report::Changed, {1238, 11}}}},
        Story{"LaterRequestWinsOverAnEarlierOnesConfirmation",
              {{Step::Request, {100, 100}, 0, Report::Same, {100, 100}},
               {Step::Request, {200, 100}, 10, Report::Same, {200, 100}},
               {Step::Reported, {100, 100}, 20, Report::Stale, {200, 100}},
               {Step::Reported, {200, 100}, 30, Report::Changed, {200, 100}}}},
        Story{"DragMovesTheRecordAtOnceEvenWithARequestInFlight",
              {{Step::Request, {100, 100}, 0, Report::Same, {100, 100}},
               {Step::Release, {}, 10, Report::Same, {100, 100}},
               {Step::Reported, {150, 160}, 20, Report::Changed, {150, 160}},
               {Step::Reported, {180, 190}, 40, Report::Changed, {180, 190}}}},
        Story{"AWindowManagerThatConstrainsTheRequestHasTheLastWord",
              {{Step::Request, {-500, 100}, 0, Report::Same, {-500, 100}},
               {Step::Reported, {0, 100}, 30, Report::Stale, {-500, 100}},
               {Step::Expire, {}, 999, Report::Same, {-500, 100}},
               {Step::Expire, {}, 1000, Report::Changed, {0, 100}},
               {Step::Expire, {}, 1500, Report::Same, {0, 100}}}},
        Story{"AReportOfAnotherPlaceAfterTheTimeIsUpHoldsOnceTheReportsStop",
              {{Step::Request, {300, 300}, 0, Report::Same, {300, 300}},
               {Step::Reported, {300, 310}, 1200, Report::Stale, {300, 300}},
               {Step::Expire, {}, 1400, Report::Same, {300, 300}},
               {Step::Reported, {300, 320}, 1450, Report::Stale, {300, 300}},
               {Step::Expire, {}, 1750, Report::Changed, {300, 320}}}},
        // A busy window manager: the frame it made at the origin is reported on the way, well
        // after the time, and then the place asked for.
        Story{"ALateConfirmationAfterAStepOnTheWay",
              {{Step::Request, {800, 632}, 0, Report::Same, {800, 632}},
               {Step::Reported, {0, 0}, 1500, Report::Stale, {800, 632}},
               {Step::Expire, {}, 1600, Report::Same, {800, 632}},
               {Step::Reported, {800, 632}, 1700, Report::Changed, {800, 632}},
               {Step::Expire, {}, 2500, Report::Same, {800, 632}}}},
        Story{"ARequestThatDrewNoReportIsTakenAsApplied",
              {{Step::Reported, {50, 50}, 0, Report::Changed, {50, 50}},
               {Step::Request, {60, 50}, 10, Report::Same, {60, 50}},
               {Step::Expire, {}, 1010, Report::Changed, {60, 50}},
               // And a request for where it already is changes nothing.
               {Step::Request, {60, 50}, 2000, Report::Same, {60, 50}},
               {Step::Expire, {}, 3000, Report::Same, {60, 50}}}},
        // A late echo of an earlier request moves the window on after the confirmation: the
        // request is in flight again, and holds when the window manager comes back to it...
        Story{"ALateEchoAfterTheConfirmationIsNotTaken",
              {{Step::Request, {950, 286}, 0, Report::Same, {950, 286}},
               {Step::Reported, {950, 286}, 100, Report::Changed, {950, 286}},
               {Step::Reported, {950, 304}, 400, Report::Stale, {950, 286}},
               {Step::Reported, {950, 286}, 450, Report::Same, {950, 286}},
               {Step::Expire, {}, 1100, Report::Same, {950, 286}}}},
        // ...and gives way to a window manager that keeps the window elsewhere.
        Story{"AWindowManagerThatKeepsToTheLateMoveHasTheLastWord",
              {{Step::Request, {950, 286}, 0, Report::Same, {950, 286}},
               {Step::Reported, {950, 286}, 100, Report::Changed, {950, 286}},
               {Step::Reported, {950, 304}, 400, Report::Stale, {950, 286}},
               {Step::Expire, {}, 1000, Report::Changed, {950, 304}},
               {Step::Reported, {950, 304}, 1050, Report::Same, {950, 304}}}},
        // The user's drag right after a request is the user's.
        Story{"ADragSoonAfterAConfirmedRequestIsTaken",
              {{Step::Request, {950, 286}, 0, Report::Same, {950, 286}},
               {Step::Reported, {950, 286}, 100, Report::Changed, {950, 286}},
               {Step::Release, {}, 200, Report::Same, {950, 286}},
               {Step::Reported, {900, 300}, 250, Report::Changed, {900, 300}}}},
        Story{"AMoveOfTheWindowManagerWithNothingInFlightIsTaken",
              {{Step::Request, {10, 10}, 0, Report::Same, {10, 10}},
               {Step::Reported, {10, 10}, 10, Report::Changed, {10, 10}},
               {Step::Reported, {10, 40}, 5000, Report::Changed, {10, 40}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlace, EmptyUntilTheFirstRequestOrReport)
{
    WindowPlace record;
    EXPECT_FALSE(record.place().has_value());
    EXPECT_FALSE(record.inFlight());
    EXPECT_EQ(record.expire(WindowPlace::Clock::now()), Report::Same);
    EXPECT_FALSE(record.place().has_value());
    record.request({5, 6}, WindowPlace::Clock::now());
    EXPECT_TRUE(record.inFlight());
}

}  // namespace
