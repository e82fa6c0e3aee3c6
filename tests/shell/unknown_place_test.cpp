// A window system that places windows itself and does not say where (a Wayland compositor):
// the program asks for no place and saves none, so window.json keeps the last place it knew.
#include "core/move_settler.h"
#include "core/placement.h"
#include "core/prefs.h"
#include "fake_window_system.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every settle timer fires at once.
class ImmediateTimers : public SettleTimers {
public:
    void restart(std::string_view, std::chrono::milliseconds, std::function<void()> onTimeout) override
    {
        onTimeout();
    }
};

class UnknownPlace : public ::testing::Test {
protected:
    LogCapture log;
    QTemporaryDir home;
    const Prefs saved{1133, 38, true, 200, 300};
    FakeWindowSystem ws;
    ImmediateTimers timers;

    UnknownPlace()
    {
        writeFileBytes(home.filePath("window.json"), formatPrefs(saved));
        ws.addScreen(FakeWindowSystem::screen("Built-in", 1, 0, 0, 1920, 1080));
        // What such a system answers for a window's place: the origin, which is also 18 px
        // from no edge, so a settle that trusted it would snap it and save it.
        ws.addWindow("main", {0, 0}, {384, 600});
        ws.addWindow("pocket", {0, 0}, {348, 185});
        ws.placesKnown = false;
        state = AppState::load(home.path());
    }

    std::unique_ptr<AppState> state;
    std::optional<std::string> file() const { return readFileBytes(state->path()); }
};

TEST_F(UnknownPlace, StartUpAsksForNoPlaceSavedOrDefault)
{
    EXPECT_EQ(placeWindow(ws, "main", saved.px, saved.py), std::nullopt);
    EXPECT_EQ(placeWindow(ws, "main", std::nullopt, std::nullopt), std::nullopt);  // first start, or Reset position
    EXPECT_EQ(placePocketWindow(ws, saved.pocket_px, saved.pocket_py), std::nullopt);
    EXPECT_EQ(placePocketWindow(ws, std::nullopt, std::nullopt), std::nullopt);  // not beside the card either
    EXPECT_EQ(placeBesideCard(ws), std::nullopt);
    EXPECT_TRUE(ws.calls.empty()) << ws.calls.front();
    EXPECT_EQ(log.lines("place of "),
              (std::vector<std::string>{"place of main left to the desktop", "place of main left to the desktop",
                                        "place of pocket left to the desktop",
                                        "place of pocket left to the desktop"}));
}

TEST_F(UnknownPlace, MovesAndSettlesSaveNothingAndTheLastKnownPlaceStays)
{
    MoveSettler settler(ws, *state, timers);
    for (const char* label : {"main", "pocket"}) {
        settler.onMoved(label);
        settler.settle(label);
    }
    // Some such systems answer the last place asked for instead: no better.
    ws.window("main").position = {1133, 38};
    settler.onMoved("main");

    EXPECT_TRUE(ws.calls.empty()) << ws.calls.front();  // no snap either
    EXPECT_TRUE(log.lines("snap ").empty());
    EXPECT_EQ(file(), formatPrefs(saved));
    EXPECT_EQ(state->prefs(), saved);

    // Always-on-top still saves, with the places as they were.
    state->update([](Prefs& prefs) { prefs.always_on_top = false; });
    state->save();
    EXPECT_EQ(file(), formatPrefs(Prefs{1133, 38, false, 200, 300}));
}

TEST_F(UnknownPlace, FitSizesTheWindowWithoutMovingItUnlikeWhereThePlaceIsKnown)
{
    // A card whose bottom would leave the work area where the window claims to be.
    ws.window("main").position = {0, 700};
    fitWindow(ws, "main", 340, 460);
    EXPECT_EQ(ws.calls, std::vector<std::string>{"size main 384x504"});

    ws.calls.clear();
    ws.placesKnown = true;
    fitWindow(ws, "main", 340, 460);
    ASSERT_EQ(ws.calls.size(), 2u);
    EXPECT_EQ(ws.calls.front().rfind("move main ", 0), 0u) << ws.calls.front();
}

}  // namespace
