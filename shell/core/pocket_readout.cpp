#include "core/pocket_readout.h"

#include <cmath>
#include <cstdio>
#include <tuple>

namespace readout {

namespace {

// Far beyond any screen: a larger place is a page's mistake, not a window.
constexpr double kMaxCoordinate = 100000;
constexpr double kMaxSize = 200;
// More than a stopwatch's whole part holds in a lifetime; the fraction is always three.
constexpr std::size_t kMaxWholeLength = 12;
constexpr std::size_t kFractionLength = 3;

std::string two(std::uint64_t n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02llu", static_cast<unsigned long long>(n));
    return text;
}

bool within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

std::variant<Run, std::string> runFrom(const nlohmann::json& args, const std::string& name, std::size_t maxLength)
{
    const std::string quoted = "\"" + name;
    Run run;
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
    if (!within(run.size, 0, kMaxSize) || run.size == 0)
        return quoted + "Size\" of \"place_readout\" must be above 0 and at most 200.";
    const nlohmann::json& colour = args.at(name + "Colour");
    const auto channel = [&](std::size_t i, double high) {
        return colour[i].is_number() && within(colour[i].get<double>(), 0, high);
    };
    if (colour.size() != 4 || !channel(0, 255) || !channel(1, 255) || !channel(2, 255) || !channel(3, 1))
        return quoted + "Colour\" of \"place_readout\" must be red, green and blue from 0 to 255 and an alpha from 0 to 1.";
    run.colour = {static_cast<int>(std::lround(colour[0].get<double>())), static_cast<int>(std::lround(colour[1].get<double>())),
                  static_cast<int>(std::lround(colour[2].get<double>())), colour[3].get<double>()};
    return run;
}

// A whole number of milliseconds as JSON gives it, or nothing.
std::optional<std::uint64_t> millisecondsFrom(const nlohmann::json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    // Page numbers are doubles; a whole one up to 2^53 is exact.
    if (value.is_number_float()) {
        const double ms = value.get<double>();
        if (within(ms, 0, 9007199254740992.0) && std::floor(ms) == ms)
            return static_cast<std::uint64_t>(ms);
    }
    return std::nullopt;
}

}  // namespace

Text textOf(std::uint64_t elapsedMs)
{
    const std::uint64_t hundredths = elapsedMs / 10;
    const std::uint64_t seconds = hundredths / 100;
    const std::uint64_t minutes = seconds / 60;
    const std::uint64_t hours = minutes / 60;
    std::string whole = hours == 0 ? two(minutes) + ":" + two(seconds % 60)
                                   : two(hours) + ":" + two(minutes % 60) + ":" + two(seconds % 60);
    return {std::move(whole), "." + two(hundredths % 100)};
}

std::optional<Text> Place::textAt(std::uint64_t nowMs) const
{
    // A page clock ahead of this one shows the banked time until it catches up, as the page does.
    const std::uint64_t elapsed = base + (nowMs > since ? nowMs - since : 0);
    Text text = textOf(elapsed);
    if (text.whole.size() != whole.lefts.size() || text.fraction.size() != fraction.lefts.size())
        return std::nullopt;
    return text;
}

std::variant<Place, std::string> placeFrom(const nlohmann::json& args)
{
    Place place;
    place.on = args.at("on").get<bool>();
    place.opacity = args.at("opacity").get<double>();
    place.boxLeft = args.at("boxLeft").get<double>();
    place.boxTop = args.at("boxTop").get<double>();
    if (!within(place.boxLeft, -kMaxCoordinate, kMaxCoordinate) || !within(place.boxTop, -kMaxCoordinate, kMaxCoordinate))
        return std::string("\"boxLeft\" and \"boxTop\" of \"place_readout\" must be finite and within the screen's reach.");
    if (!within(place.opacity, 0, 1))
        return std::string("\"opacity\" of \"place_readout\" must be from 0 to 1.");
    for (auto [name, run, maxLength] : {std::tuple{"whole", &place.whole, kMaxWholeLength},
                                        std::tuple{"fraction", &place.fraction, kFractionLength}}) {
        auto checked = runFrom(args, name, maxLength);
        if (const auto* problem = std::get_if<std::string>(&checked))
            return *problem;
        *run = std::get<Run>(std::move(checked));
    }
    const auto base = millisecondsFrom(args.at("base"));
    const auto since = millisecondsFrom(args.at("since"));
    if (!base || !since)
        return std::string("\"base\" and \"since\" of \"place_readout\" must be whole milliseconds, not negative.");
    place.base = *base;
    place.since = *since;
    return place;
}

}  // namespace readout
