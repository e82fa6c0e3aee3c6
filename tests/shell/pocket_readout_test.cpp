/*
 * Checks the stopwatch readout. textOf cuts a millisecond count into a whole part and a hundredths
 * part without rounding. Place::textAt draws a record's elapsed time only while each part fits the
 * measured character places. Place::drawable decides from on, opacity and whether the page's
 * pixels are replaced. placeFrom reads a JSON argument object into a Place or returns an exact
 * error text, and its tests start from goodPlace and change one field per case.
 */
#include "core/pocket_readout.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// One hour in milliseconds.
constexpr std::uint64_t kHour = 3600000;

// The same cases as the page's own format test: the shell must draw what the page would.
TEST(PocketReadout, TextIsThePagesCutNeverRounded)
{
    // Hundredths are cut, not rounded, so 1234 gives .23 and 999 stays 00:00 .99. From one hour
    // on, an hours field is added, and it grows past two digits, as in 100:00:00.
    const struct {
        std::uint64_t ms;
        readout::Text text;
    } cases[] = {
        {0, {"00:00", ".00"}},
        {1234, {"00:01", ".23"}},
        {999, {"00:00", ".99"}},
        {61000, {"01:01", ".00"}},
        {3599999, {"59:59", ".99"}},
        {kHour, {"01:00:00", ".00"}},
        {kHour + 62 * 1000 + 50, {"01:01:02", ".05"}},
        {100 * kHour, {"100:00:00", ".00"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readout::textOf(c.ms), c.text) << c.ms;
}

TEST(PocketReadout, DrawsTheRecordsTimeOnlyWhileItFitsTheMeasuredPlaces)
{
    // Five whole places and three fraction places fit mm:ss and .hh, but not the eight characters
    // of hh:mm:ss.
    readout::Place place;
    place.whole.lefts = {0, 1, 2, 3, 4};
    place.fraction.lefts = {5, 6, 7};
    place.on = true;
    Pocket running;
    running.base = 1500;
    running.since = 10000;
    running.running = true;
    // 1500 banked plus 12250 - 10000 running gives 3750, shown as 00:03 and .75.
    EXPECT_EQ(place.textAt(running, 12250), (readout::Text{"00:03", ".75"}));
    // A clock behind the record's start shows the banked time, as the page does.
    EXPECT_EQ(place.textAt(running, 9000), (readout::Text{"00:01", ".50"}));
    // A paused record shows its banked time whatever the clock says.
    Pocket paused = running;
    paused.running = false;
    EXPECT_EQ(place.textAt(paused, 10000 + kHour), (readout::Text{"00:01", ".50"}));
    // Past the hour the whole part gains three characters: the page measures again first.
    EXPECT_EQ(place.textAt(running, 10000 + kHour - 1500 - 10), (readout::Text{"59:59", ".99"}));
    // Exactly one hour elapsed needs 01:00:00, eight characters for five places, so nothing is
    // drawn.
    EXPECT_EQ(place.textAt(running, 10000 + kHour - 1500), std::nullopt);
}

TEST(PocketReadout, ATranslucentReadoutIsDrawnOnlyWhereThePagesPixelsAreReplaced)
{
    struct Case {
        bool on;
        double opacity;
        bool replacesPagePixels;
        bool drawable;
    };
    // A place that is off is never drawable. At full opacity a readout is drawable either way, but
    // below 1, even at 0.99, it is drawable only where it replaces the page's pixels.
    for (const Case& c : {Case{true, 1, false, true}, Case{true, 1, true, true}, Case{true, 0.99, false, false},
                          Case{true, 0.4, true, true}, Case{false, 1, true, false}, Case{false, 0.4, true, false}}) {
        readout::Place place;
        place.on = c.on;
        place.opacity = c.opacity;
        EXPECT_EQ(place.drawable(c.replacesPagePixels), c.drawable) << c.on << " " << c.opacity << " " << c.replacesPagePixels;
    }
}

// A complete, valid argument object; other tests copy it and change one field.
json goodPlace()
{
    return json::parse(R"({"on": true, "opacity": 0.9, "boxLeft": 33, "boxTop": 61, "boxWidth": 96.4, "boxHeight": 33.5, "backdropLeft": 150,
        "wholeLefts": [33, 51.17, 69.34, 74.02, 92.19], "wholeBaseline": 88.5, "wholeSize": 28,
        "wholeColour": [244, 239, 230, 1],
        "fractionLefts": [111.36, 115.2, 122.4], "fractionBaseline": 88.5, "fractionSize": 13,
        "fractionColour": [227, 198, 139, 0.5]})");
}

TEST(PocketReadout, ReadsAPlace)
{
    const auto read = readout::placeFrom(goodPlace());
    ASSERT_TRUE(std::holds_alternative<readout::Place>(read)) << std::get<std::string>(read);
    const auto& place = std::get<readout::Place>(read);
    EXPECT_TRUE(place.on);
    EXPECT_EQ(place.opacity, 0.9);
    EXPECT_EQ(place.boxLeft, 33);
    EXPECT_EQ(place.boxWidth, 96.4);
    EXPECT_EQ(place.boxHeight, 33.5);
    EXPECT_EQ(place.backdropLeft, 150);
    // Each run groups the lefts, baseline, size and colour read from the matching whole or
    // fraction keys.
    EXPECT_EQ(place.whole, (readout::Run{{33, 51.17, 69.34, 74.02, 92.19}, 88.5, 28, {244, 239, 230, 1}}));
    EXPECT_EQ(place.fraction, (readout::Run{{111.36, 115.2, 122.4}, 88.5, 13, {227, 198, 139, 0.5}}));
    // Off at once unless the page asks for its next frame; null is absent, as for every optional argument.
    EXPECT_FALSE(place.untilNextFrame);
    // true, false and null give true, false and false; null reads as if the key were absent.
    for (const auto& [given, until] : {std::pair{json(true), true}, std::pair{json(false), false}, std::pair{json(nullptr), false}}) {
        json args = goodPlace();
        args["on"] = false;
        args["untilNextFrame"] = given;
        const auto off = readout::placeFrom(args);
        ASSERT_TRUE(std::holds_alternative<readout::Place>(off));
        EXPECT_EQ(std::get<readout::Place>(off).untilNextFrame, until) << given;
    }
    json held = goodPlace();
    held["drawnMs"] = 3599990;
    ASSERT_TRUE(std::holds_alternative<readout::Place>(readout::placeFrom(held)));
    EXPECT_EQ(std::get<readout::Place>(readout::placeFrom(held)).drawnMs, 3599990u);
    // drawnMs stays empty when it is not given, and holds the number when it is.
    EXPECT_FALSE(place.drawnMs);
}

// Each case breaks one field of goodPlace and expects that field's exact error text. The ranges
// pinned are opacity from 0 to 1, sizes above 0 up to 200, 1 to 12 whole and 1 to 3 fraction
// places, and colours of exactly four numbers, with red, green and blue from 0 to 255 and alpha
// from 0 to 1.
TEST(PocketReadout, RefusesImpossiblePlaces)
{
    // Copies goodPlace and sets one field, so each case differs from a valid place by that field
    // alone.
    const auto with = [](const char* name, json value) {
        json args = goodPlace();
        args[name] = std::move(value);
        return args;
    };
    const struct {
        json args;
        const char* error;
    } cases[] = {
        {with("opacity", 1.01), "\"opacity\" of \"place_readout\" must be from 0 to 1."},
        {with("drawnMs", -10), "\"drawnMs\" of \"place_readout\" must be a time from 0 to a million hours."},
        {with("boxTop", 1e9), "\"boxLeft\", \"boxTop\" and \"backdropLeft\" of \"place_readout\" must be finite and within the screen's reach."},
        {with("backdropLeft", -1e300), "\"boxLeft\", \"boxTop\" and \"backdropLeft\" of \"place_readout\" must be finite and within the screen's reach."},
        {with("boxWidth", -1), "\"boxWidth\" and \"boxHeight\" of \"place_readout\" must be finite, not negative and within the screen's reach."},
        {with("boxHeight", 1e9), "\"boxWidth\" and \"boxHeight\" of \"place_readout\" must be finite, not negative and within the screen's reach."},
        {with("wholeLefts", json::array()), "\"wholeLefts\" of \"place_readout\" must hold from 1 to 12 places."},
        {with("fractionLefts", json::array({1, 2, 3, 4})), "\"fractionLefts\" of \"place_readout\" must hold from 1 to 3 places."},
        {with("wholeLefts", json::array({1, "2"})), "\"wholeLefts\" of \"place_readout\" must hold finite numbers within the screen's reach."},
        {with("wholeLefts", json::array({1, -2e5})), "\"wholeLefts\" of \"place_readout\" must hold finite numbers within the screen's reach."},
        {with("fractionBaseline", -1e300), "\"fractionBaseline\" of \"place_readout\" must be finite and within the screen's reach."},
        {with("wholeSize", 0), "\"wholeSize\" of \"place_readout\" must be above 0 and at most 200."},
        {with("fractionSize", 201), "\"fractionSize\" of \"place_readout\" must be above 0 and at most 200."},
        {with("wholeColour", json::array({1, 2, 3})),
         "\"wholeColour\" of \"place_readout\" must be red, green and blue from 0 to 255 and an alpha from 0 to 1."},
        {with("fractionColour", json::array({1, 2, 256, 1})),
         "\"fractionColour\" of \"place_readout\" must be red, green and blue from 0 to 255 and an alpha from 0 to 1."},
        {with("wholeColour", json::array({1, 2, 3, 1.5})),
         "\"wholeColour\" of \"place_readout\" must be red, green and blue from 0 to 255 and an alpha from 0 to 1."},
        {with("wholeColour", json::array({1, 2, 3, nullptr})),
         "\"wholeColour\" of \"place_readout\" must be red, green and blue from 0 to 255 and an alpha from 0 to 1."},
    };
    // Every case must come back as an error string, not a Place, and must match the text exactly.
    for (const auto& c : cases) {
        const auto read = readout::placeFrom(c.args);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.args.dump();
        EXPECT_EQ(std::get<std::string>(read), c.error) << c.args.dump();
    }
}

}  // namespace
