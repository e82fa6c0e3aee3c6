/*
 * Tests the tray menu's fixed entry list and the dispatcher that maps an entry id to calls on a
 * TrayActions object. RecordingActions logs each call as a short string, so each case compares the
 * exact sequence of actions that one id triggers.
 */
#include "core/tray_menu.h"

#include <gtest/gtest.h>

namespace {

struct RecordingActions : TrayActions {
    std::vector<std::string> done;
    void toggleWidget() override { done.push_back("toggle"); }
    void showWidget() override { done.push_back("show"); }
    void openPanel(std::string_view panel) override { done.push_back("open " + std::string(panel)); }
    void addOrDockStopwatch() override { done.push_back("stopwatch add"); }
    void resetPositions() override { done.push_back("reset"); }
    void openSite(std::string_view path) override { done.push_back("site " + std::string(path)); }
    void quit() override { done.push_back("quit"); }
};

TEST(TrayMenu, EntriesInOrderWithTheirExactTexts)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const TrayEntry& entry : trayEntries())
        entries.emplace_back(entry.id, entry.text);
    // Entries with an empty id and empty text are separators. One follows the stopwatch entry and
    // one follows reset.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"toggle", "Show / hide widget"},
        {"add", "Add a city\xE2\x80\xA6"},
        {"settings", "Settings\xE2\x80\xA6"},
        {"stopwatch", "Add / dock stopwatch"},
        {"", ""},
        {"reset", "Reset position"},
        {"", ""},
        {"site", "Free meeting planner \xE2\x80\x94 harvella.com"},
        {"quit", "Quit Harvella World Clock"},
    };
    EXPECT_EQ(entries, expected);
}

TEST(TrayMenu, ItemsRunTheirActionsInOrder)
{
    // Add and settings show the widget before opening their panel, while stopwatch docks first and
    // shows after. An empty id or a differently cased one runs nothing.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"toggle", {"toggle"}},
        {"add", {"show", "open add"}},
        {"settings", {"show", "open settings"}},
        {"stopwatch", {"stopwatch add", "show"}},
        {"reset", {"reset"}},
        {"site", {"site /?ref=world-clock-tray"}},
        {"quit", {"quit"}},
        {"", {}},
        {"Quit", {}},
    };
    for (const auto& [id, expected] : cases) {
        RecordingActions actions;
        runTrayItem(id, actions);
        EXPECT_EQ(actions.done, expected) << "item \"" << id << "\"";
    }
}

}  // namespace
