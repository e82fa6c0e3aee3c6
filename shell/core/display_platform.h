#pragma once

#include "core/engine_settings.h"

#include <optional>
#include <string>

// The Qt platform plugin the program asks for, or nothing to leave Qt's own choice. Placing
// windows and grabbing the hot key need X11: in a Wayland session, or wherever a Wayland
// display is named (a compositor started from a console leaves XDG_SESSION_TYPE at "tty"),
// the program runs through XWayland, unless the user chose a platform in QT_QPA_PLATFORM.
std::optional<std::string> displayPlatformChoice(const EnvironmentLookup& lookup);
