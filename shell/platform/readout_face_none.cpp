#include "platform/readout_face.h"

// Elsewhere the page's engine does not draw text with FreeType: the page keeps its digits.
struct ReadoutFace::Font {};

ReadoutFace::ReadoutFace() = default;
ReadoutFace::~ReadoutFace() = default;

bool ReadoutFace::usable() const
{
    return false;
}

ReadoutFace::Glyph ReadoutFace::glyph(char, double, int, bool) const
{
    return {};
}
