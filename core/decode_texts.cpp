// Decoders of texts: 'N' characters held in the record, 'D' strings and 'C' characters
// taken from the PL2 pool.
#include <numbers>
#include <string>

#include "core/decoders.h"
#include "core/angles.h"

namespace dl {
namespace {


// Heights are stored in sheet units; a text outside (0, 1000) is not one.
bool validTextHeight(double h) { return h > 0 && h < 1000; }

// A text whose baseline starts at (x, y), of stored height h scaled to world feet.
Text textAt(std::string s, double h, double x, double y, const Walk& w) {
    Text t;
    t.s = std::move(s);
    t.h = h * w.scale;
    t.x = x;
    t.y = y;
    return t;
}

}  // namespace

void decodeChar(Walk& w, int layer, Payload pl) {
    const double h = rdF32(pl.p), y = rdF64(pl.p + 4), x = rdF64(pl.p + 12);
    const std::uint8_t c = pl.p[20];
    if (c < 32 || c > 126 || !sane(x, y) || !validTextHeight(h)) return w.skip(SkipReason::BadValues);
    w.add(layer, textAt(std::string(1, static_cast<char>(c)), h, x, y, w));
}

void decodePoolText(Walk& w, int layer, Payload pl) {
    auto s = pl2String(w.points.pool, rdU32(pl.p));
    const double h = rdF32(pl.p + 4);
    const std::uint8_t slant = pl.p[8];
    const double y = rdF64(pl.p + 10), x = rdF64(pl.p + 18);
    const double az = rdF32(pl.p + 27);
    if (!s || !sane(x, y) || !validTextHeight(h)) return w.skip(SkipReason::BadValues);
    Text t = textAt(std::move(*s), h, x, y, w);
    t.rot = kPi / 2 - az;
    if (slant >= 1 && slant <= 45) t.ob = slant;
    if (pl.len >= 33) {
        if (pl.p[32] == 6) t.f = 't';
        else if (pl.p[32] == 2) t.f = 'c';
    }
    w.add(layer, std::move(t));
}

void decodePoolChar(Walk& w, int layer, Payload pl) {
    const std::uint32_t off = rdU32(pl.p);
    const std::uint8_t cb = off < w.points.pool.size() ? w.points.pool[off] : 0;
    const double az = rdF32(pl.p + 7);
    const double y = rdF64(pl.p + 11), x = rdF64(pl.p + 19);
    const double h = rdF32(pl.p + 27);
    if (cb >= 33 && cb <= 126 && sane(x, y) && validTextHeight(h)) {
        Text t = textAt(std::string(1, static_cast<char>(cb)), h, x, y, w);
        t.rot = kPi / 2 - az;
        return w.add(layer, std::move(t));
    }
    // A terminator-like byte (0, space, above 126) marks a record without a character.
    if (cb == 0 || cb == 32 || cb > 126) return w.meta(MetaReason::NoCharacter);
    w.skip(SkipReason::BadValues);
}

}  // namespace dl
