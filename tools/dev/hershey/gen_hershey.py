#!/usr/bin/env python3
"""Write the built-in stroke font table (lettering/hershey_table.cpp).

Usage: python3 tools/dev/hershey/gen_hershey.py OUT.cpp [DATA_DIR]

DATA_DIR holds the Hershey fonts in the .jhf format (Debian's hershey-fonts-data
package installs them in /usr/share/hershey-fonts, the default). Three files are
read; in each, the first 95 records are the characters 32 (space) to 126 ('~').

The .jhf format, one glyph per record:
  columns 1-5   glyph number (ignored)
  columns 6-8   number of coordinate pairs that follow, the bounds pair included
  then pairs of characters; each character c stands for the number ord(c) - ord('R').
  The first pair holds the glyph's left and right bounds; every further pair is a
  point (x, y), x to the right, y downwards, the baseline at y = 9 and the top of the
  capitals at y = -12; the pair " R" lifts the pen, so the next point starts a stroke.

The table stores each glyph in cap-height units with y upwards and the left bound at
x = 0: a point becomes ((x - left) / 21, (9 - y) / 21), the advance is
(right - left) / 21, each rounded to three decimals. The degree sign is not in the
data: it is a small octagon, computed here in full double precision.

The output depends on nothing but the data files, so running this again on the same
data reproduces the committed table byte for byte (a test checks this).
"""

import math
import os
import sys

FONTS = [
    # key, name, file, C++ stem
    ("s", "Roman Simplex", "rowmans.jhf", "Simplex"),
    ("t", "Roman Triplex", "rowmant.jhf", "Triplex"),
    ("c", "Roman Complex", "timesr.jhf", "Complex"),
]

CAP = 21        # design units per cap height
BASELINE = 9    # design y of the baseline (y grows downwards)
FIRST, LAST = 32, 126

# The Triplex 'J' is published with its right bound equal to its left bound
# (advance 0), yet its strokes reach 14 units to the right, so the next character
# would be drawn on top of it. It gets the same 2-unit right margin as the Triplex
# 'I' and the other capitals whose right edge is the end of a serif (H, M, N, T, U).
RIGHT_MARGIN_FIX = {("t", "J"): 2}

# The degree sign: one closed stroke, a regular octagon of radius 0.17 about
# (0.25, 0.83), from its rightmost point counter-clockwise; advance 0.55.
DEGREE_ADVANCE = "0.55"
DEGREE_CODE = 0xB0

# The usage notice of the Hershey font data, as Debian's hershey-fonts-data package
# carries it (/usr/share/doc/hershey-fonts-data/copyright).
NOTICE = """\
The Hershey Fonts: Copyright 1967 Dr. A. V. Hershey, James Hurt.
Data taken from Debian's hershey-fonts-data package (files rowmans.jhf,
rowmant.jhf and timesr.jhf), which carries this usage notice:

This distribution of the Hershey Fonts may be used by anyone for
any purpose, commercial or otherwise, providing that:
        1. The following acknowledgements must be distributed with
                the font data:
                - The Hershey Fonts were originally created by Dr.
                        A. V. Hershey while working at the U. S.
                        National Bureau of Standards.
                - The format of the Font data in this distribution
                        was originally created by
                                James Hurt
                                Cognition, Inc.
                                900 Technology Park Drive
                                Billerica, MA 01821
                                (mit-eddie!ci-dandelion!hurt)
        2. The font data in this distribution may be converted into
                any other format *EXCEPT* the format distributed by
                the U.S. NTIS (which organization holds the rights
                to the distribution and use of the font data in that
                particular format). Not that anybody would really
                *want* to use their format... each point is described
                in eight bytes as "xxx yyy:", where xxx and yyy are
                the coordinate values as ASCII numbers.
"""


def read_records(path):
    """The glyph records of a .jhf file: (left, right, strokes) with design units."""
    records = []
    with open(path, "r", encoding="ascii") as f:
        text = f.read()
    for lineno, line in enumerate(text.split("\n"), 1):
        if not line.strip():
            continue
        try:
            count = int(line[5:8])
        except ValueError:
            raise SystemExit(f"{path}:{lineno}: no pair count in columns 6-8")
        body = line[8:]
        if len(body) != 2 * count:
            raise SystemExit(f"{path}:{lineno}: {count} pairs announced, {len(body) / 2:g} found")
        left, right = ord(body[0]) - ord("R"), ord(body[1]) - ord("R")
        strokes, current = [], []
        for i in range(2, len(body), 2):
            pair = body[i:i + 2]
            if pair == " R":
                if current:
                    strokes.append(current)
                current = []
                continue
            current.append((ord(pair[0]) - ord("R"), ord(pair[1]) - ord("R")))
        if current:
            strokes.append(current)
        records.append((left, right, strokes))
    return records


def thousandths(units):
    """units / 21 rounded to three decimals, as an integer count of thousandths.

    A whole number of 21sts never falls exactly on a half thousandth, so the way
    halves round does not matter; they would round away from zero."""
    sign = -1 if units < 0 else 1
    return sign * ((2000 * abs(units) + CAP) // (2 * CAP))


def fmt_thousandths(n):
    sign = "-" if n < 0 else ""
    whole, frac = divmod(abs(n), 1000)
    if frac == 0:
        return f"{sign}{whole}"
    return f"{sign}{whole}." + f"{frac:03d}".rstrip("0")


def fmt_units(units):
    return fmt_thousandths(thousandths(units))


def normalise(key, char, left, right, strokes):
    """Advance (as text) and strokes (lists of (x, y) texts) of one glyph."""
    if (key, char) in RIGHT_MARGIN_FIX:
        right = max(x for s in strokes for x, _ in s) + RIGHT_MARGIN_FIX[(key, char)]
    advance = fmt_units(right - left)
    out = []
    for stroke in strokes:
        if len(stroke) < 2:
            raise SystemExit(f"font {key!r}, {char!r}: a stroke of one point")
        out.append([(fmt_units(x - left), fmt_units(BASELINE - y)) for x, y in stroke])
    return advance, out


def degree_points():
    pts = []
    for k in range(9):
        a = k * math.pi / 4
        pts.append((repr(0.25 + 0.17 * math.cos(a)), repr(0.83 + 0.17 * math.sin(a))))
    return pts


def char_comment(code):
    if code == DEGREE_CODE:
        return "0xB0 degree sign"
    c = chr(code)
    return f"{code} '{c}'" if c != "\\" else f"{code} backslash"


def emit_font(out, key, name, stem, glyphs):
    """Three arrays: the points, the strokes (spans of points) and the 96 glyphs.

    glyphs: the 95 ASCII glyphs as (code, advance, strokes); the degree sign,
    defined once for all fonts, closes the glyph array."""
    out.append(f"// ---- {name} (font key \"{key}\") ----")
    out.append("")
    out.append(f"constexpr GlyphPoint k{stem}Points[] = {{")
    stroke_rows, glyph_rows = [], []
    npoints = nstrokes = 0  # running offsets into the point and stroke arrays
    for code, advance, strokes in glyphs:
        first_stroke = nstrokes
        if strokes:
            out.append(f"    // {char_comment(code)}")
        for stroke in strokes:
            # One stroke per line; a long stroke continues, indented, 8 points a line.
            cells = [f"{{{x}, {y}}}," for x, y in stroke]
            for i in range(0, len(cells), 8):
                out.append(("    " if i == 0 else "        ") + " ".join(cells[i:i + 8]))
            stroke_rows.append(f"{{k{stem}Points + {npoints}, {len(stroke)}}}")
            npoints += len(stroke)
            nstrokes += 1
        if strokes:
            span = f"{{k{stem}Strokes + {first_stroke}, {len(strokes)}}}"
        else:
            span = "{}"
        glyph_rows.append(f"    {{{advance}, {span}}},  // {char_comment(code)}")
    glyph_rows.append(f"    {{{DEGREE_ADVANCE}, {{kDegreeStrokes, 1}}}},  // {char_comment(DEGREE_CODE)}")
    out.append("};")
    out.append("")
    out.append(f"constexpr GlyphStroke k{stem}Strokes[] = {{")
    for i in range(0, len(stroke_rows), 4):
        out.append("    " + " ".join(r + "," for r in stroke_rows[i:i + 4]))
    out.append("};")
    out.append("")
    out.append(f"constexpr Glyph k{stem}Glyphs[kGlyphCount] = {{")
    out.extend(glyph_rows)
    out.append("};")
    out.append("")


def main(argv):
    if len(argv) not in (2, 3):
        raise SystemExit("usage: gen_hershey.py OUT.cpp [DATA_DIR]")
    out_path = argv[1]
    data_dir = argv[2] if len(argv) == 3 else "/usr/share/hershey-fonts"

    out = []
    out.append("// Generated by tools/dev/hershey/gen_hershey.py from the Hershey font data; do not edit.")
    out.append("// To regenerate: python3 tools/dev/hershey/gen_hershey.py lettering/hershey_table.cpp")
    out.append("//")
    for line in NOTICE.splitlines():
        out.append(("// " + line).rstrip())
    out.append("//")
    out.append("// Changes made here: coordinates are normalised to cap-height units (21 design")
    out.append("// units), y upwards from the baseline, x from the glyph's left bound, rounded to")
    out.append("// three decimals; a degree sign (0xB0) is added; and the Triplex 'J', published")
    out.append("// with an advance of 0 although its strokes reach 14/21 to the right, gets the")
    out.append("// 2-unit right margin of the Triplex capitals whose right edge is a serif (16/21).")
    out.append("")
    out.append('#include "lettering/stroke_font.h"')
    out.append("")
    out.append("namespace dl {")
    out.append("namespace {")
    out.append("")
    out.append("// The degree sign, shared by all three fonts.")
    out.append("constexpr GlyphPoint kDegreePoints[] = {")
    for x, y in degree_points():
        out.append(f"    {{{x}, {y}}},")
    out.append("};")
    out.append("constexpr GlyphStroke kDegreeStrokes[] = {{kDegreePoints, 9}};")
    out.append("")

    for key, name, filename, stem in FONTS:
        path = os.path.join(data_dir, filename)
        if not os.path.isfile(path):
            raise SystemExit(f"{path}: not found (Debian package hershey-fonts-data)")
        records = read_records(path)
        if len(records) < LAST - FIRST + 1:
            raise SystemExit(f"{path}: {len(records)} glyphs, {LAST - FIRST + 1} needed")
        glyphs = []
        for code in range(FIRST, LAST + 1):
            left, right, strokes = records[code - FIRST]
            advance, norm = normalise(key, chr(code), left, right, strokes)
            glyphs.append((code, advance, norm))
        emit_font(out, key, name, stem, glyphs)

    out.append("}  // namespace")
    out.append("")
    out.append("const std::array<StrokeFont, 3> HERSHEY = {{")
    for key, name, _, stem in FONTS:
        out.append(f"    {{'{key}', \"{name}\", k{stem}Glyphs}},")
    out.append("}};")
    out.append("")
    out.append("}  // namespace dl")
    text = "\n".join(out) + "\n"

    tmp = out_path + ".tmp"
    with open(tmp, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    os.replace(tmp, out_path)


if __name__ == "__main__":
    main(sys.argv)
