#include "core/display_platform.h"

#include <gtest/gtest.h>
#include <map>

namespace {

struct PlatformCase {
    const char* name;
    std::map<std::string, std::string> environment;
    std::optional<std::string> chosen;
};

TEST(DisplayPlatform, XWaylandWhereverWaylandIsNamedUnlessTheUserChose)
{
    const PlatformCase cases[] = {
        {"x11 session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, std::nullopt},
        {"nothing set", {}, std::nullopt},
        {"wayland session", {{"XDG_SESSION_TYPE", "wayland"}}, "xcb"},
        {"compositor from a console", {{"XDG_SESSION_TYPE", "tty"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "xcb"},
        {"display alone", {{"WAYLAND_DISPLAY", "wayland-0"}}, "xcb"},
        {"empty display", {{"WAYLAND_DISPLAY", ""}}, std::nullopt},
        {"user chose wayland", {{"XDG_SESSION_TYPE", "wayland"}, {"QT_QPA_PLATFORM", "wayland"}}, std::nullopt},
        {"user chose, even empty", {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", ""}}, std::nullopt},
    };
    for (const PlatformCase& c : cases) {
        const EnvironmentLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
            const auto found = c.environment.find(std::string(name));
            return found == c.environment.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(displayPlatformChoice(lookup), c.chosen) << c.name;
    }
}

}  // namespace
