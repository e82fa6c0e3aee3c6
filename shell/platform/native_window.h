#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

class QWindow;

// What the window system itself says and does about a top-level window, in its own (physical)
// pixels. Qt's cached geometry can be stale under a reparenting window manager and is rounded
// at a fractional scale; where a platform offers no better channel the answers are empty and
// callers keep Qt's geometry and calls. Every function wants a window that has a native handle.
namespace native_window {

// From now on, whenever the window manager has put one of the program's windows on screen,
// tells Qt where it really is: a reparenting window manager that places a window inside a
// frame still at 0,0 leaves Qt with that position, and need not say when the frame moves.
void followWindowManagerPlacement();

// Keeps a window that is about to be mapped on this pixel, or on the one a later moveTo asks
// for, until shortly after the window manager has mapped it. Qt's own requests carry its
// rounded idea of the position at a fractional scale, and a window manager that is still
// taking the window over can apply one of them after a move the program asked for later.
void keepPlaceWhileMapping(QWindow& window, QPoint physical);
// The place kept for a window being mapped; nothing once it is left to the user.
std::optional<QPoint> keptPlace(QWindow& window);

// The outer rectangle.
std::optional<QRect> frame(QWindow& window);
// Moves the outer top-left corner exactly there; false when the platform cannot.
bool moveTo(QWindow& window, QPoint physical);
// The work area of the screen with these physical bounds, as the desktop publishes it.
std::optional<QRect> workArea(const QRect& screenBounds);

// The system's interactive move from where the pointer is, only while its primary button is
// held: true when started, false when the button is already up, nothing when the platform
// leaves this to Qt.
std::optional<bool> startMoveUnderPointer(QWindow& window);

// Whether the window can be seen: shown, not minimised and not put away by the desktop (show
// desktop, another workspace); nothing when the platform leaves this to Qt.
std::optional<bool> isOnScreen(QWindow& window);
// Undoes a minimise or a "show desktop" for a window that Qt believes shown; `activate` also
// gives it the focus.
void bringBack(QWindow& window, bool activate);

}  // namespace native_window
