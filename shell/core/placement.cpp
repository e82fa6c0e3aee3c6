#include "core/placement.h"

#include "core/debug_log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

int clampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp(value, kIntMin, kIntMax));
}

// Placement rule: a grip of the card must stay reachable (physical pixels, not scaled).
constexpr std::int64_t kGripLeft = 80;
constexpr std::int64_t kGripTop = 20;
constexpr std::int64_t kGripRight = 80;
constexpr std::int64_t kGripBottom = 60;

// Default place: the card 8 logical pixels from the top and the right edge of the work area.
constexpr double kDefaultGap = 8;
constexpr double kDefaultAboveTop = 14;
// A window whose size cannot be read is taken at the widget's initial width.
constexpr double kInitialWidth = 384;

// Edge snap.
constexpr double kCatchDistance = 18;
constexpr double kSnapGap = 8;

// The stopwatch beside the widget: the gap between the two cards.
constexpr double kCardGap = 8;

// `fit`: the card margin on both sides.
constexpr double kFitMargin = 2 * kCardMargin;

std::string monitorName(const std::string& name)
{
    if (name.empty())
        return "-";
    std::string clean = name;
    std::replace_if(clean.begin(), clean.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return clean;
}

}  // namespace

std::int32_t scaledPixels(double scale, double constant)
{
    const double product = scale * constant;
    if (std::isnan(product))
        return 0;
    if (product >= static_cast<double>(kIntMax))
        return static_cast<std::int32_t>(kIntMax);
    if (product <= static_cast<double>(kIntMin))
        return static_cast<std::int32_t>(kIntMin);
    return static_cast<std::int32_t>(std::trunc(product));
}

bool acceptsSavedPosition(const Monitor& monitor, std::int64_t x, std::int64_t y)
{
    const Rect& work = monitor.workArea;
    const std::int64_t m = scaledPixels(monitor.scale, kCardMargin);
    const std::int64_t left = work.x;
    const std::int64_t top = work.y;
    return x + m + kGripLeft > left && y + m + kGripTop > top && x + m < left + work.width - kGripRight &&
           y + m < top + work.height - kGripBottom;
}

Point defaultPlace(const Monitor& primary, int outerWidth)
{
    const Rect& work = primary.workArea;
    const std::int64_t cardRight = std::int64_t{outerWidth} - scaledPixels(primary.scale, kCardMargin);
    const std::int64_t x =
        std::int64_t{work.x} + work.width - cardRight - scaledPixels(primary.scale, kDefaultGap);
    const std::int64_t y = std::int64_t{work.y} - scaledPixels(primary.scale, kDefaultAboveTop);
    return {clampToInt(x), clampToInt(y)};
}

Point snapToEdges(Point outer, Size outerSize, const Monitor& monitor)
{
    const double s = monitor.scale;
    const std::int64_t m = scaledPixels(s, kCardMargin);
    const std::int64_t t = scaledPixels(s, kCatchDistance);
    const std::int64_t g = scaledPixels(s, kSnapGap);
    const Rect& work = monitor.workArea;
    const std::int64_t left = work.x;
    const std::int64_t top = work.y;
    const std::int64_t right = left + work.width;
    const std::int64_t bottom = top + work.height;
    const std::int64_t x = outer.x;
    const std::int64_t y = outer.y;
    const std::int64_t w = outerSize.width;
    const std::int64_t h = outerSize.height;

    std::int64_t snappedX = x;
    if (std::llabs(x + m - left) < t)
        snappedX = left + g - m;
    else if (std::llabs(right - (x + w - m)) < t)
        snappedX = right - w - g + m;

    std::int64_t snappedY = y;
    if (std::llabs(y + m - top) < t)
        snappedY = top + g - m;
    else if (std::llabs(bottom - (y + h - m)) < t)
        snappedY = bottom - h - g + m;

    return {clampToInt(snappedX), clampToInt(snappedY)};
}

Point besideCard(const Rect& widgetOuter, Size pocketOuter, const Monitor& monitor)
{
    const std::int64_t m = scaledPixels(monitor.scale, kCardMargin);
    const std::int64_t g = scaledPixels(monitor.scale, kCardGap);
    const Rect& work = monitor.workArea;
    const std::int64_t left = work.x;
    const std::int64_t top = work.y;
    const std::int64_t right = left + work.width;
    const std::int64_t bottom = top + work.height;
    const std::int64_t w = pocketOuter.width;
    const std::int64_t h = pocketOuter.height;
    const std::int64_t x = widgetOuter.x;
    const std::int64_t y = widgetOuter.y;
    const std::int64_t cardLeft = x + m;
    const std::int64_t cardTop = y + m;
    const std::int64_t cardRight = x + widgetOuter.width - m;
    const std::int64_t cardBottom = y + widgetOuter.height - m;

    // Window corners that put the stopwatch's card 8·s from the widget's card: left and right
    // with the tops aligned, below and above with the right edges aligned.
    const std::pair<std::int64_t, std::int64_t> candidates[] = {
        {cardLeft - g - (w - m), y},
        {cardRight + g - m, y},
        {cardRight + m - w, cardBottom + g - m},
        {cardRight + m - w, cardTop - g - (h - m)},
    };
    for (const auto& [px, py] : candidates) {
        if (px + m >= left && py + m >= top && px + w - m <= right && py + h - m <= bottom)
            return {clampToInt(px), clampToInt(py)};
    }
    // No room on any side: the place nearest the first one that keeps the card in the work area.
    const auto [px, py] = candidates[0];
    return {clampToInt(std::max(left - m, std::min(px, right - w + m))),
            clampToInt(std::max(top - m, std::min(py, bottom - h + m)))};
}

FitPlan planFit(double cardWidth, double cardHeight, const std::optional<Monitor>& monitor,
                const std::optional<Point>& position)
{
    FitPlan plan;
    plan.width = std::ceil(cardWidth) + kFitMargin;
    plan.height = std::ceil(cardHeight) + kFitMargin;
    if (!monitor || !position)
        return plan;
    const double s = monitor->scale;
    if (!(s > 0) || !std::isfinite(s))
        return plan;  // a scale no real screen has: size without the limit rather than divide by 0

    // The card at most as large as the work area in each dimension, and kept inside it as edge
    // snapping measures it: the transparent margin may hang past the edge. A window larger than
    // the screen shows nothing and costs the compositor dearly. A card limited to the work
    // area's width starts at its left edge; one whose bottom would leave the work area goes up
    // to where edge snapping leaves a card at the bottom, so the move settles in one step. The
    // height is always whole device pixels; the width changes only when limited.
    const Rect& work = monitor->workArea;
    const std::int64_t m = scaledPixels(s, kCardMargin);
    const std::int64_t g = scaledPixels(s, kSnapGap);
    std::optional<int> limitedX;
    if (std::int64_t{std::max(work.width, 0)} + 2 * m < scaledPixels(s, plan.width)) {
        plan.width = static_cast<double>(std::max(work.width, 0) + 2 * m) / s;
        limitedX = clampToInt(work.x - m);
    }
    const std::int64_t top = work.y;
    const std::int64_t bottom = top + std::max(work.height, 0);
    const std::int64_t physicalHeight =
        std::min<std::int64_t>(scaledPixels(s, plan.height), std::max(work.height, 0) + 2 * m);
    plan.height = static_cast<double>(physicalHeight) / s;
    const bool cardLeaves = std::int64_t{position->y} + physicalHeight - m > bottom;
    if (limitedX || cardLeaves)
        plan.moveTo = Point{limitedX.value_or(position->x),
                            cardLeaves ? clampToInt(std::max(top - m, bottom - physicalHeight + m - g)) : position->y};
    return plan;
}

namespace {

// Placement rule, steps 1 and 2: logs the monitors and the saved place, and moves the window
// there when some monitor accepts it.
std::optional<Point> restoreSavedPlace(WindowSystem& windows, std::string_view label,
                                       std::optional<std::int32_t> savedX, std::optional<std::int32_t> savedY)
{
    const auto monitors = windows.monitors();
    if (monitors) {
        for (const Monitor& monitor : *monitors) {
            debug_log("monitor " + monitorName(monitor.name) + " sf=" + formatLogNumber(monitor.scale) +
                      " pos=" + formatPoint(Point{monitor.bounds.x, monitor.bounds.y}) +
                      " size=" + formatSize(Size{monitor.bounds.width, monitor.bounds.height}) +
                      " work=" + formatRect(monitor.workArea));
        }
    }
    debug_log("prefs px=" + formatCoordinate(savedX) + " py=" + formatCoordinate(savedY));

    if (savedX && savedY && monitors) {
        for (const Monitor& monitor : *monitors) {
            if (acceptsSavedPosition(monitor, *savedX, *savedY)) {
                windows.move(label, Point{*savedX, *savedY});
                return Point{*savedX, *savedY};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Point> moveToDefaultPlace(WindowSystem& windows, std::string_view label)
{
    const auto primary = windows.primaryMonitor();
    if (!primary)
        return std::nullopt;
    const auto size = windows.outerSize(label);
    const Point place =
        defaultPlace(*primary, size ? size->width : scaledPixels(primary->scale, kInitialWidth));
    windows.move(label, place);
    debug_log("default place " + std::to_string(place.x) + "," + std::to_string(place.y));
    return place;
}

namespace {

// False, after logging so, where the system places windows itself: a request would be
// ignored, and a place the program read back would be none.
bool systemKnowsPlaces(WindowSystem& windows, std::string_view label)
{
    if (windows.knowsPlaces())
        return true;
    debug_log("place of " + std::string(label) + " left to the desktop");
    return false;
}

}  // namespace

std::optional<Point> placeWindow(WindowSystem& windows, std::string_view label, std::optional<std::int32_t> savedX,
                                 std::optional<std::int32_t> savedY)
{
    if (!systemKnowsPlaces(windows, label))
        return std::nullopt;
    if (restoreSavedPlace(windows, label, savedX, savedY))
        return std::nullopt;
    return moveToDefaultPlace(windows, label);
}

std::optional<Point> placeBesideCard(WindowSystem& windows)
{
    if (!windows.knowsPlaces())
        return std::nullopt;
    const auto widget = windows.outerPosition(kMainWindow);
    const auto widgetSize = windows.outerSize(kMainWindow);
    const auto monitor = windows.monitorOf(kMainWindow);
    const auto size = windows.outerSize(kPocketWindow);
    if (!widget || !widgetSize || !monitor || !size)
        return std::nullopt;
    const Point place = besideCard(Rect{widget->x, widget->y, widgetSize->width, widgetSize->height}, *size, *monitor);
    windows.move(kPocketWindow, place);
    debug_log("beside card " + std::to_string(place.x) + "," + std::to_string(place.y));
    return place;
}

std::optional<Point> placePocketWindow(WindowSystem& windows, std::optional<std::int32_t> savedX,
                                       std::optional<std::int32_t> savedY)
{
    if (!systemKnowsPlaces(windows, kPocketWindow))
        return std::nullopt;
    if (restoreSavedPlace(windows, kPocketWindow, savedX, savedY))
        return std::nullopt;
    if (const auto place = placeBesideCard(windows))
        return place;
    moveToDefaultPlace(windows, kPocketWindow);
    return std::nullopt;
}

void fitWindow(WindowSystem& windows, std::string_view label, double cardWidth, double cardHeight)
{
    std::optional<Monitor> monitor = windows.monitorOf(label);
    const bool knowsPlaces = windows.knowsPlaces();  // a round trip to the window manager on X11
    std::optional<Point> position = monitor && knowsPlaces ? windows.outerPosition(label) : std::nullopt;
    const FitPlan plan = planFit(cardWidth, cardHeight, monitor, position);
    if (plan.moveTo)
        windows.move(label, *plan.moveTo);
    windows.setInnerSize(label, plan.width, plan.height);
    debug_log("fit " + formatLogNumber(cardWidth) + "x" + formatLogNumber(cardHeight) + " -> " +
              formatLogNumber(plan.width) + "x" + formatLogNumber(plan.height) + "; outer " +
              formatPoint(knowsPlaces ? windows.outerPosition(label) : std::nullopt) + " " +
              formatSize(windows.outerSize(label)));
}

std::string formatPoint(const std::optional<Point>& point)
{
    return point ? std::to_string(point->x) + "," + std::to_string(point->y) : "-";
}

std::string formatSize(const std::optional<Size>& size)
{
    return size ? std::to_string(size->width) + "x" + std::to_string(size->height) : "-";
}

std::string formatRect(const Rect& rect)
{
    return formatPoint(Point{rect.x, rect.y}) + " " + formatSize(Size{rect.width, rect.height});
}

std::string formatCoordinate(const std::optional<std::int32_t>& value)
{
    return value ? std::to_string(*value) : "-";
}
