/*
 * Runs PocketService end to end over a PocketStore that writes to a temporary directory and
 * WidgetOperations on a fake window system. The fixture records each broadcast by the mode it
 * names, then the window system's calls. The tests check which announcements and window changes an
 * action causes. They check that the broadcast, the command answer and the saved file carry the
 * same JSON, that refusals do nothing, and that a write failure leaves the service unavailable.
 */
#include "core/pocket_service.h"
#include "fake_window_system.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class PocketServiceTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    FakeWindowSystem ws;
    // The store's clock; tests move it forward between actions.
    std::uint64_t now = 1'000'000;
    // When set, the store's write function throws instead of writing the file.
    bool failWrites = false;
    PocketStore store{QDir(home.path()).filePath("stopwatch.json"), [this] { return now; },
                      [this](const QString& path, std::string_view bytes) -> std::optional<QString> {
                          if (failWrites)
                              throw std::runtime_error("disk vanished");
                          return replaceFileAtomically(path, bytes);
                      }};
    // Widget operations learn the current mode by asking the store.
    WidgetOperations widget{ws, [this] { return store.detached(); }};
    std::vector<std::string> events;  // broadcasts and window calls, in order
    std::string lastPayload;          // of the last broadcast
    // Records each broadcast by the mode parsed back from its JSON, or ? if it does not read, and
    // keeps the raw JSON for comparison.
    PocketService service{store, widget, [this](const Pocket&, const std::string& recordJson) {
                              const std::optional<Pocket> pocket = readPocketJson(recordJson);
                              events.push_back("pocket:state " + (pocket ? std::string(modeName(pocket->mode)) : "?"));
                              lastPayload = recordJson;
                          }};

    PocketServiceTest()
    {
        ws.addScreen(FakeWindowSystem::screen("Main", 1, 0, 0, 1920, 1080));
        ws.addWindow("main", {1550, 11});
        ws.addWindow("pocket", {1550, 11}, {348, 185});
    }

    // Clears both logs, runs the action, requires success, and returns the broadcasts followed by
    // the window calls.
    std::vector<std::string> run(const std::string& action, std::optional<std::string> value = std::nullopt)
    {
        events.clear();
        ws.calls.clear();
        const CommandResult result = service.act(action, value);
        EXPECT_TRUE(result.ok) << action << ": " << result.error;
        std::vector<std::string> all = events;
        all.insert(all.end(), ws.calls.begin(), ws.calls.end());
        return all;
    }
};

TEST_F(PocketServiceTest, AnnouncesEveryChangeThenAppliesTheWindowRule)
{
    EXPECT_EQ(run("add"), (std::vector<std::string>{"pocket:state docked", "hide pocket"}));
    EXPECT_EQ(run("mode", "detached"), (std::vector<std::string>{"pocket:state detached", "show pocket nofocus"}));
    EXPECT_TRUE(service.detached());
    // A theme change while detached leaves the windows alone.
    EXPECT_EQ(run("theme", "paper"), (std::vector<std::string>{"pocket:state detached"}));
    // Going back to docked hides the pocket window and also shows the main window without focus.
    EXPECT_EQ(run("mode", "docked"),
              (std::vector<std::string>{"pocket:state docked", "hide pocket", "show main nofocus"}));
    // Reading is neither announced nor acted upon.
    EXPECT_EQ(run("get"), (std::vector<std::string>{}));
}

TEST_F(PocketServiceTest, EventAnswerAndFileShareTheRecordsOneForm)
{
    const std::string added =
        R"({"base":0,"since":0,"running":false,"enabled":true,"mode":"docked","theme":"forest","laps":[]})";
    const CommandResult answer = service.act("add", std::nullopt);
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(resultJson(answer), added);
    EXPECT_EQ(lastPayload, added);
    EXPECT_EQ(readFileBytes(store.path()), added);

    // Toggle starts at now = 1'000'000, so a lap 1500 later stores total and split 1500, with
    // since 1000000.
    service.act("toggle", std::nullopt);
    now += 1500;
    const CommandResult lapped = service.act("lap", std::nullopt);
    const std::string expected = R"({"base":0,"since":1000000,"running":true,"enabled":true,"mode":"docked",)"
                                 R"("theme":"forest","laps":[{"total":1500,"split":1500}]})";
    EXPECT_EQ(resultJson(lapped), expected);
    EXPECT_EQ(lastPayload, expected);
    EXPECT_EQ(resultJson(service.act("get", std::nullopt)), expected) << "a read answers in the same form";
}

TEST_F(PocketServiceTest, RefusalsChangeNothingOnScreen)
{
    // Action names are case-sensitive, so Lap is refused before anything is broadcast or any
    // window moves.
    const CommandResult refused = service.act("Lap", std::nullopt);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(ws.calls.empty());
}

TEST_F(PocketServiceTest, AFailureInsideTheStoreMakesTheStopwatchUnavailable)
{
    run("add");
    failWrites = true;
    events.clear();
    const CommandResult broken = service.act("toggle", std::nullopt);
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.error, "Stopwatch state unavailable");
    failWrites = false;
    // After the failure even a read is refused, although writes work again, and detached() reports
    // false.
    EXPECT_EQ(service.act("get", std::nullopt).error, "Stopwatch state unavailable");
    EXPECT_FALSE(service.detached());
    EXPECT_TRUE(events.empty());
}

}  // namespace
