#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the web engine is started: the environment the program sets before Qt reads it.

// Chromium switches the program always wants. Kept when the user sets
// QTWEBENGINE_CHROMIUM_FLAGS: see mergeEngineFlags.
extern const std::string_view kEngineFlags;

// `user`'s switches with `ours` added, both split on blanks as the engine splits them. Where
// both give a switch, the user's value stands, except the feature lists (--enable-features,
// --disable-features), which the engine reads from one switch only: those are joined.
std::string mergeEngineFlags(std::string_view user, std::string_view ours);

struct EnvironmentSetting {
    std::string name;
    std::string value;
    bool operator==(const EnvironmentSetting&) const = default;
};

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view)>;

// What to set, given the current environment (`lookup` answers nothing for an unset name):
// the engine's flags, merged with the user's; Qt Quick's software renderer, which draws the
// web views, unless the user chose a scene graph backend; and, while Quick draws in software,
// no OpenGL in Qt's X11 connection unless the user chose an integration.
std::vector<EnvironmentSetting> engineEnvironment(const EnvironmentLookup& lookup);

// Whether the scene graph backend in `lookup` is Qt Quick's software renderer.
bool quickBackendIsSoftware(const EnvironmentLookup& lookup);
