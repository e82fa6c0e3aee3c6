#pragma once

#include "core/app_state.h"
#include "core/pocket_actions.h"
#include "core/window_system.h"

#include <functional>

// Shows the stopwatch window without focus; it goes above the widget, which it belongs to.
void showPocketWindow(WindowSystem& windows);
// After the widget window was shown: a detached stopwatch window that waited for it comes along.
void bringPocketAlong(WindowSystem& windows, bool detached);
// "Keep above" switched from either window: both windows follow, and the preference is saved.
void keepAbove(WindowSystem& windows, AppState& state, bool on);

// Bringing the widget up and putting it away, with the stopwatch window as its companion:
// the stopwatch window is on screen only while the stopwatch is detached and the widget is up.
class WidgetOperations {
public:
    WidgetOperations(WindowSystem& windows, std::function<bool()> pocketDetached);

    // Shows and focuses the widget, then a detached stopwatch window without focus.
    void showWidget();
    // Visibility, not focus, decides: a visible widget is hidden even when covered.
    void toggleWidget();
    // The widget and then the stopwatch window; the stopwatch record is left alone.
    void hideWidget();
    // The widget to the default place and the stopwatch window beside its card, then
    // showWidget. Writes nothing: the moves are settled and saved like any other.
    void resetPositions();
    // The stopwatch window after a successful stopwatch action.
    void applyPocketEffect(const PocketWindowEffect& effect);

private:
    WindowSystem& windows_;
    std::function<bool()> pocketDetached_;
};
