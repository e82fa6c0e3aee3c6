#pragma once

#include "core/layer_anchor.h"

#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>

class QScreen;
class QWidget;

// The program's windows as layer surfaces of a compositor that offers the layer shell (the
// wlroots desktops: sway, Hyprland, river). There a window has no place of its own: the
// compositor keeps it at margins from edges of an output, above normal windows (layer "top")
// or below them (layer "bottom"), and moves it only when the program changes the margins.
// Popups (menus, a page's drop-down lists, tooltips) open as children of the layer surface
// they belong to.
class LayerShell {
public:
    virtual ~LayerShell() = default;

    // Before the window is first shown: each surface Qt makes for it (a new one after every
    // hide) becomes a layer surface with the anchor, size and layer last given.
    virtual void adopt(QWidget& window) = 0;
    // On `screen`'s output, the anchor counting from its edges. A window shown on another
    // output is shown again on that one.
    virtual void place(QWidget& window, const LayerAnchor& anchor, QScreen* screen) = 0;
    // The screen whose output the window is drawn on; nothing while it is hidden.
    virtual QScreen* shownOn(QWidget& window) = 0;
    virtual void resize(QWidget& window, QSize logical) = 0;
    virtual void setAbove(QWidget& window, bool above) = 0;

    // The user's move: while the primary button pressed on the window is held, `moveBy` gets
    // the pointer's way since the press (logical pixels) at each of its steps, and `ended` is
    // called when it is let go. False when the button is already up.
    virtual bool startMove(QWidget& window, std::function<void(QPoint logicalWay)> moveBy,
                           std::function<void()> ended) = 0;
    virtual bool moving(QWidget& window) = 0;
};

// Before the application object exists: whether the compositor of the Wayland display that
// WAYLAND_DISPLAY names offers the layer shell. False where it cannot be reached or does not
// answer within a moment, and in a build without the layer shell.
bool compositorOffersLayerShell();

// Before the application object exists, where Qt will run on its Wayland platform: Qt reads
// there, once, how to treat windows that may become layer surfaces.
void prepareForLayerShell();

// The layer shell where Qt runs on its Wayland platform and the compositor offers it; nothing
// elsewhere (X11, XWayland, other compositors, a build without it). Needs the application object.
std::unique_ptr<LayerShell> createLayerShell();
