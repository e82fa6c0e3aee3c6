#pragma once

#include "core/window_system.h"

// A layer-shell surface has no position: the compositor keeps it at margins from the edges of
// its output that it is anchored to. A window is anchored to the output's corner nearest its
// centre, so that it keeps its distance from that corner when the output's size changes.
struct LayerAnchor {
    bool top = true;    // else the bottom edge
    bool left = true;   // else the right edge
    // Logical pixels from the anchored edges (negative: past them); the others are 0.
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
    int marginLeft = 0;
    bool operator==(const LayerAnchor&) const = default;
};

// The anchor and margins that show a window with this outer place and size (physical pixels)
// there on an output with these bounds (physical) and scale. A centre exactly in the middle
// goes to the top and the left.
LayerAnchor anchorAt(Point outer, Size outerSize, const Rect& output, double scale);
