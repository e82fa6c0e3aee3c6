/*
 * Shows, hides and places the widget window, with the stopwatch window following it through
 * WindowSystem. Most steps check exists first, so they do nothing for a window not yet made.
 * pocketDetached_ is asked anew on each showWidget. keepAbove writes the preference through
 * AppState and saves only when update answers true.
 */
#include "core/widget_operations.h"

#include "core/placement.h"

WidgetOperations::WidgetOperations(WindowSystem& windows, std::function<bool()> pocketDetached)
    : windows_(windows)
    , pocketDetached_(std::move(pocketDetached))
{
}

void showPocketWindow(WindowSystem& windows)
{
    windows.show(kPocketWindow, false);
}

void bringPocketAlong(WindowSystem& windows, bool detached)
{
    // A failed visibility query counts as hidden, so the stopwatch window is shown rather than
    // skipped.
    if (detached && windows.exists(kPocketWindow) && !windows.isVisible(kPocketWindow).value_or(false))
        showPocketWindow(windows);
}

void keepAbove(WindowSystem& windows, AppState& state, bool on)
{
    for (const std::string_view label : {kMainWindow, kPocketWindow})
        if (windows.exists(label))
            windows.setAlwaysOnTop(label, on);
    if (state.update([on](Prefs& prefs) { prefs.always_on_top = on; }))
        state.save();
}

void WidgetOperations::showWidget()
{
    if (!windows_.exists(kMainWindow))
        return;
    windows_.show(kMainWindow, true);
    // The widget is shown with focus first and the stopwatch window after it without focus, so the
    // focus stays on the widget.
    if (pocketDetached_() && windows_.exists(kPocketWindow))
        showPocketWindow(windows_);
}

void WidgetOperations::toggleWidget()
{
    if (!windows_.exists(kMainWindow))
        return;
    // A failed query counts as hidden, so the toggle then shows the widget.
    if (windows_.isVisible(kMainWindow).value_or(false))
        hideWidget();
    else
        showWidget();
}

void WidgetOperations::hideWidget()
{
    windows_.hide(kMainWindow);
    if (windows_.exists(kPocketWindow))
        windows_.hide(kPocketWindow);
}

void WidgetOperations::resetPositions()
{
    // The widget first: the stopwatch's default place is beside the widget's card.
    if (windows_.exists(kMainWindow))
        placeWindow(windows_, kMainWindow, std::nullopt, std::nullopt);
    if (windows_.exists(kPocketWindow))
        placePocketWindow(windows_, std::nullopt, std::nullopt);
    // Ending with showWidget also brings back a detached stopwatch window.
    if (windows_.exists(kMainWindow))
        showWidget();
}

void WidgetOperations::applyPocketEffect(const PocketWindowEffect& effect)
{
    if (windows_.exists(kPocketWindow)) {
        using Visibility = PocketWindowEffect::Visibility;
        if (effect.pocketWindow == Visibility::Show)
            showPocketWindow(windows_);
        else if (effect.pocketWindow == Visibility::Hide)
            windows_.hide(kPocketWindow);
    }
    // This does not depend on whether the stopwatch window exists.
    if (effect.showWidget)
        windows_.show(kMainWindow, false);
}
