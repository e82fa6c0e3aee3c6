#include "core/display_platform.h"

namespace {

// KDE Plasma's window manager places the program's XWayland windows as asked, and that is the
// path tried there; its layer shell serves Plasma's own panels.
bool onPlasma(const EnvironmentLookup& lookup)
{
    const std::string desktops = ":" + lookup("XDG_CURRENT_DESKTOP").value_or("") + ":";
    return desktops.find(":KDE:") != std::string::npos;
}

}  // namespace

std::optional<std::string> displayPlatformChoice(const EnvironmentLookup& lookup,
                                                 const std::function<bool()>& offersLayerShell)
{
    if (lookup("QT_QPA_PLATFORM"))
        return std::nullopt;
    const std::optional<std::string> waylandDisplay = lookup("WAYLAND_DISPLAY");
    const bool displayNamed = waylandDisplay && !waylandDisplay->empty();
    if (displayNamed && !onPlasma(lookup) && offersLayerShell())
        return "wayland;xcb";
    if (lookup("XDG_SESSION_TYPE") == "wayland" || displayNamed)
        return "xcb";
    return std::nullopt;
}
