#include "core/display_platform.h"

std::optional<std::string> displayPlatformChoice(const EnvironmentLookup& lookup,
                                                 const std::function<bool()>& offersLayerShell)
{
    if (lookup("QT_QPA_PLATFORM"))
        return std::nullopt;
    const std::optional<std::string> waylandDisplay = lookup("WAYLAND_DISPLAY");
    const bool displayNamed = waylandDisplay && !waylandDisplay->empty();
    if (displayNamed && offersLayerShell())
        return "wayland;xcb";
    if (lookup("XDG_SESSION_TYPE") == "wayland" || displayNamed)
        return "xcb";
    return std::nullopt;
}
