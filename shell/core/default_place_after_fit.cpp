/*
 * Puts a window at the default place again after its first fit, only while it still stands where
 * it was first put.
 */
#include "core/default_place_after_fit.h"

#include "core/placement.h"

DefaultPlaceAfterFit::DefaultPlaceAfterFit(WindowSystem& windows)
    : windows_(windows)
{
}

void DefaultPlaceAfterFit::placed(std::string_view label, Point place)
{
    placed_.insert_or_assign(std::string(label), place);
}

void DefaultPlaceAfterFit::onFitted(std::string_view label)
{
    const auto found = placed_.find(label);
    if (found == placed_.end())
        return;
    const Point place = found->second;
    // Erased before the check, so only the first fit after a placement can move the window.
    placed_.erase(found);
    if (windows_.outerPosition(label) == place)
        moveToDefaultPlace(windows_, label);
}
