/*
 * Always answers that sway's work areas are unknown, on every call.
 */
#include "platform/sway_ipc.h"

std::optional<std::map<std::string, Rect>> swayWorkAreasNow()
{
    return std::nullopt;
}
