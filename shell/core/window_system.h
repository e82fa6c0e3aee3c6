#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The little of the windowing system that the placement rules need. Positions and sizes are
// physical (device) pixels in the system's global screen coordinates, except where a name
// says "logical". The Qt adapter in shell/platform implements it; the tests use a scripted fake.

inline constexpr std::string_view kMainWindow = "main";      // the widget window
inline constexpr std::string_view kPocketWindow = "pocket";  // the stopwatch window

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

struct Monitor {
    std::string name;    // empty when the system gives none
    double scale = 1.0;  // device pixels per logical pixel
    Rect bounds;         // the whole screen
    Rect workArea;       // without menu bar, Dock, panels
};

// Every query answers nothing when it fails; every operation answers false when it fails.
// Callers ignore operation failures, so adapters need not report them carefully.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    virtual bool exists(std::string_view label) const = 0;
    // Whether the system tells where its windows are and puts them where asked. A Wayland
    // compositor keeps both to itself: there a window's place is the compositor's, and what
    // the system answers for it is no place at all.
    virtual bool knowsPlaces() const = 0;
    virtual std::optional<std::vector<Monitor>> monitors() const = 0;  // in the system's order
    virtual std::optional<Monitor> primaryMonitor() const = 0;         // nothing: query failed or none
    virtual std::optional<Monitor> monitorOf(std::string_view label) const = 0;  // nothing: on none
    virtual std::optional<Point> outerPosition(std::string_view label) const = 0;
    virtual std::optional<Size> outerSize(std::string_view label) const = 0;

    virtual bool move(std::string_view label, Point physical) = 0;  // outer top-left corner
    virtual bool setInnerSize(std::string_view label, double logicalWidth, double logicalHeight) = 0;
    // The stopwatch window belongs to the widget window: shown, the system keeps it above the
    // widget without being raised, which window managers take as a request for the focus.
    virtual bool show(std::string_view label, bool focus) = 0;
    virtual bool hide(std::string_view label) = 0;
    // Visible means on screen: a minimised window, or one the desktop put away, is not.
    virtual std::optional<bool> isVisible(std::string_view label) const = 0;
    virtual bool setAlwaysOnTop(std::string_view label, bool on) = 0;
    virtual bool startDrag(std::string_view label) = 0;  // the system's interactive move
};
