#pragma once

class QWidget;

// Tells the window system where the card lies inside a window whose transparent margin holds
// only its shadow: window managers then place, snap and keep on screen the card rather than the
// margin, the pointer passes through the margin, and where nothing composites (the margin would
// be black) the window is cut to the card's rounded shape. Followed as the window changes size
// and as a compositing manager starts or stops.
namespace card_outline {

// `margin` and `radius` in logical pixels.
void follow(QWidget& window, int margin, int radius);
// The card's corner radius as its page now draws it (a size zooms it), in logical pixels.
void setRadius(QWidget& window, double radius);

}  // namespace card_outline
