/*
 * Turns a window's physical outer place into the corner anchor and logical margins a layer-shell
 * surface needs: each axis picks its edge by comparing doubled centres, and only the margin of the
 * chosen edge is filled, through toLogical.
 */
#include "core/layer_anchor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Physical pixels to the output's logical ones, to the nearest.
int toLogical(std::int64_t physical, double scale)
{
    // A scale of zero or less counts as 1, so there is no division by zero; 300 physical pixels at
    // scale 1.5 give 200.
    const double logical = std::round(static_cast<double>(physical) / (scale > 0 ? scale : 1.0));
    return static_cast<int>(std::clamp(logical, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace

LayerAnchor anchorAt(Point outer, Size outerSize, const Rect& output, double scale)
{
    LayerAnchor anchor;
    // Twice the centres, to stay in whole pixels.
    anchor.left = 2 * std::int64_t{outer.x} + outerSize.width <= 2 * std::int64_t{output.x} + output.width;
    anchor.top = 2 * std::int64_t{outer.y} + outerSize.height <= 2 * std::int64_t{output.y} + output.height;
    // On an output from 0 to 1920, a window at x 1500 and 384 wide has a doubled centre of 3384,
    // past 1920, so it anchors right with 36 physical pixels, 24 logical at scale 1.5.
    if (anchor.left)
        anchor.marginLeft = toLogical(std::int64_t{outer.x} - output.x, scale);
    else
        anchor.marginRight = toLogical(std::int64_t{output.x} + output.width - outer.x - outerSize.width, scale);
    if (anchor.top)
        anchor.marginTop = toLogical(std::int64_t{outer.y} - output.y, scale);
    else
        anchor.marginBottom = toLogical(std::int64_t{output.y} + output.height - outer.y - outerSize.height, scale);
    return anchor;
}
