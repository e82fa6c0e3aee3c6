/*
 * Table test of displayPlatformChoice, which reads variables through a lookup callback and may
 * call a second callback to learn whether the compositor offers layer shell. The rows pin down the
 * rules. Any QT_QPA_PLATFORM value, even an empty one, yields no choice. KDE as a whole entry of
 * XDG_CURRENT_DESKTOP's colon list yields xcb without asking. A Wayland session with no non-empty
 * WAYLAND_DISPLAY yields xcb. A named display otherwise leads to asking, with the answer picking
 * "wayland;xcb" or "xcb".
 */
#include "core/display_platform.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// One row: the variables present, the canned answer of the layer-shell callback, the expected
// result (nullopt for no choice), and whether that callback must be called.
struct PlatformCase {
    const char* name;
    std::map<std::string, std::string> environment;
    bool offersLayerShell;  // the compositor's answer, were it asked
    std::optional<std::string> chosen;
    bool asked;  // whether the compositor is asked at all
};

TEST(DisplayPlatform, LayerShellWhereOfferedOutsidePlasmaElseXWaylandWhereverWaylandIsNamedUnlessTheUserChose)
{
    // The KDE rows differ only in "foo:KDE" versus "sway:KDEish", so matching must compare whole
    // colon-separated entries, not prefixes.
    const PlatformCase cases[] = {
        {"x11 session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, true, std::nullopt, false},
        {"nothing set", {}, true, std::nullopt, false},
        {"wayland session, no display named", {{"XDG_SESSION_TYPE", "wayland"}}, true, "xcb", false},
        {"wayland session without layer shell", {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false, "xcb", true},
        {"wayland session with layer shell", {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true, "wayland;xcb", true},
        {"compositor from a console", {{"XDG_SESSION_TYPE", "tty"}, {"WAYLAND_DISPLAY", "wayland-1"}}, false, "xcb", true},
        {"compositor from a console with layer shell", {{"XDG_SESSION_TYPE", "tty"}, {"WAYLAND_DISPLAY", "wayland-1"}}, true, "wayland;xcb", true},
        {"display alone", {{"WAYLAND_DISPLAY", "/run/user/1000/wayland-0"}}, false, "xcb", true},
        {"display alone with layer shell", {{"WAYLAND_DISPLAY", "/run/user/1000/wayland-0"}}, true, "wayland;xcb", true},
        {"plasma with layer shell", {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, true, "xcb", false},
        {"plasma among desktops", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "foo:KDE"}}, true, "xcb", false},
        {"a desktop merely named like it", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "sway:KDEish"}}, true, "wayland;xcb", true},
        {"empty display", {{"WAYLAND_DISPLAY", ""}}, true, std::nullopt, false},
        {"empty display in a wayland session", {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", ""}}, true, "xcb", false},
        {"user chose wayland", {{"XDG_SESSION_TYPE", "wayland"}, {"QT_QPA_PLATFORM", "wayland"}}, false, std::nullopt, false},
        {"user chose x11 beside a layer shell", {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "xcb"}}, true, std::nullopt, false},
        {"user chose, even empty", {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", ""}}, true, std::nullopt, false},
    };
    for (const PlatformCase& c : cases) {
        // Absent names give nullopt and present ones their string, even an empty one, so the
        // "empty display" rows can tell empty apart from unset.
        const EnvironmentLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
            const auto found = c.environment.find(std::string(name));
            return found == c.environment.end() ? std::nullopt : std::optional(found->second);
        };
        // Counted per row, because a fresh counter and callback are built in each loop pass.
        int asked = 0;
        const auto offers = [&] {
            ++asked;
            return c.offersLayerShell;
        };
        EXPECT_EQ(displayPlatformChoice(lookup, offers), c.chosen) << c.name;
        // The callback must run exactly once when needed and never otherwise, so the choice may
        // neither ask twice nor ask when the environment already decides.
        EXPECT_EQ(asked, c.asked ? 1 : 0) << c.name;
    }
}

}  // namespace
