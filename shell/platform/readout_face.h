#pragma once

#include <QImage>
#include <QPoint>
#include <memory>

// The stopwatch readout's typeface as the page serves and draws it: DM Sans 400 with the tabular
// twins of its digits that the build adds (`tools/tabular_figures.py` appends them, "0" to "9",
// as the font's last glyphs), rasterised the way the page's engine rasterises text on this
// system. Where the program cannot, it is not usable and the page keeps drawing its digits.
class ReadoutFace {
public:
    ReadoutFace();
    ~ReadoutFace();
    ReadoutFace(const ReadoutFace&) = delete;
    ReadoutFace& operator=(const ReadoutFace&) = delete;

    bool usable() const;

    struct Glyph {
        QImage coverage;  // Format_Alpha8, in device pixels; null for a blank glyph
        QPoint offset;    // of its top left from the pen on the baseline, in device pixels
    };
    // A readout character ('0' to '9' as tabular figures, ':' or '.') at a size in device
    // pixels, its pen `quarters` quarter pixels right of a whole pixel; `hinted` as the page's
    // engine draws at a screen scale of 1 (at any other scale it leaves hinting off).
    Glyph glyph(char c, double pixelSize, int quarters, bool hinted) const;

private:
    struct Font;
    std::unique_ptr<Font> font_;
};
