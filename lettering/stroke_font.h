// Stroke lettering: the three built-in fonts and the routine that draws a line of
// text with them.
//
// Every piece of drawing lettering is drawn as stroked polylines from these fonts,
// never with system fonts, so a drawing looks the same everywhere. The fonts are
// the Hershey Roman Simplex ("s"), Triplex ("t") and Complex ("c") glyph sets,
// normalised to cap-height units: a capital letter is 1 high, the baseline is y = 0,
// y points up, and x runs from the pen position (the glyph's left bound). Each font
// holds 96 glyphs: the printable ASCII characters 32..126 and the degree sign.
//
// Text is a byte string, one byte per character (Latin-1), so the degree sign is
// the byte 0xB0.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace dl {

struct GlyphPoint { double x = 0, y = 0; };

// A polyline of at least two points.
using GlyphStroke = std::span<const GlyphPoint>;

struct Glyph {
    double adv = 0;                         // pen movement after the glyph, cap heights
    std::span<const GlyphStroke> strokes;   // in drawing order; none for the space
};

constexpr int kGlyphCount = 96;             // ASCII 32..126, then the degree sign
constexpr unsigned char kDegreeSign = 0xB0;

struct StrokeFont {
    char key;                               // 's', 't' or 'c'
    const char* name;
    std::span<const Glyph, kGlyphCount> glyphs;
};

// The built-in fonts: Simplex, Triplex, Complex (generated table).
extern const std::array<StrokeFont, 3> HERSHEY;

// The font under this key, or null.
const StrokeFont* findFont(char key);

// The glyph of a character, or null when the font has none for it.
const Glyph* findGlyph(const StrokeFont& font, unsigned char c);

// How far drawStrokeText moves the pen for this text: the sum of the advances, with
// 0.6 h for each character without a glyph. Used to centre labels.
double strokeTextWidth(std::string_view text, double h, char fontKey);

// How many strokes drawStrokeText draws for this text: what lettering budgets count.
std::size_t strokeCount(std::string_view text, char fontKey);

// The most strokes any glyph of the built-in fonts has.
int mostGlyphStrokes();

// Where drawStrokeText sends its path. The caller's surface is already transformed
// so that the text's insertion point is the origin, the baseline runs along +x and
// y points down; colour, width and dashes are the caller's.
struct PathSink {
    virtual ~PathSink() = default;
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void stroke() = 0;              // stroke the path built so far, once
};

// Draws one line of text with cap height h, as one path stroked once.
// fontKey: 's', 't' or 'c'; anything else selects Simplex. ob: obliquing angle in
// degrees (positive leans forward; 0 upright). A character without a glyph moves
// the pen by 0.6 h and draws nothing; there is no kerning and no line breaking.
void drawStrokeText(PathSink& surface, std::string_view text, double h, char fontKey, double ob);

}  // namespace dl
