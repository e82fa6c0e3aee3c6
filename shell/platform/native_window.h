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

// What the window manager says of a program's window, as it says it.
struct WindowManagerWord {
    // The outer top-left corner, each time the window manager has configured the window (its
    // frame moved, or the window itself where there is no frame). Qt is told too: a
    // reparenting window manager that moves the frame need not say so to the window inside it.
    std::function<void(QWindow&, QPoint)> reported;
    // The window manager has put the window on screen.
    std::function<void(QWindow&)> mapped;
    // The decorations around the window changed (its frame extents): the window stands where
    // the old ones put it, the outer rectangle elsewhere.
    std::function<void(QWindow&)> reframed;
    // Whether the window, on screen, is kept above others, each time its states change: the
    // program's request confirmed, or a change the user made through the window manager.
    std::function<void(QWindow&, bool)> keptAbove;
};

// From now on, tells `word` what the window manager says.
void followWindowManager(WindowManagerWord word);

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
// Asks the window manager for the focus on the window, as the user would: a program's own
// request is one that some (fluxbox) turn down while another window of it has the focus.
void activate(QWindow& window);
// Puts a window that is on another workspace than the one shown on the one shown.
void bringToCurrentDesktop(QWindow& window);
// Tells the window manager again which window this one belongs to, so that it stays above it:
// a window manager reads it when it takes the window over, while its owner may not be managed yet.
void restateOwner(QWindow& window);

}  // namespace native_window
