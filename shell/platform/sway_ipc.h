#pragma once

#include "core/window_system.h"

#include <map>
#include <optional>
#include <string>

// The area sway leaves on each of its outputs, by output name, in its layout (logical) pixels,
// asked of sway now; nothing outside a sway session (no SWAYSOCK) or when sway does not answer.
std::optional<std::map<std::string, Rect>> swayWorkAreasNow();
