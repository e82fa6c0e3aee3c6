/*
 * Follows no panel clicks here, so take never has a position.
 */
#include "platform/panel_click.h"

namespace panel_click {

void follow() {}
std::optional<QPoint> take() { return std::nullopt; }

}  // namespace panel_click
