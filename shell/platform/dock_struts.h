#pragma once

#include "core/dock_struts.h"

#include <QRect>
#include <optional>

// The work area of the monitor with these physical bounds as the desktop's docks leave it, for
// desktops that publish no work area; nothing where the platform has no docks to ask.
std::optional<QRect> workAreaFromDocks(const QRect& screenBounds);
