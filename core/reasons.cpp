/*
 * Turns each skip or meta reason into the counter key the model uses, and adds up a model's
 * counters by reason; skip keys are built from the type byte and a suffix, while meta keys are
 * fixed texts looked up directly.
 */
#include "core/reasons.h"

namespace dl {

std::string_view skipSuffix(SkipReason r) {
    switch (r) {
        // An empty suffix makes the key the bare type letter, so counting this reason matches only
        // one-character keys.
        case SkipReason::BadValues: return "";
        case SkipReason::PointRef: return ":ptref";
        case SkipReason::NoCircle: return ":geom";
        case SkipReason::VertexRef: return ":ref";
        case SkipReason::VertexValues: return ":verts";
        case SkipReason::SplineBudget: return ":budget";
        case SkipReason::BadAzimuth: return ":az";
        case SkipReason::UnknownType: return ":?";
        case SkipReason::Fault: return ":ex";
    }
    return "";
}

const char* metaKey(MetaReason r) {
    switch (r) {
        case MetaReason::Bookkeeping: return "t-bookkeeping";
        case MetaReason::PointDefinition: return "P-pointdef";
        case MetaReason::TitleParameters: return "B-titleparams";
        case MetaReason::Annotation: return "a-annotation";
        case MetaReason::NoCharacter: return "C-term";
        case MetaReason::FigureNotInLibrary: return "fig-nodef";
    }
    return "";
}

// For example, PointRef on type 'L' gives "L:ptref".
std::string skipKey(SkipReason r, std::uint8_t type) {
    std::string key(1, static_cast<char>(type));
    key += skipSuffix(r);
    return key;
}

long long countSkipped(const Model& m, SkipReason r) {
    // Every key is one type byte and its reason's suffix, and no two suffixes of one
    // length are equal: a key's length and ending name its reason.
    const std::string_view suffix = skipSuffix(r);
    long long n = 0;
    for (const auto& [key, count] : m.skip)
        if (key.size() == 1 + suffix.size() && std::string_view(key).ends_with(suffix)) n += count;
    return n;
}

int countMeta(const Model& m, MetaReason r) {
    // A reason that never occurred has no key in the map and counts as 0.
    const auto it = m.meta.find(metaKey(r));
    return it == m.meta.end() ? 0 : it->second;
}

}  // namespace dl
