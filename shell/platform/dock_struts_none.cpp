/*
 * Platforms without docks to ask report no work area from them.
 */
#include "platform/dock_struts.h"

std::optional<QRect> workAreaFromDocks(const QRect&)
{
    return std::nullopt;
}
