#pragma once

#include "core/engine_settings.h"

#include <functional>
#include <optional>
#include <string>

// The Qt platform plugin the program asks for, or nothing to leave Qt's own choice. Placing
// windows needs X11 or the layer shell: where a Wayland display is named and its compositor
// offers the layer shell (the wlroots desktops; not KDE Plasma, named in XDG_CURRENT_DESKTOP),
// Qt's Wayland platform, falling back to XWayland where Qt cannot load it; elsewhere in a Wayland session, or wherever a Wayland display is named (a compositor
// started from a console leaves XDG_SESSION_TYPE at "tty"), XWayland. A platform the user chose
// in QT_QPA_PLATFORM is left alone. `offersLayerShell` asks the named display's compositor, and
// is asked only where its answer decides.
std::optional<std::string> displayPlatformChoice(const EnvironmentLookup& lookup,
                                                 const std::function<bool()>& offersLayerShell);
