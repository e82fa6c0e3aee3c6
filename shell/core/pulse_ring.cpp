/*
 * Gives each step of the pulse cycle its ring, if any, and finds the next step that looks
 * different, so a timer can skip steps that repeat the last picture. Also turns a type-checked
 * `place_pulse` argument object into a Place, or into the message that refuses it. `nextChange`
 * depends on `ringAt` alone: two steps look alike when their optional rings compare equal.
 */
#include "core/pulse_ring.h"

#include <array>
#include <cmath>

namespace pulse {

namespace {

// The alpha for ring steps 1 to kRingSteps, read at index step - 1. The ring fades as it spreads.
constexpr std::array<double, kRingSteps> kRingAlpha{0.46, 0.37, 0.28, 0.18, 0.09};

// Far beyond any screen: a larger place is a page's mistake, not a window.
constexpr double kMaxCoordinate = 100000;
constexpr double kMaxRadius = 100;
constexpr double kMaxScale = 10;

}  // namespace

std::optional<Ring> ringAt(int step)
{
    // Step 0 and steps past kRingSteps show no ring, so in an eight-step cycle steps 0, 6 and 7
    // are empty.
    if (step < 1 || step > kRingSteps)
        return std::nullopt;
    return Ring{static_cast<double>(step), kRingAlpha[step - 1]};
}

Change nextChange(int step)
{
    int next = (step + 1) % kSteps;
    int wait = kStepMs;
    // Example: from step 6, step 7 and step 0 both have no ring, like step 6. So the loop goes on
    // to step 1 and returns {1, 900}. Every ring has its own spread, so a step with a ring always
    // differs from the next step, and the loop ends.
    while (ringAt(next) == ringAt(step)) {
        next = (next + 1) % kSteps;
        wait += kStepMs;
    }
    return {next, wait};
}

std::variant<Place, std::string> placeFrom(const nlohmann::json& args)
{
    // Relies on the table having checked that each key is present with its type, since `at` and
    // `get` throw otherwise.
    Place place{args.at("x").get<double>(),       args.at("y").get<double>(),
                args.at("radius").get<double>(),  args.at("scale").get<double>(),
                args.at("opacity").get<double>(), args.at("on").get<bool>()};
    const auto within = [](double value, double low, double high) {
        return std::isfinite(value) && value >= low && value <= high;
    };
    if (!within(place.x, -kMaxCoordinate, kMaxCoordinate) || !within(place.y, -kMaxCoordinate, kMaxCoordinate))
        return std::string("\"x\" and \"y\" of \"place_pulse\" must be finite and within the screen's reach.");
    // `within` accepts 0, so the zero radius is refused separately; the range is (0, 100]. The
    // same goes for scale below.
    if (!within(place.radius, 0, kMaxRadius) || place.radius == 0)
        return std::string("\"radius\" of \"place_pulse\" must be above 0 and at most 100.");
    if (!within(place.scale, 0, kMaxScale) || place.scale == 0)
        return std::string("\"scale\" of \"place_pulse\" must be above 0 and at most 10.");
    if (!within(place.opacity, 0, 1))
        return std::string("\"opacity\" of \"place_pulse\" must be from 0 to 1.");
    return place;
}

}  // namespace pulse
