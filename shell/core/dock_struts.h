#pragma once

#include "core/window_system.h"

#include <cstdint>
#include <optional>
#include <vector>

// The edges that panels, bars and docks keep for themselves, as they declare them to the window
// manager, and the work area they leave on a monitor. Desktops that publish no work area of
// their own (tiling window managers) still honour these.
struct DockStrut {
    // Widths reserved at each edge of the whole X screen (the root window), not of a monitor.
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    // The stretch of each edge they cover, first and last pixel inclusive.
    int leftStartY = 0, leftEndY = 0;
    int rightStartY = 0, rightEndY = 0;
    int topStartX = 0, topEndX = 0;
    int bottomStartX = 0, bottomEndX = 0;
};

// From the values of _NET_WM_STRUT_PARTIAL (12) or, failing that, _NET_WM_STRUT (4, whole edges);
// nothing for any other count. `root` is the size of the whole X screen.
std::optional<DockStrut> dockStrutFrom(const std::vector<std::uint32_t>& partial, const std::vector<std::uint32_t>& whole,
                                       Size root);

// The monitor's bounds less every stretch a dock keeps that reaches into them, each cut from the
// edge that dock is on. Empty when the docks leave nothing.
Rect workAreaLeftBy(const Rect& monitor, Size root, const std::vector<DockStrut>& struts);
