/*
 * Drives MoveSettler with a fake window system, a temporary prefs home and hand-advanced timers.
 * The tests check that each burst of moves settles once: the card snaps to the work-area edges, a
 * "snap" line is logged and the position is written into the prefs. FakeTimers stands in for
 * SettleTimers. The settler restarts a labelled timer on each move, and the test advances the
 * virtual clock to fire it. Tests then read back the prefs file and count "snap " log lines to see
 * how many settles ran and what they saved.
 */
#include "core/move_settler.h"
#include "fake_window_system.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using std::chrono::milliseconds;

// Per-label single-shot timers on a virtual clock.
class FakeTimers : public SettleTimers {
public:
    // Virtual time: each timer's due time is measured from it, and only advance moves it forward.
    milliseconds now{0};
    int restarts = 0;

    // Each call replaces any pending timer of the same label, so a later move pushes the deadline
    // back. A restart at 200 ms with a 350 ms delay is due at 550 ms, not 350.
    void restart(std::string_view label, milliseconds delay, std::function<void()> onTimeout) override
    {
        ++restarts;
        pending_[std::string(label)] = Pending{now + delay, std::move(onTimeout)};
    }

    // Advances the clock, firing due timers in order of their expiry.
    void advance(milliseconds by)
    {
        const milliseconds until = now + by;
        // One timer fires per pass and the map is rescanned each time, so a timer restarted from a
        // callback and due before until fires in the same advance.
        for (;;) {
            auto next = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                // On equal due times the first label in map order wins, because only a strictly
                // earlier due replaces next.
                if (it->second.due <= until && (next == pending_.end() || it->second.due < next->second.due))
                    next = it;
            }
            if (next == pending_.end())
                break;
            // The clock stands at the timer's own due time while it fires, so a restart from the
            // callback is scheduled from there.
            now = next->second.due;
            // The callback is moved out and its entry erased before it runs, so a restart of the
            // same label from inside it is kept, not erased.
            std::function<void()> fire = std::move(next->second.fire);
            pending_.erase(next);
            fire();
        }
        // With nothing left due, the clock ends at exactly now + by: advancing 200, 349 and then 1
        // ms lands on 550.
        now = until;
    }

    bool pending(std::string_view label) const { return pending_.contains(std::string(label)); }

private:
    struct Pending {
        milliseconds due;
        std::function<void()> fire;
    };
    std::map<std::string, Pending> pending_;
};

class MoveSettlerTest : public ::testing::Test {
protected:
    LogCapture log;
    QTemporaryDir home;
    FakeWindowSystem ws;
    std::unique_ptr<AppState> state = AppState::load(home.path());
    FakeTimers timers;
    // Members are built in declaration order. state loads from home's path, and settler holds ws,
    // *state and timers, so all of them must come before it.
    MoveSettler settler{ws, *state, timers};

    MoveSettlerTest()
    {
        ws.addScreen(FakeWindowSystem::screen("Built-in", 1, 0, 0, 1920, 1080));  // work 0,25 1920x1055
        ws.addWindow("main", {600, 300}, {384, 600});
        ws.addWindow("pocket", {200, 200}, {348, 185});
    }

    // Empty until a settle has written the prefs file.
    std::optional<std::string> file() const { return readFileBytes(state->path()); }
    // Each settle logs one line starting "snap ", even when nothing moves, so this counts settles.
    std::size_t settlements() const { return log.lines("snap ").size(); }
};

TEST_F(MoveSettlerTest, ABurstSettlesOnce350msAfterItsLastMove)
{
    settler.onMoved("main");
    timers.advance(milliseconds(200));
    ws.window("main").position = {1133, 38};
    // This move restarts the timer, so at 549 ms nothing has settled yet.
    settler.onMoved("main");
    timers.advance(milliseconds(349));
    EXPECT_EQ(settlements(), 0u);
    EXPECT_FALSE(file().has_value());

    timers.advance(milliseconds(1));
    EXPECT_EQ(timers.now, milliseconds(550));
    // The card top, 38 + 22 = 60, lies 35 below the work top of 25, out of snap reach, so the
    // position is kept and saved as it is.
    EXPECT_EQ(log.lines("snap "), std::vector<std::string>{"snap 1133,38 -> 1133,38 (work 0,25 1920x1055)"});
    EXPECT_EQ(file(), formatPrefs(Prefs{1133, 38, false, std::nullopt, std::nullopt}));

    // The timer is single-shot: five more seconds bring no second settle.
    timers.advance(milliseconds(5000));
    EXPECT_EQ(settlements(), 1u);
}

TEST_F(MoveSettlerTest, TwoWindowsSettleIndependently)
{
    settler.onMoved("main");
    timers.advance(milliseconds(100));
    settler.onMoved("pocket");
    timers.advance(milliseconds(250));  // t = 350: the widget window settles
    // Only the widget's keys are set at 350 ms; the pocket keys stay empty until the pocket's own
    // timer fires.
    EXPECT_EQ(state->prefs(), (Prefs{600, 300, false, std::nullopt, std::nullopt}));
    timers.advance(milliseconds(100));  // t = 450: the stopwatch window settles too
    EXPECT_EQ(state->prefs(), (Prefs{600, 300, false, 200, 200}));
    EXPECT_EQ(file(), formatPrefs(Prefs{600, 300, false, 200, 200}));
    EXPECT_EQ(settlements(), 2u);
}

TEST_F(MoveSettlerTest, MovesOfOneWindowDoNotDelayTheOther)
{
    settler.onMoved("pocket");
    for (int i = 0; i < 10; ++i) {  // a drag of the widget window, 100 ms apart
        settler.onMoved("main");
        timers.advance(milliseconds(100));
    }
    EXPECT_EQ(state->prefs().pocket_px, 200);  // settled at 350 ms
    EXPECT_FALSE(state->prefs().px.has_value());
    // The last of the ten main moves was at 900 ms, so it settles at 1250 ms, 250 ms after the
    // loop ends.
    timers.advance(milliseconds(250));
    EXPECT_EQ(state->prefs().px, 600);
    EXPECT_EQ(settlements(), 2u);
}

TEST_F(MoveSettlerTest, AWindowSharingTheCounterSupersedesAnEarlierMove)
{
    // Every label but "pocket" shares one counter: only the latest move of them settles.
    ws.addWindow("other", {800, 400});
    settler.onMoved("main");
    timers.advance(milliseconds(100));
    // This move restarts the timer the main's move started. The only settle, at 450 ms, is
    // therefore of "other", and the main's move is dropped.
    settler.onMoved("other");
    timers.advance(milliseconds(1000));
    EXPECT_EQ(log.lines("snap "), std::vector<std::string>{"snap 800,400 -> 800,400 (work 0,25 1920x1055)"});
}

class SettleSnap : public ::testing::TestWithParam<double> {};

TEST_P(SettleSnap, TenLogicalPixelsBelowTheTopJumpsToEightEighteenStays)
{
    const double s = GetParam();
    LogCapture log;
    QTemporaryDir home;
    const auto state = AppState::load(home.path());
    FakeWindowSystem ws;
    ws.addScreen(FakeWindowSystem::screen("Built-in", s, 0, 0, 1920, 1080));
    const Rect work = ws.screens[0].workArea;
    const int m = static_cast<int>(22 * s);
    // The card top, m below the window's, is 10 logical pixels under the work top. At scale 2,
    // with work y 50 and m 44, y = 50 + 20 - 44 = 26, and it snaps to 50 + 16 - 44 = 22.
    ws.addWindow("main", {500, work.y + static_cast<int>(10 * s) - m},
                 {static_cast<int>(384 * s), static_cast<int>(600 * s)});
    FakeTimers timers;
    MoveSettler settler(ws, *state, timers);

    settler.onMoved("main");
    timers.advance(kSettleDelay);
    const int snappedY = work.y + static_cast<int>(8 * s) - m;
    EXPECT_EQ(ws.window("main").position, (Point{500, snappedY}));
    EXPECT_EQ(state->prefs().py, snappedY);
    EXPECT_EQ(state->prefs().px, 500);
    ASSERT_EQ(log.lines("snap ").size(), 1u);
    EXPECT_EQ(log.lines("snap ")[0], "snap 500," + std::to_string(work.y + static_cast<int>(10 * s) - m) + " -> 500," +
                                         std::to_string(snappedY) + " (work " + std::to_string(work.x) + "," +
                                         std::to_string(work.y) + " " + std::to_string(work.width) + "x" +
                                         std::to_string(work.height) + ")");

    // The system reports the snap as a move: settled again, it stays where it is.
    ws.calls.clear();
    settler.onMoved("main");
    timers.advance(kSettleDelay);
    // Already at the 8-pixel gap, the second settle needs no move, so no call reaches the window
    // system.
    EXPECT_TRUE(ws.calls.empty());
    EXPECT_EQ(state->prefs().py, snappedY);

    // Released 18 logical pixels below the top: left where it is, and saved there.
    const int eighteen = work.y + static_cast<int>(18 * s) - m;
    ws.window("main").position = {500, eighteen};
    settler.onMoved("main");
    timers.advance(kSettleDelay);
    EXPECT_TRUE(ws.calls.empty());
    EXPECT_EQ(state->prefs().py, eighteen);
    EXPECT_EQ(readFileBytes(state->path()), formatPrefs(Prefs{500, eighteen, false, std::nullopt, std::nullopt}));
}

INSTANTIATE_TEST_SUITE_P(Scales, SettleSnap, ::testing::Values(1.0, 1.5, 2.0));

TEST_F(MoveSettlerTest, PocketSnapGoesToThePocketKeys)
{
    // The card's right edge, 1589 + 348 - 22 = 1915, is 5 from 1920, and its top, 28, is 3 below
    // 25. Both edges snap to an 8-pixel gap: x 1586, y 11.
    ws.window("pocket").position = {1920 - 348 + 22 - 5, 25 - 22 + 3};  // card 5 px from the right, 3 below the top
    settler.onMoved("pocket");
    timers.advance(kSettleDelay);
    const Point expected{1920 - 348 - 8 + 22, 25 + 8 - 22};
    EXPECT_EQ(ws.window("pocket").position, expected);
    // Only the last two Prefs fields, the pocket keys, are written.
    EXPECT_EQ(file(), formatPrefs(Prefs{std::nullopt, std::nullopt, false, expected.x, expected.y}));
}

TEST_F(MoveSettlerTest, NothingIsSavedWhenTheWindowCannotBeRead)
{
    const auto attempt = [&] {
        settler.onMoved("main");
        timers.advance(kSettleDelay);
    };
    // Four ways the window cannot be read: position, size, monitor and the window itself. Each is
    // undone before the next, so only one fails at a time.
    ws.failPosition = true;
    attempt();
    ws.failPosition = false;
    ws.failSize = true;
    attempt();
    ws.failSize = false;
    ws.window("main").monitor = -1;  // on no monitor
    attempt();
    ws.window("main").monitor.reset();
    ws.windows.erase("main");  // closed meanwhile
    attempt();
    EXPECT_FALSE(file().has_value());
    EXPECT_EQ(state->prefs(), Prefs{});
    EXPECT_EQ(settlements(), 0u);
    EXPECT_TRUE(ws.calls.empty());
}

TEST_F(MoveSettlerTest, AFailedSnapMoveStillSavesTheSettledPosition)
{
    // The card's left edge at -12 + 22 = 10 is within snap reach, so it snaps to 8 - 22 = -14.
    ws.window("main").position = {-12, 300};  // card 10 px from the left edge
    ws.failOperations = true;
    settler.onMoved("main");
    timers.advance(kSettleDelay);
    // The move is attempted and fails, yet the snapped value is the one saved.
    EXPECT_EQ(ws.calls, std::vector<std::string>{"move main -14,300"});
    EXPECT_EQ(state->prefs().px, -14);
}

TEST_F(MoveSettlerTest, UnusableLockSavesNothing)
{
    // A state update is made to throw; later settles still run, but no prefs file appears.
    EXPECT_ANY_THROW(state->update([](Prefs&) { throw 1; }));
    settler.onMoved("main");
    timers.advance(kSettleDelay);
    EXPECT_EQ(settlements(), 1u);  // the snap itself still happens
    EXPECT_FALSE(file().has_value());
}

}  // namespace

namespace {

// The start-up's place of a window whose page has not sized it yet: a card saved 300,500 on a
// screen without a panel lies 2 pixels from the bottom edge with the window's first height
// (600), and 140 away with its card's real one (the page fits it to 462).
TEST_F(MoveSettlerTest, AWindowNotSizedYetIsSettledWithItsRealSizeAfterItsFirstFit)
{
    // The last argument 0 gives a screen with no panel, so the work area is the whole 0,0
    // 1920x1080.
    ws.screens[0] = FakeWindowSystem::screen("Plain", 1, 0, 0, 1920, 1080, 0);
    ws.window("main").position = {300, 500};
    settler.awaitFirstFit("main");
    settler.onMoved("main");
    // While the window awaits its first fit, the move does not settle however long the clock runs.
    timers.advance(milliseconds(1000));
    EXPECT_EQ(settlements(), 0u);
    EXPECT_FALSE(file().has_value());

    ws.window("main").size = {384, 462};
    // The fit releases the waiting move, which settles 350 ms later with the real height. The card
    // bottom, 500 + 462 - 22 = 940, is 140 above the edge, so there is no snap.
    settler.onFitted("main");
    timers.advance(milliseconds(350));
    EXPECT_EQ(log.lines("snap "), std::vector<std::string>{"snap 300,500 -> 300,500 (work 0,0 1920x1080)"});
    EXPECT_EQ(state->prefs().py, 500);

    // From then on it settles as any window does; a later fit changes nothing.
    settler.onFitted("main");
    ws.window("main").position = {300, 640};
    settler.onMoved("main");
    timers.advance(milliseconds(350));
    // The card bottom, 640 + 462 - 22 = 1080, sits on the edge and snaps 8 above it: 1080 - 462 -
    // 8 + 22 = 632.
    EXPECT_EQ(state->prefs().py, 1080 - 462 - 8 + 22);
}

TEST_F(MoveSettlerTest, AFitWithoutAMoveBeforeItSavesNothing)
{
    settler.awaitFirstFit("pocket");
    // A fit with no pending move leaves nothing to settle.
    settler.onFitted("pocket");
    timers.advance(milliseconds(1000));
    EXPECT_EQ(settlements(), 0u);
    EXPECT_FALSE(file().has_value());
}

}  // namespace
