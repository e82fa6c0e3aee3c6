#pragma once

#include "core/pocket.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The running stopwatch's readout, drawn by the program over the page: each redraw of the page
// wakes the whole web engine, about 6 ms of CPU, 25 times a second. The page says where its two
// runs of digits are and how they look, and hands the drawing back whenever anything else moves.
// The time drawn is the program's own record's, so an action shows the moment it is applied.
namespace readout {

inline constexpr int kTickMs = 40;

// The whole part ("00:00", "01:00:00") and the fraction (".00") of an elapsed time. Digits are
// cut, never rounded, so the readout never runs ahead of the stopwatch.
struct Text {
    std::string whole;
    std::string fraction;
    bool operator==(const Text&) const = default;
};
Text textOf(std::uint64_t elapsedMs);

struct Colour {
    int red = 0, green = 0, blue = 0;
    double alpha = 1;
    bool operator==(const Colour&) const = default;
};

// One run of text as the page lays it out, in the window's logical pixels, zoom included. The
// digits are tabular, so the places the page measured hold for any digits.
struct Run {
    std::vector<double> lefts;  // each character's pen position
    double baseline = 0;
    double size = 0;  // font size
    Colour colour;
    bool operator==(const Run&) const = default;
};

struct Place {
    Run whole;
    Run fraction;
    // The readout's own box, which the page's engine draws as a layer on whole device pixels.
    // The program covers it with the card's own colours before drawing its digits, so whatever
    // the page still shows there never shows through.
    double boxLeft = 0;
    double boxTop = 0;
    double boxWidth = 0;
    double boxHeight = 0;
    // A column beside the readout, as tall as its box, where only the card's background shows.
    double backdropLeft = 0;
    double opacity = 1;  // the readout's, its ancestors' included
    bool on = false;
    // Off, but not before the page's next frame reaches the window: the page has just drawn its
    // own digits anew (a new theme, say), and its frame on the screen may still hold old ones.
    bool untilNextFrame = false;
    // With `untilNextFrame`: the elapsed time the page's digits show in that frame, which the
    // program holds until then, so that the hand-back never steps back.
    std::optional<std::uint64_t> drawnMs;
    bool operator==(const Place&) const = default;

    // A translucent readout can be covered only where the program's pixels replace the page's
    // (the page drawn in software into the window): over a page composed beneath them, a box
    // that is not opaque would let the page's digits show through, so the page keeps them.
    bool drawable(bool replacesPagePixels) const { return on && (opacity >= 1 || replacesPagePixels); }

    // The text to draw for a record at a wall-clock time, or nothing once the whole part has
    // another length than the one measured (past an hour, say): the page measures anew first.
    std::optional<Text> textAt(const Pocket& record, std::uint64_t nowMs) const;
};

// The place in a `place_readout` call whose arguments the command table has type-checked, or
// the reason it is refused.
std::variant<Place, std::string> placeFrom(const nlohmann::json& args);

}  // namespace readout
