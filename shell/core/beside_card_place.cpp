/*
 * Re-places the stopwatch window beside the card after each window's first fit, while it still
 * stands where last put.
 */
#include "core/beside_card_place.h"

#include "core/placement.h"

BesideCardPlace::BesideCardPlace(WindowSystem& windows)
    : windows_(windows)
{
}

void BesideCardPlace::placed(Point place)
{
    place_ = place;
}

void BesideCardPlace::onFitted(std::string_view label)
{
    const bool first = fitted_.emplace(label).second;
    if (!place_ || !first)
        return;
    // Standing elsewhere means it was moved, so it is left alone for good.
    if (windows_.outerPosition(kPocketWindow) != place_) {
        place_.reset();
        return;
    }
    place_ = placeBesideCard(windows_);
    if (fitted_.contains(kMainWindow) && fitted_.contains(kPocketWindow))
        place_.reset();
}
