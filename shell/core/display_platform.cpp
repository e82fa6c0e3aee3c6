#include "core/display_platform.h"

std::optional<std::string> displayPlatformChoice(const EnvironmentLookup& lookup)
{
    if (lookup("QT_QPA_PLATFORM"))
        return std::nullopt;
    const std::optional<std::string> waylandDisplay = lookup("WAYLAND_DISPLAY");
    if (lookup("XDG_SESSION_TYPE") == "wayland" || (waylandDisplay && !waylandDisplay->empty()))
        return "xcb";
    return std::nullopt;
}
