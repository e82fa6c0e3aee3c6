#pragma once

#include <string>
#include <string_view>
#include <vector>

// The tray menu: its entries top to bottom (an empty identifier is a separator) and what each
// item does.
struct TrayEntry {
    std::string id;
    std::string text;
};

std::vector<TrayEntry> trayEntries();

class TrayActions {
public:
    virtual ~TrayActions() = default;
    virtual void toggleWidget() = 0;
    virtual void showWidget() = 0;
    virtual void openPanel(std::string_view panel) = 0;  // "ui:open" to the widget page
    virtual void addOrDockStopwatch() = 0;
    virtual void resetPositions() = 0;
    virtual void openSite(std::string_view path) = 0;
    virtual void quit() = 0;
};

// Runs the item with this identifier; unknown identifiers are ignored.
void runTrayItem(std::string_view id, TrayActions& actions);
