#pragma once

#include "core/window_system.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A scripted window system: monitors with their bounds, work areas and scale factors, one of
// them primary, and windows by label. Switches make queries or operations fail; every
// operation (not the queries) is recorded in `calls` as text, e.g. "move main 1550,11".
// Shown windows are stacked like a window manager that keeps focus from being stolen: one
// shown with focus goes on top, one shown without focus goes just under the focused window;
// and like one that keeps a window above the window it belongs to: the stopwatch window stays
// above the widget window, when the widget window was shown before it (a window manager learns
// whom a window belongs to as it takes the window over).
class FakeWindowSystem : public WindowSystem {
public:
    struct Window {
        Point position;
        Size size{384, 600};  // outer, physical
        bool visible = false;
        bool onTop = false;
        // Which monitor the window is on: an index into `screens`, -1 for none; unset means the
        // monitor whose bounds hold the window's centre.
        std::optional<int> monitor;
        std::optional<std::pair<double, double>> lastInnerSize;  // logical, as last requested
    };

    std::vector<Monitor> screens;
    std::optional<int> primary;  // index into `screens`
    std::map<std::string, Window, std::less<>> windows;
    std::vector<std::string> calls;
    std::vector<std::string> stacking;  // shown windows, bottom first
    std::string focused;

    bool failMonitors = false;
    bool failPrimary = false;
    bool failMonitorOf = false;
    bool failPosition = false;
    bool failSize = false;
    bool failOperations = false;  // every operation answers false and changes nothing
    // A system that places windows itself (a Wayland compositor): it still answers a place,
    // the made-up one such a system gives (0,0 or the last one asked for).
    bool placesKnown = true;

    // A monitor with a 25 logical-pixel menu bar at the top (like the one this product was
    // drawn for), in physical pixels at `scale`.
    static Monitor screen(std::string name, double scale, int x, int y, int logicalWidth, int logicalHeight,
                          int logicalMenuBar = 25)
    {
        const int w = static_cast<int>(logicalWidth * scale);
        const int h = static_cast<int>(logicalHeight * scale);
        const int bar = static_cast<int>(logicalMenuBar * scale);
        return Monitor{std::move(name), scale, Rect{x, y, w, h}, Rect{x, y + bar, w, h - bar}};
    }

    int addScreen(Monitor monitor, bool isPrimary = false)
    {
        screens.push_back(std::move(monitor));
        const int index = static_cast<int>(screens.size()) - 1;
        if (isPrimary || !primary)
            primary = index;
        return index;
    }

    Window& addWindow(std::string label, Point position = {}, Size size = {384, 600})
    {
        Window& window = windows[std::move(label)];
        window.position = position;
        window.size = size;
        return window;
    }

    Window& window(std::string_view label) { return windows.find(label)->second; }

    // --- WindowSystem ---------------------------------------------------------------------

    bool exists(std::string_view label) const override { return windows.contains(label); }
    bool knowsPlaces() const override { return placesKnown; }

    std::optional<std::vector<Monitor>> monitors() const override
    {
        if (failMonitors)
            return std::nullopt;
        return screens;
    }

    std::optional<Monitor> primaryMonitor() const override
    {
        if (failPrimary || !primary || *primary < 0 || *primary >= static_cast<int>(screens.size()))
            return std::nullopt;
        return screens[*primary];
    }

    std::optional<Monitor> monitorOf(std::string_view label) const override
    {
        const int index = monitorIndexOf(label);
        if (failMonitorOf || index < 0)
            return std::nullopt;
        return screens[index];
    }

    std::optional<Point> outerPosition(std::string_view label) const override
    {
        const auto found = windows.find(label);
        if (failPosition || found == windows.end())
            return std::nullopt;
        return found->second.position;
    }

    std::optional<Size> outerSize(std::string_view label) const override
    {
        const auto found = windows.find(label);
        if (failSize || found == windows.end())
            return std::nullopt;
        return found->second.size;
    }

    bool move(std::string_view label, Point physical) override
    {
        record("move", label, std::to_string(physical.x) + "," + std::to_string(physical.y));
        Window* window = operable(label);
        if (!window)
            return false;
        window->position = physical;
        return true;
    }

    bool setInnerSize(std::string_view label, double logicalWidth, double logicalHeight) override
    {
        record("size", label, number(logicalWidth) + "x" + number(logicalHeight));
        Window* window = operable(label);
        if (!window)
            return false;
        const int index = monitorIndexOf(label);
        const double scale = index >= 0 ? screens[index].scale : 1.0;
        window->lastInnerSize = {logicalWidth, logicalHeight};
        window->size = Size{static_cast<int>(std::lround(logicalWidth * scale)),
                            static_cast<int>(std::lround(logicalHeight * scale))};
        return true;
    }

    bool show(std::string_view label, bool focus) override
    {
        record("show", label, focus ? "focus" : "nofocus");
        Window* window = operable(label);
        if (!window)
            return false;
        if (focus) {
            unstack(label);
            stacking.emplace_back(label);
            focused = std::string(label);
        } else if (!window->visible) {
            const auto under = std::find(stacking.begin(), stacking.end(), focused);
            stacking.emplace(under, label);
        }
        if (label == kPocketWindow && !window->visible)
            ownerKnown_ = isVisible(kMainWindow).value_or(false);
        window->visible = true;
        keepOwnedAbove();
        return true;
    }

    bool hide(std::string_view label) override
    {
        record("hide", label, "");
        Window* window = operable(label);
        if (!window)
            return false;
        window->visible = false;
        unstack(label);
        return true;
    }

    std::optional<bool> isVisible(std::string_view label) const override
    {
        const auto found = windows.find(label);
        if (found == windows.end())
            return std::nullopt;
        return found->second.visible;
    }

    bool setAlwaysOnTop(std::string_view label, bool on) override
    {
        record("ontop", label, on ? "true" : "false");
        Window* window = operable(label);
        if (!window)
            return false;
        window->onTop = on;
        return true;
    }

    bool startDrag(std::string_view label) override
    {
        record("drag", label, "");
        return operable(label) != nullptr;
    }

private:
    void unstack(std::string_view label) { std::erase(stacking, std::string(label)); }

    bool ownerKnown_ = false;

    void keepOwnedAbove()
    {
        const auto owner = std::find(stacking.begin(), stacking.end(), "main");
        const auto owned = std::find(stacking.begin(), stacking.end(), "pocket");
        if (!ownerKnown_ || owner == stacking.end() || owned == stacking.end() || owned > owner)
            return;
        unstack("pocket");
        stacking.emplace(std::find(stacking.begin(), stacking.end(), "main") + 1, "pocket");
    }

    static std::string number(double value)
    {
        std::string text = std::to_string(value);  // 345.000000
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    }

    void record(const char* operation, std::string_view label, const std::string& detail)
    {
        std::string line = std::string(operation) + " " + std::string(label);
        if (!detail.empty())
            line += " " + detail;
        calls.push_back(std::move(line));
    }

    Window* operable(std::string_view label)
    {
        const auto found = windows.find(label);
        if (failOperations || found == windows.end())
            return nullptr;
        return &found->second;
    }

    int monitorIndexOf(std::string_view label) const
    {
        const auto found = windows.find(label);
        if (found == windows.end())
            return -1;
        const Window& window = found->second;
        if (window.monitor)
            return *window.monitor;
        const long long cx = static_cast<long long>(window.position.x) + window.size.width / 2;
        const long long cy = static_cast<long long>(window.position.y) + window.size.height / 2;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const Rect& b = screens[i].bounds;
            if (cx >= b.x && cx < static_cast<long long>(b.x) + b.width && cy >= b.y &&
                cy < static_cast<long long>(b.y) + b.height)
                return static_cast<int>(i);
        }
        return -1;
    }
};
