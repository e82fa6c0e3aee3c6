#include "platform/native_window.h"

#include <QWindow>

// Qt's own geometry and calls are exact enough on these systems.
namespace native_window {

void followWindowManager(WindowManagerWord) {}
std::optional<QRect> frame(QWindow&) { return std::nullopt; }
bool moveTo(QWindow&, QPoint) { return false; }
std::optional<QRect> workArea(const QRect&) { return std::nullopt; }
std::optional<bool> startMoveUnderPointer(QWindow&) { return std::nullopt; }
std::optional<bool> isOnScreen(QWindow&) { return std::nullopt; }
void bringBack(QWindow&, bool) {}
void activate(QWindow& window) { window.requestActivate(); }
void bringToCurrentDesktop(QWindow&) {}
void restateOwner(QWindow&) {}

}  // namespace native_window
