/*
 * Matches what the user types against Latin-1 drawing texts and point descriptions, and sizes the
 * outline and zoom for a find hit. latin1Of turns the UTF-8 query into Latin-1 bytes and gives
 * nothing for any other character. Both sides are then folded byte by byte, and a plain substring
 * search decides the match. textBox turns a text's drawn width, slant and rotation into four world
 * corners, and findScale sizes the view from their extent.
 */
#include "viewer/text_match.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <variant>

#include "core/text.h"
#include "lettering/stroke_font.h"
#include "render/culling.h"

namespace dl {
namespace {

// One character as compared: the degree sign for a caret, letters in lower case (ASCII
// and the Latin-1 letters, whose capitals lie 0x20 below their small letters).
unsigned char folded(unsigned char c) {
    if (c == '^') return kDegreeSign;
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
    // 0xD7 is the multiplication sign, not a letter, so it stays; e.g. 0xC9 becomes 0xE9.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
    return c;
}

std::string foldedText(std::string_view latin1) {
    std::string out(latin1);
    for (char& c : out) c = static_cast<char>(folded(static_cast<unsigned char>(c)));
    return out;
}

// UTF-8 as Latin-1 bytes; none when it is not UTF-8 or holds a character past U+00FF.
std::optional<std::string> latin1Of(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // The lead's low two bits are the character's top two bits: C3 A9 gives 0xC0 | 0x29 =
            // 0xE9.
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            // Longer sequences, stray continuation bytes and a lead at the very end all land here.
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

bool textHolds(std::string_view stored, std::string_view queryUtf8) {
    const std::optional<std::string> query = latin1Of(queryUtf8);
    // An empty needle would be found in every text, so it matches none.
    if (!query || query->empty()) return false;
    return foldedText(stored).find(foldedText(*query)) != std::string::npos;
}

std::vector<PlacedText> findTexts(const std::vector<Entity>& list, std::string_view queryUtf8) {
    std::vector<PlacedText> hits;
    const std::optional<std::string> query = latin1Of(queryUtf8);
    if (!query || query->empty()) return hits;
    const std::string needle = foldedText(*query);
    // The list from letteringOf lives only for this loop, so its hits can be moved out.
    for (PlacedText& t : letteringOf(list))
        if (foldedText(t.text.s).find(needle) != std::string::npos) hits.push_back(std::move(t));
    return hits;
}

std::array<Pt, 4> textBox(const Text& t) {
    const double h = t.h;
    const double wide = strokeTextWidth(withDegreeSigns(t.s), h, t.f.value_or('s'));
    const double lean = t.ob ? h * std::tan(*t.ob * std::numbers::pi / 180) : 0;
    const double margin = 0.25 * h, below = 0.4 * h;   // descenders reach some 0.3 h below the baseline
    const double th = textTurnDeg(t.rot) * std::numbers::pi / 180;
    const double c = std::cos(th), s = std::sin(th);
    const auto at = [&](double u, double v) { return Pt{t.x + u * c - v * s, t.y + u * s + v * c}; };
    // With h = 10 the box runs from 4 below the baseline to 12.5 above, and 2.5 past each end.
    return {at(-margin, -below), at(wide + margin, -below), at(wide + margin + lean, h + margin),
            at(-margin + lean, h + margin)};
}

double findScale(const Text& t, double k, double W, double H) {
    // E.g. h = 2 at k = 3 shows 6 px, below 8, so the scale becomes 16 / 2 = 8.
    if (t.h * k < kFindMinTextPx) return kFindZoomTextPx / t.h;
    const std::array<Pt, 4> box = textBox(t);
    double x0 = box[0].x, x1 = x0, y0 = box[0].y, y1 = y0;
    for (const Pt& c : box) x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    // The larger extent is set against the shorter stage side, so the box fits whichever way it is
    // turned.
    const double across = std::max(x1 - x0, y1 - y0), room = std::min(W, H);
    if (across * k <= room) return k;
    // E.g. across = 100 on a 400 px side at k = 10: 1000 > 400, so 0.5 * 400 / 100 = 2, unless the
    // height floor is higher.
    return std::max(kFindFitShare * room / across, kFindMinTextPx / t.h);
}

std::string hitCountText(std::size_t at, std::size_t count, bool hasQuery) {
    if (!hasQuery) return {};
    if (count == 0) return "no match";
    return std::to_string(at + 1) + " of " + std::to_string(count);
}

bool pointMatches(const SurveyPoint& p, std::string_view queryUtf8) {
    const std::string_view q = trim(queryUtf8, isAsciiSpace);
    if (q.empty()) return true;
    // The number must equal the trimmed query exactly; the description goes through the folded
    // search.
    return q == std::to_string(p.number) || textHolds(p.desc, q);
}

}  // namespace dl
