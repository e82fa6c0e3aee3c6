#include "platform/native_window.h"

// Qt's own geometry and calls are exact enough on these systems.
namespace native_window {

void followWindowManager(std::function<void(QWindow&, QPoint)>, std::function<void(QWindow&)>) {}
std::optional<QRect> frame(QWindow&) { return std::nullopt; }
bool moveTo(QWindow&, QPoint) { return false; }
std::optional<QRect> workArea(const QRect&) { return std::nullopt; }
std::optional<bool> startMoveUnderPointer(QWindow&) { return std::nullopt; }
std::optional<bool> isOnScreen(QWindow&) { return std::nullopt; }
void bringBack(QWindow&, bool) {}
void bringToCurrentDesktop(QWindow&) {}
void restateOwner(QWindow&) {}

}  // namespace native_window
