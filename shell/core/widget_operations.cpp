#include "core/widget_operations.h"

#include "core/placement.h"

WidgetOperations::WidgetOperations(WindowSystem& windows, std::function<bool()> pocketDetached)
    : windows_(windows)
    , pocketDetached_(std::move(pocketDetached))
{
}

void WidgetOperations::showWidget()
{
    if (!windows_.exists(kMainWindow))
        return;
    windows_.show(kMainWindow, true);
    if (pocketDetached_() && windows_.exists(kPocketWindow))
        windows_.show(kPocketWindow, false);
}

void WidgetOperations::toggleWidget()
{
    if (!windows_.exists(kMainWindow))
        return;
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
    if (windows_.exists(kPocketWindow))
        placeWindow(windows_, kPocketWindow, std::nullopt, std::nullopt);
    if (windows_.exists(kMainWindow)) {
        placeWindow(windows_, kMainWindow, std::nullopt, std::nullopt);
        showWidget();
    }
}

void WidgetOperations::applyPocketEffect(const PocketWindowEffect& effect)
{
    if (windows_.exists(kPocketWindow)) {
        using Visibility = PocketWindowEffect::Visibility;
        if (effect.pocketWindow == Visibility::Show)
            windows_.show(kPocketWindow, false);
        else if (effect.pocketWindow == Visibility::Hide)
            windows_.hide(kPocketWindow);
    }
    if (effect.showWidget)
        windows_.show(kMainWindow, false);
}
