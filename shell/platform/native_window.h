#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>

class QWindow;

// What the window system itself says and does about a top-level window, in its own (physical)
// pixels. Qt's cached geometry can be stale under a reparenting window manager and is rounded
// at a fractional scale; where a platform offers no better channel the answers are empty and
// callers keep Qt's geometry and calls. Every function wants a window that has a native handle.
namespace native_window {

// From now on, tells `reported` the outer top-left corner of a program's window each time the
// window manager has configured it (its frame moved, or the window itself where there is no
// frame), and `mapped` when the window manager has put one on screen. Qt is told too: a
// reparenting window manager that moves the frame need not say so to the window inside it.
void followWindowManager(std::function<void(QWindow&, QPoint)> reported, std::function<void(QWindow&)> mapped);

// The outer rectangle as the server has it now: only for a window the program has no record of.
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
// Puts a window that is on another workspace than the one shown on the one shown.
void bringToCurrentDesktop(QWindow& window);
// Tells the window manager again which window this one belongs to, so that it stays above it:
// a window manager reads it when it takes the window over, while its owner may not be managed yet.
void restateOwner(QWindow& window);

}  // namespace native_window
