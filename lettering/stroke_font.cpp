/*
 * Measures and draws lines of text with the built-in stroke fonts. Every public routine resolves
 * its font through fontOrSimplex and its characters through findGlyph, so width, stroke count and
 * drawing agree on which characters draw and how far the pen moves. drawStrokeText sends each
 * glyph's polylines to the sink, shearing x for obliquing and flipping y, and then strokes the
 * whole path once.
 */
#include "lettering/stroke_font.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dl {

const StrokeFont* findFont(char key) {
    for (const StrokeFont& f : HERSHEY)
        if (f.key == key) return &f;
    return nullptr;
}

const Glyph* findGlyph(const StrokeFont& font, unsigned char c) {
    // Printable bytes index the table directly: 'A' (65) maps to glyph 33.
    if (c >= 32 && c <= 126) return &font.glyphs[c - 32];
    // The degree sign takes the last slot, index 95.
    if (c == kDegreeSign) return &font.glyphs[kGlyphCount - 1];
    return nullptr;
}

namespace {

const StrokeFont& fontOrSimplex(char key) {
    const StrokeFont* font = findFont(key);
    // An unknown key falls back to the first table entry, Simplex.
    return font ? *font : HERSHEY[0];
}

}  // namespace

double strokeTextWidth(std::string_view text, double h, char fontKey) {
    const StrokeFont& font = fontOrSimplex(fontKey);
    double w = 0;
    for (char ch : text) {
        const Glyph* g = findGlyph(font, static_cast<unsigned char>(ch));
        // The 0.6 h step matches the one drawStrokeText takes for a character without a glyph, so
        // the measured width equals the pen travel.
        w += g ? g->adv * h : 0.6 * h;
    }
    return w;
}

std::size_t strokeCount(std::string_view text, char fontKey) {
    const StrokeFont& font = fontOrSimplex(fontKey);
    std::size_t n = 0;
    for (char ch : text)
        if (const Glyph* g = findGlyph(font, static_cast<unsigned char>(ch))) n += g->strokes.size();
    return n;
}

int mostGlyphStrokes() {
    // The static local is computed once, on first call, by a thread-safe initialisation.
    static const int most = [] {
        std::size_t m = 0;
        for (const StrokeFont& f : HERSHEY)
            for (const Glyph& g : f.glyphs) m = std::max(m, g.strokes.size());
        return int(m);
    }();
    return most;
}

void drawStrokeText(PathSink& surface, std::string_view text, double h, char fontKey, double ob) {
    const StrokeFont& font = fontOrSimplex(fontKey);
    // A non-finite angle would turn every point into NaN; it draws upright instead.
    const double sk = (ob != 0 && std::isfinite(ob)) ? std::tan(ob * std::numbers::pi / 180) : 0.0;

    double pen = 0;
    for (char ch : text) {
        const Glyph* g = findGlyph(font, static_cast<unsigned char>(ch));
        if (!g) {
            pen += 0.6 * h;
            continue;
        }
        for (const GlyphStroke& stroke : g->strokes) {
            bool first = true;
            for (const GlyphPoint& p : stroke) {
                // For example, with ob = 45, h = 2 and the point (0, 1), x = pen + 2 and y = -2,
                // since the sink's y points down.
                const double x = pen + (p.x + p.y * sk) * h, y = -p.y * h;
                if (first) surface.moveTo(x, y);
                else surface.lineTo(x, y);
                first = false;
            }
        }
        pen += g->adv * h;
    }
    // This is called once after all glyphs, even for empty text.
    surface.stroke();
}

}  // namespace dl
