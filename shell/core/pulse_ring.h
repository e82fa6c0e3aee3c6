#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

// The "Live" dot's pulse: a ring that grows around the dot a pixel a step and fades out, in a
// 2.4 s cycle of eight steps; the last three steps show no ring.
namespace pulse {

inline constexpr int kSteps = 8;
inline constexpr int kStepMs = 300;
inline constexpr int kRed = 111, kGreen = 207, kBlue = 151;  // the dot's own colour
// Steps 1 to kRingSteps show a ring, a pixel wider each step.
inline constexpr int kRingSteps = 5;
// The widest ring beyond the dot's edge, in the page's pixels before its zoom.
inline constexpr double kWidestSpread = kRingSteps;

struct Ring {
    double spread;  // beyond the dot's edge, in the page's pixels before its zoom
    double alpha;
    bool operator==(const Ring&) const = default;
};

// The ring at a step of the cycle (0 to kSteps - 1), if one shows.
std::optional<Ring> ringAt(int step);

struct Change {
    int step;
    int waitMs;
    bool operator==(const Change&) const = default;
};

// The next step that looks different, and how long until it: steps that look alike are waited
// through instead of drawn.
Change nextChange(int step);

// Where a page's dot is, in the page's pixels (the window's logical pixels), and whether its
// ring is to run.
struct Place {
    double x = 0;        // the dot's centre
    double y = 0;
    double radius = 0;   // the dot's own radius, zoom included
    double scale = 1;    // the page's zoom at the dot: a ring pixel is this many window pixels
    double opacity = 1;  // of the dot as drawn, its ancestors' included
    bool on = false;
    bool operator==(const Place&) const = default;
};

// The place in a `place_pulse` call whose arguments the command table has type-checked, or
// the reason it is refused.
std::variant<Place, std::string> placeFrom(const nlohmann::json& args);

}  // namespace pulse
