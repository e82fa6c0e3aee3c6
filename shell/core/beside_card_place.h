#pragma once

#include "core/window_system.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

// The stopwatch window put beside the widget's card before both pages have sized their
// windows stands where sizes of no card put it. It is put beside the card again after each
// window's first fit, with the sizes then, as long as it is still where it was put: a move of
// the user's, or a saved place, is left alone.
class BesideCardPlace {
public:
    explicit BesideCardPlace(WindowSystem& windows);

    // The stopwatch window was just put beside the card at `place`.
    void placed(Point place);
    // After a page's fit of its window.
    void onFitted(std::string_view label);

private:
    WindowSystem& windows_;
    std::optional<Point> place_;  // while it may be decided again
    std::set<std::string, std::less<>> fitted_;
};
