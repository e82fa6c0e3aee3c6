/*
 * Reads a dock's strut property values into a DockStrut and cuts every strut's reserved bands out
 * of a monitor's bounds. Struts are measured from the edges of the whole root screen, so each band
 * counts only where its stretch overlaps the monitor and reaches past the monitor's edge on that
 * side.
 */
#include "core/dock_struts.h"

#include <algorithm>
#include <limits>

namespace {

int clampToInt(std::uint32_t value)
{
    // Caps at INT_MAX so a huge value never turns negative in the cast.
    return static_cast<int>(std::min<std::uint32_t>(value, std::numeric_limits<int>::max()));
}

bool overlapping(int firstA, int lastA, int firstB, int lastB)
{
    return firstA <= lastB && firstB <= lastA;
}

}  // namespace

std::optional<DockStrut> dockStrutFrom(const std::vector<std::uint32_t>& partial, const std::vector<std::uint32_t>& whole,
                                       Size root)
{
    if (partial.size() == 12) {
        DockStrut s;
        // Same order as the twelve _NET_WM_STRUT_PARTIAL values.
        int* fields[] = {&s.left,        &s.right,       &s.top,        &s.bottom,     &s.leftStartY,   &s.leftEndY,
                         &s.rightStartY, &s.rightEndY,   &s.topStartX,  &s.topEndX,    &s.bottomStartX, &s.bottomEndX};
        for (std::size_t i = 0; i < partial.size(); ++i)
            *fields[i] = clampToInt(partial[i]);
        return s;
    }
    if (whole.size() == 4) {
        // A whole-edge strut covers its edge from pixel 0 to the root's last pixel.
        const int lastX = root.width - 1;
        const int lastY = root.height - 1;
        return DockStrut{clampToInt(whole[0]), clampToInt(whole[1]), clampToInt(whole[2]), clampToInt(whole[3]),
                         0, lastY, 0, lastY, 0, lastX, 0, lastX};
    }
    return std::nullopt;
}

Rect workAreaLeftBy(const Rect& monitor, Size root, const std::vector<DockStrut>& struts)
{
    // In 64 bits: a strut may claim more than the screen has.
    long long left = monitor.x;
    long long top = monitor.y;
    long long right = static_cast<long long>(monitor.x) + monitor.width;
    long long bottom = static_cast<long long>(monitor.y) + monitor.height;
    const int monitorLastX = monitor.x + monitor.width - 1;
    const int monitorLastY = monitor.y + monitor.height - 1;
    for (const DockStrut& s : struts) {
        // Each stretch is a band along an edge of the root; it counts on the monitors it reaches into.
        if (s.top > 0 && overlapping(s.topStartX, s.topEndX, monitor.x, monitorLastX) && s.top > monitor.y)
            top = std::max<long long>(top, s.top);
        // The bottom band starts at root.height - s.bottom: with a 2160-pixel root and a 40-pixel
        // strut the monitor's bottom becomes 2120 when that is higher.
        if (s.bottom > 0 && overlapping(s.bottomStartX, s.bottomEndX, monitor.x, monitorLastX) &&
            static_cast<long long>(root.height) - s.bottom < bottom)
            bottom = std::min<long long>(bottom, static_cast<long long>(root.height) - s.bottom);
        if (s.left > 0 && overlapping(s.leftStartY, s.leftEndY, monitor.y, monitorLastY) && s.left > monitor.x)
            left = std::max<long long>(left, s.left);
        if (s.right > 0 && overlapping(s.rightStartY, s.rightEndY, monitor.y, monitorLastY) &&
            static_cast<long long>(root.width) - s.right < right)
            right = std::min<long long>(right, static_cast<long long>(root.width) - s.right);
    }
    // Bands that meet or cross leave an empty Rect.
    if (right <= left || bottom <= top)
        return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
}
