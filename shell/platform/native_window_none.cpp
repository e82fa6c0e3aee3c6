#include "platform/native_window.h"

// Qt's own geometry and calls are exact enough on these systems.
namespace native_window {

void followWindowManagerPlacement() {}
void keepPlaceWhileMapping(QWindow&, QPoint) {}
std::optional<QPoint> keptPlace(QWindow&) { return std::nullopt; }
std::optional<QRect> frame(QWindow&) { return std::nullopt; }
bool moveTo(QWindow&, QPoint) { return false; }
std::optional<QRect> workArea(const QRect&) { return std::nullopt; }
std::optional<bool> startMoveUnderPointer(QWindow&) { return std::nullopt; }
std::optional<bool> isOnScreen(QWindow&) { return std::nullopt; }
void bringBack(QWindow&, bool) {}

}  // namespace native_window
