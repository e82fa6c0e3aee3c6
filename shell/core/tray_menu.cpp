/*
 * Builds the tray menu's fixed entries and maps a chosen id to TrayActions calls. The ids here and
 * in runTrayItem must match string for string; separators' empty ids match no branch.
 */
#include "core/tray_menu.h"

#include "core/app_identity.h"

std::vector<TrayEntry> trayEntries()
{
    return {
        {"toggle", "Show / hide widget"},
        {"add", "Add a city\u2026"},
        {"settings", "Settings\u2026"},
        {"stopwatch", "Add / dock stopwatch"},
        {"", ""},
        {"reset", "Reset position"},
        {"", ""},
        {"site", "Free meeting planner \u2014 " + std::string(app::kSiteHost)},
        {"quit", "Quit " + std::string(app::kProductName)},
    };
}

void runTrayItem(std::string_view id, TrayActions& actions)
{
    if (id == "toggle") {
        actions.toggleWidget();
    } else if (id == "add" || id == "settings") {
        // Sent even when the widget could not be shown.
        actions.showWidget();
        // The id itself, "add" or "settings", is passed on as the panel's name.
        actions.openPanel(id);
    } else if (id == "stopwatch") {
        // The stopwatch is added or docked before the widget is shown.
        actions.addOrDockStopwatch();
        actions.showWidget();
    } else if (id == "reset") {
        actions.resetPositions();
    } else if (id == "site") {
        actions.openSite("/?ref=world-clock-tray");
    } else if (id == "quit") {
        actions.quit();
    }
}
