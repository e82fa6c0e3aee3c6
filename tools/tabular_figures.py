#!/usr/bin/env python3
"""Adds tabular figures (the OpenType `tnum` feature) to a font that has only proportional ones.

DM Sans draws no tabular digits, so `font-variant-numeric: tabular-nums` leaves a running
stopwatch's digits changing width every tick. Each digit gets a `.tf` twin: a composite of the
digit, centred in the width of the widest digit, and `tnum` maps the digits to the twins. The
one, less than half as wide as the others, would stand in a gap of its own ("12:29"): its twin
gets a foot, as tabular ones commonly have, and is centred with it. The rest of the font is
untouched, so text that does not ask for tabular figures looks as before.

Usage: tabular_figures.py IN.woff2 OUT.woff2
"""
import sys

from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import otTables

FEATURE = "tnum"


def footed_one(font, name, width):
    """The one with a foot as wide as half the cell and as thick as the hyphen's bar, centred
    in `width` (its stem then stands in the middle of the cell)."""
    glyf = font["glyf"]
    one = glyf[name]
    coordinates, ends, _ = one.getCoordinates(glyf)
    # The stem is the widest run of the one's points on its base line.
    base = sorted(x for x, y in coordinates if y == one.yMin)
    stem = (base[0] + base[-1]) / 2
    hyphen = glyf[font.getBestCmap()[ord("-")]]
    thick = hyphen.yMax - hyphen.yMin
    half = round(width / 4)
    shift = round(width / 2 - stem)
    pen = TTGlyphPen(font.getGlyphSet())
    one.draw(TransformPen(pen, (1, 0, 0, 1, shift, 0)), glyf)
    # Drawn in the outline's own direction, so that where the two overlap they fill once.
    left, right = round(width / 2) - half, round(width / 2) + half
    pen.moveTo((left, one.yMin))
    pen.lineTo((left, one.yMin + thick))
    pen.lineTo((right, one.yMin + thick))
    pen.lineTo((right, one.yMin))
    pen.closePath()
    return pen.glyph()


def add_tabular_twins(font):
    """Adds one centred, equally wide twin per digit; returns {digit glyph: twin}."""
    cmap = font.getBestCmap()
    digits = [cmap[ord(d)] for d in "0123456789"]
    hmtx, glyf = font["hmtx"], font["glyf"]
    width = max(hmtx[name][0] for name in digits)
    twins = {}
    order = font.getGlyphOrder()
    for name in digits:
        twin = name + ".tf"
        if name == cmap[ord("1")]:
            glyph = footed_one(font, name, width)
        else:
            shift = round((width - hmtx[name][0]) / 2)
            pen = TTGlyphPen(font.getGlyphSet())
            pen.addComponent(name, (1, 0, 0, 1, shift, 0))
            glyph = pen.glyph()
        order.append(twin)
        glyf[twin] = glyph
        glyph.recalcBounds(glyf)
        hmtx[twin] = (width, glyph.xMin)
        twins[name] = twin
    font.setGlyphOrder(order)
    font["maxp"].numGlyphs = len(order)
    return twins


def add_feature(gsub, tag, mapping):
    """Appends a single-substitution lookup under `tag` for every script and language."""
    subst = otTables.SingleSubst()
    subst.mapping = mapping
    lookup = otTables.Lookup()
    lookup.LookupType, lookup.LookupFlag = 1, 0
    lookup.SubTable, lookup.SubTableCount = [subst], 1
    lookups = gsub.LookupList
    lookups.Lookup.append(lookup)
    lookups.LookupCount = len(lookups.Lookup)

    feature = otTables.Feature()
    feature.FeatureParams = None
    feature.LookupListIndex, feature.LookupCount = [lookups.LookupCount - 1], 1
    record = otTables.FeatureRecord()
    record.FeatureTag, record.Feature = tag, feature

    # Feature records stay sorted by tag, so the indices the languages hold move past it.
    records = gsub.FeatureList.FeatureRecord
    at = sum(1 for r in records if r.FeatureTag < tag)
    records.insert(at, record)
    gsub.FeatureList.FeatureCount = len(records)
    for script in gsub.ScriptList.ScriptRecord:
        systems = [script.Script.DefaultLangSys] if script.Script.DefaultLangSys else []
        systems += [r.LangSys for r in script.Script.LangSysRecord]
        for system in systems:
            moved = [i + 1 if i >= at else i for i in system.FeatureIndex]
            system.FeatureIndex = sorted(moved + [at])
            system.FeatureCount = len(system.FeatureIndex)


def main(source, target):
    font = TTFont(source, recalcTimestamp=False)
    gsub = font["GSUB"].table
    # A newer release of the font may draw its own; those are kept.
    if not any(r.FeatureTag == FEATURE for r in gsub.FeatureList.FeatureRecord):
        add_feature(gsub, FEATURE, add_tabular_twins(font))
    font.flavor = "woff2"
    font.save(target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
