#pragma once

#include "core/window_system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Window placement arithmetic. All coordinates are physical pixels unless a
// name says "logical"; sums are computed in 64 bits and positions handed to the window system
// are limited to the signed 32-bit range.

// A scale factor times a constant: computed in floating point, truncated towards zero,
// limited to the signed 32-bit range; not-a-number gives 0.
std::int32_t scaledPixels(double scale, double constant);

// The card margin: 22 logical pixels around the card in both documents.
inline constexpr int kCardMargin = 22;

// Placement rule, step 2: is a saved outer position (x, y) usable on this monitor? The card's
// top-left corner (x + m, y + m, m = 22·s) must lie within the work area widened by 80 px on
// the left and 20 at the top and narrowed by 80 on the right and 60 at the bottom (unscaled).
bool acceptsSavedPosition(const Monitor& monitor, std::int64_t x, std::int64_t y);

// Placement rule, step 3, on the primary monitor: the card 8·s from the right edge of the work
// area, x = L + WA − (outerWidth − 22·s) − 8·s (at the initial width of 384·s, L + WA − 370·s),
// and y = T − 14·s.
Point defaultPlace(const Monitor& primary, int outerWidth);

// Where a stopwatch window with no place of its own goes: beside the widget's card, 8·s apart,
// so that neither covers the other, with the stopwatch's card inside the work area. Left of
// the card with the tops aligned comes first, since the card grows downwards as panels open;
// then right of it, then below and above it with the right edges aligned.
Point besideCard(const Rect& widgetOuter, Size pocketOuter, const Monitor& monitor);

// Move settling, step 5: snap the card to an edge of the monitor's work area when it lies
// within 18·s of it, leaving a gap of 8·s; the left and top edges win over right and bottom.
Point snapToEdges(Point outer, Size outerSize, const Monitor& monitor);

// `fit`, steps 1 and 2: the logical inner size to set and where to move the window first. The
// card (the window less its margin) is kept within the work area like edge snapping measures
// it: at most as large as the work area, moved to its left edge when the width was limited and
// up, to 8·s above the bottom as a snap leaves it, when the card's bottom would leave it. `monitor` and `position` are the window's monitor
// and outer position when both are known, else nothing (no limit).
struct FitPlan {
    double width = 0;   // logical
    double height = 0;  // logical
    std::optional<Point> moveTo;
    bool operator==(const FitPlan&) const = default;
};
FitPlan planFit(double cardWidth, double cardHeight, const std::optional<Monitor>& monitor,
                const std::optional<Point>& position);

// The placement rule for one window with its saved position; logs "monitor",
// "prefs" and, when it falls back, "default place". With no usable primary monitor the window
// is left where it is.
// Answers the default place when the window went there, and nothing for a saved place.
std::optional<Point> placeWindow(WindowSystem& windows, std::string_view label, std::optional<std::int32_t> savedX,
                                 std::optional<std::int32_t> savedY);

// The placement rule for the stopwatch window: its saved position when usable, else beside
// the widget's card, else (the widget cannot be read) the default place. Logs like
// placeWindow, and "beside card" when it goes there.
// Answers where it put the window when that is beside the card.
std::optional<Point> placePocketWindow(WindowSystem& windows, std::optional<std::int32_t> savedX,
                                       std::optional<std::int32_t> savedY);

// The window at the default place for the size it has now; logs "default place". Nothing (and
// no move) without a primary monitor.
std::optional<Point> moveToDefaultPlace(WindowSystem& windows, std::string_view label);

// The stopwatch window beside the widget's card, with both windows' places and sizes as they
// are now; nothing (and no move) when a window cannot be read.
std::optional<Point> placeBesideCard(WindowSystem& windows);

// The command `fit` for the calling window, with the "fit" log line.
void fitWindow(WindowSystem& windows, std::string_view label, double cardWidth, double cardHeight);

// Renderings for the diagnostic lines: "1133,38", "384x600", "0,25 1920x1055"; "-" when absent.
std::string formatPoint(const std::optional<Point>& point);
std::string formatSize(const std::optional<Size>& size);
std::string formatRect(const Rect& rect);
std::string formatCoordinate(const std::optional<std::int32_t>& value);
