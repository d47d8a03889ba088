// The record walk and its dispatch by type letter.
#include "core/record_walk.h"

#include <exception>

#include "core/decoders.h"

namespace dl {
namespace {

using Decoder = void (*)(Walk&, int, Payload);

struct Dispatch {
    std::uint8_t type;
    int minLen, maxLen;
    Decoder fn;
};

constexpr int kAny = 1 << 30;
constexpr Dispatch kDispatch[] = {
    {'l', 26, kAny, decodeAzimuthLine}, {'L', 4, kAny, decodePointLine},       {'V', 32, kAny, decodeSpline},
    {'D', 31, kAny, decodePoolText},    {'C', 31, kAny, decodePoolChar},       {'N', 21, kAny, decodeChar},
    {'A', 6, kAny, decodeThreePointArc}, {'c', 28, kAny, decodeCentreArc},     {'S', 22, kAny, decodeSymbol},
    {'I', 29, kAny, decodeFigure},      {'G', 16, 20, decodeScaleAnchor},
};

// Record types recognised as carrying no graphics.
struct NonGraphic {
    std::uint8_t type;
    MetaReason reason;
};
constexpr NonGraphic kNonGraphic[] = {
    {'t', MetaReason::Bookkeeping},
    {'P', MetaReason::PointDefinition},
    {'B', MetaReason::TitleParameters},
    {'a', MetaReason::Annotation},
};

// Only the first table entry with the record's letter is tried. A payload length outside its range
// leaves the dispatch loop and, since no dispatched letter is also non-graphic, is counted as
// UnknownType. For example, a 21-byte 'G' record gives no scale anchor.
void decodeRecord(Walk& w, const Pl1Record& r) {
    // Layer bytes are offset by 31, so byte 32 gives layer 1.
    const int layer = static_cast<int>(r.layer) - 31;
    // This is set before decoding so that any skip the decoder or this function records is keyed
    // by this record's letter.
    w.type = r.type;
    for (const Dispatch& d : kDispatch) {
        if (d.type != r.type) continue;
        if (r.plen < d.minLen || r.plen > d.maxLen) break;
        try {
            d.fn(w, layer, Payload{w.pl1.data() + r.off, r.plen});
        } catch (const std::exception&) {
            // A decoder that throws a standard exception costs only this record, counted as a
            // fault; the walk goes on.
            w.skip(SkipReason::Fault);
        }
        return;
    }
    for (const NonGraphic& n : kNonGraphic)
        if (n.type == r.type) return w.meta(n.reason);
    w.skip(SkipReason::UnknownType);
}

}  // namespace

double drawingScale(const Pl1Store& store) {
    auto it = store.settings.find(1);
    if (it != store.settings.end() && it->second > 0.1 && it->second < 10000) return it->second;
    return 100;
}

bool walked(const Pl1Record& r) { return r.layer != kLayerDefByte && r.layer != kPassOverByte; }

// Indexes store.recs directly, so end must not exceed its size.
void walkRecords(const Pl1Store& store, std::size_t begin, std::size_t end, Walk& w) {
    for (std::size_t i = begin; i < end; ++i)
        if (walked(store.recs[i])) decodeRecord(w, store.recs[i]);
}

}  // namespace dl
