/*
 * Turns an elapsed time into readout text and validates the page's description of where that text
 * sits. textOf cuts milliseconds into hundredths, seconds, minutes and hours as two-digit fields.
 * Place::textAt applies it to the record's elapsed time and gives nothing once the character
 * counts no longer match the measured pen positions. placeFrom reads the page's arguments and
 * checks each coordinate, size, opacity and colour against fixed ranges. It hands both digit runs
 * to runFrom and returns the first problem as a message instead of a Place.
 */
#include "core/pocket_readout.h"

#include "core/pocket_actions.h"

#include <cmath>
#include <cstdio>
#include <tuple>

namespace readout {

namespace {

// Far beyond any screen: a larger place is a page's mistake, not a window.
constexpr double kMaxCoordinate = 100000;
// A million hours, in milliseconds: far beyond any stopwatch, still exact in a double.
constexpr double kMaxDrawnMs = 3.6e12;
// Upper bound for a run's font size, the 200 named in the size refusal text.
constexpr double kMaxSize = 200;
// More than a stopwatch's whole part holds in a lifetime; the fraction is always three.
constexpr std::size_t kMaxWholeLength = 12;
constexpr std::size_t kFractionLength = 3;

// %02llu pads to at least two digits but never cuts. For example, 125 hours prints as "125", which
// changes the whole part's length.
std::string two(std::uint64_t n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02llu", static_cast<unsigned long long>(n));
    return text;
}

bool within(double value, double low, double high)
{
    // Bounds are inclusive, and NaN and infinities are rejected before the comparisons.
    return std::isfinite(value) && value >= low && value <= high;
}

std::variant<Run, std::string> runFrom(const nlohmann::json& args, const std::string& name, std::size_t maxLength)
{
    // Argument keys are the run name plus a suffix, such as "wholeLefts" or "fractionSize", and
    // each message quotes that key.
    const std::string quoted = "\"" + name;
    Run run;
    // Each left is range-checked as it is stored. The count check after the loop then refuses an
    // empty array or one longer than maxLength.
    for (const nlohmann::json& left : args.at(name + "Lefts")) {
        if (!left.is_number() || !within(left.get<double>(), -kMaxCoordinate, kMaxCoordinate))
            return quoted + "Lefts\" of \"place_readout\" must hold finite numbers within the screen's reach.";
        run.lefts.push_back(left.get<double>());
    }
    if (run.lefts.empty() || run.lefts.size() > maxLength)
        return quoted + "Lefts\" of \"place_readout\" must hold from 1 to " + std::to_string(maxLength) + " places.";
    run.baseline = args.at(name + "Baseline").get<double>();
    run.size = args.at(name + "Size").get<double>();
    if (!within(run.baseline, -kMaxCoordinate, kMaxCoordinate))
        return quoted + "Baseline\" of \"place_readout\" must be finite and within the screen's reach.";
    // within admits 0, so zero is excluded separately, leaving sizes in (0, 200].
    if (!within(run.size, 0, kMaxSize) || run.size == 0)
        return quoted + "Size\" of \"place_readout\" must be above 0 and at most 200.";
    const nlohmann::json& colour = args.at(name + "Colour");
    const auto channel = [&](std::size_t i, double high) {
        return colour[i].is_number() && within(colour[i].get<double>(), 0, high);
    };
    // Exactly four channels: red, green and blue up to 255, then alpha up to 1.
    if (colour.size() != 4 || !channel(0, 255) || !channel(1, 255) || !channel(2, 255) || !channel(3, 1))
        return quoted + "Colour\" of \"place_readout\" must be red, green and blue from 0 to 255 and an alpha from 0 to 1.";
    // Colour channels round to the nearest integer, so 127.5 becomes 128, while alpha stays
    // fractional.
    run.colour = {static_cast<int>(std::lround(colour[0].get<double>())), static_cast<int>(std::lround(colour[1].get<double>())),
                  static_cast<int>(std::lround(colour[2].get<double>())), colour[3].get<double>()};
    return run;
}

}  // namespace

Text textOf(std::uint64_t elapsedMs)
{
    // Every step truncates. Example: 3725999 ms gives 372599 hundredths, 3725 seconds, 62 minutes
    // and 1 hour. The whole part is then "01:02:05" and the fraction ".99".
    const std::uint64_t hundredths = elapsedMs / 10;
    const std::uint64_t seconds = hundredths / 100;
    const std::uint64_t minutes = seconds / 60;
    const std::uint64_t hours = minutes / 60;
    // Under an hour the whole part is "MM:SS", five characters. From an hour on it is "HH:MM:SS",
    // eight characters.
    std::string whole = hours == 0 ? two(minutes) + ":" + two(seconds % 60)
                                   : two(hours) + ":" + two(minutes % 60) + ":" + two(seconds % 60);
    return {std::move(whole), "." + two(hundredths % 100)};
}

std::optional<Text> Place::textAt(const Pocket& record, std::uint64_t nowMs) const
{
    Text text = textOf(elapsedAt(record, nowMs));
    // Compares character counts with the measured positions. Going from 59:59.99 to 01:00:00.00
    // moves from 5 to 8 characters and yields nullopt.
    if (text.whole.size() != whole.lefts.size() || text.fraction.size() != fraction.lefts.size())
        return std::nullopt;
    return text;
}

std::variant<Place, std::string> placeFrom(const nlohmann::json& args)
{
    Place place;
    // These reads use at() and get<> with no type checks of their own. Their ranges are checked
    // further down.
    place.on = args.at("on").get<bool>();
    place.opacity = args.at("opacity").get<double>();
    place.boxLeft = args.at("boxLeft").get<double>();
    place.boxTop = args.at("boxTop").get<double>();
    place.boxWidth = args.at("boxWidth").get<double>();
    place.boxHeight = args.at("boxHeight").get<double>();
    place.backdropLeft = args.at("backdropLeft").get<double>();
    // Optional keys: a missing or wrongly typed value keeps the default instead of refusing.
    if (const auto next = args.find("untilNextFrame"); next != args.end() && next->is_boolean())
        place.untilNextFrame = next->get<bool>();
    if (const auto drawn = args.find("drawnMs"); drawn != args.end() && drawn->is_number()) {
        const double ms = drawn->get<double>();
        if (!within(ms, 0, kMaxDrawnMs))
            return std::string("\"drawnMs\" of \"place_readout\" must be a time from 0 to a million hours.");
        // The cast drops any fraction of a millisecond. The range check keeps the value well
        // inside uint64.
        place.drawnMs = static_cast<std::uint64_t>(ms);
    }
    for (double coordinate : {place.boxLeft, place.boxTop, place.backdropLeft})
        if (!within(coordinate, -kMaxCoordinate, kMaxCoordinate))
            return std::string("\"boxLeft\", \"boxTop\" and \"backdropLeft\" of \"place_readout\" must be finite and within the screen's reach.");
    // Width and height may be zero but not negative.
    if (!within(place.boxWidth, 0, kMaxCoordinate) || !within(place.boxHeight, 0, kMaxCoordinate))
        return std::string("\"boxWidth\" and \"boxHeight\" of \"place_readout\" must be finite, not negative and within the screen's reach.");
    if (!within(place.opacity, 0, 1))
        return std::string("\"opacity\" of \"place_readout\" must be from 0 to 1.");
    // The whole run is checked before the fraction, and the first refusal wins. The whole run
    // allows up to 12 positions and the fraction up to 3.
    for (auto [name, run, maxLength] : {std::tuple{"whole", &place.whole, kMaxWholeLength},
                                        std::tuple{"fraction", &place.fraction, kFractionLength}}) {
        auto checked = runFrom(args, name, maxLength);
        if (const auto* problem = std::get_if<std::string>(&checked))
            return *problem;
        *run = std::get<Run>(std::move(checked));
    }
    return place;
}

}  // namespace readout
