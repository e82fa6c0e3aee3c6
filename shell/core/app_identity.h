#pragma once

#include <string_view>

// Names that identify the program to the desktop, the file system and the user.
namespace app {

inline constexpr std::string_view kProductName = "Harvella World Clock";
inline constexpr std::string_view kVersion = "1.2.0";
inline constexpr std::string_view kBundleId = "com.harvella.worldclock";
inline constexpr std::string_view kExecutableName = "harvella-world-clock";
inline constexpr std::string_view kDescription = "Harvella World Clock — desktop widget for remote teams";
inline constexpr std::string_view kStopwatchTitle = "Harvella Stopwatch";

// The maker's site: links leaving the widget always go here.
inline constexpr std::string_view kSiteOrigin = "https://harvella.com";
inline constexpr std::string_view kSiteHost = "harvella.com";

}  // namespace app
