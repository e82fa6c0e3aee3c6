#pragma once

#include "core/window_system.h"

#include <map>
#include <string>
#include <string_view>

// A window put at the default place before its page has sized it stands where a card of the
// initial width puts it: a wider card (a larger size) would hang past the right edge. After
// the window's first fit it is put at the default place again with its real size, as long as
// it still stands where it was put: a move of the user's is left alone.
class DefaultPlaceAfterFit {
public:
    explicit DefaultPlaceAfterFit(WindowSystem& windows);

    // The window was just put at the default place `place`.
    void placed(std::string_view label, Point place);
    // After a page's fit of its window.
    void onFitted(std::string_view label);

private:
    WindowSystem& windows_;
    std::map<std::string, Point, std::less<>> placed_;  // until the window's first fit
};
