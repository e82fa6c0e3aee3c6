#include "platform/readout_face.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

namespace {

constexpr FT_Long kDigits = 10;

// The served file, the one the pages name for DM Sans 400.
QByteArray servedFont()
{
    QFile file(QStringLiteral(":/ui/fonts/dm-sans-latin-400-normal.woff2"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// On Linux the page's engine draws text with FreeType, hinted up and down only ("slight", the
// desktop's usual setting) and placed at quarter pixels across; at a screen scale other than 1 it
// places glyphs at quarter pixels without hinting them: so does this.
struct ReadoutFace::Font {
    QByteArray data;  // FreeType reads the face from it for as long as the face lives
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_UInt firstTwin = 0;
    bool usable = false;

    Font()
        : data(servedFont())
    {
        if (data.isEmpty() || FT_Init_FreeType(&library) != 0)
            return;
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.constData()), data.size(), 0, &face) != 0)
            return;
        if (face->num_glyphs <= kDigits)
            return;
        firstTwin = static_cast<FT_UInt>(face->num_glyphs - kDigits);
        // The twins are as wide as the widest digit: anything else means the font was not made by
        // the build's script, and the program would draw other glyphs than the page.
        FT_Fixed widest = 0;
        for (char d = '0'; d <= '9'; ++d) {
            FT_Fixed advance = 0;
            if (FT_Get_Advance(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(d)), FT_LOAD_NO_SCALE, &advance) != 0)
                return;
            widest = std::max(widest, advance);
        }
        for (FT_UInt twin = firstTwin; twin < firstTwin + kDigits; ++twin) {
            FT_Fixed advance = 0;
            if (FT_Get_Advance(face, twin, FT_LOAD_NO_SCALE, &advance) != 0 || advance != widest)
                return;
        }
        usable = true;
    }

    ~Font()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

ReadoutFace::ReadoutFace()
    : font_(std::make_unique<Font>())
{
}

ReadoutFace::~ReadoutFace() = default;

bool ReadoutFace::usable() const
{
    return font_->usable;
}

ReadoutFace::Glyph ReadoutFace::glyph(char c, double pixelSize, int quarters, bool hinted) const
{
    if (!font_->usable)
        return {};
    FT_Face face = font_->face;
    const FT_UInt index = c >= '0' && c <= '9' ? font_->firstTwin + static_cast<FT_UInt>(c - '0')
                                               : FT_Get_Char_Index(face, static_cast<FT_ULong>(static_cast<unsigned char>(c)));
    // Cut to 64ths as the page's engine does; the hair added keeps a whole size (28 * 1.5 / 1.5) whole.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixelSize * 64 + 1e-6), 72, 72) != 0 ||
        FT_Load_Glyph(face, index, (hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING) | FT_LOAD_NO_BITMAP) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return {};
    FT_Outline_Translate(&face->glyph->outline, quarters * 16, 0);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return {};
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return {};
    QImage coverage(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), QImage::Format_Alpha8);
    for (unsigned row = 0; row < bitmap.rows; ++row)
        std::memcpy(coverage.scanLine(static_cast<int>(row)), bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch, bitmap.width);
    return {coverage, QPoint(face->glyph->bitmap_left, -face->glyph->bitmap_top)};
}
