/*
 * Builds one-line JSON objects: summaryJson for a drawing that built, failureJson for one that did
 * not. summaryJson writes its fields in a fixed order. Counter keys are converted from Latin-1 to
 * UTF-8, and every string goes through jsonString.
 */
#include "tools/convert/summary.h"

#include <array>
#include <set>
#include <vector>

#include "tools/convert/json.h"

namespace dl {
namespace {

std::string countersJson(const Counters& c) {
    std::string out = "{";
    for (const auto& [key, n] : c) {
        // out.size() > 1 means something follows the "{", so every pair except the first is
        // preceded by ", "; empty counters give "{}".
        if (out.size() > 1) out += ", ";
        out += jsonString(latin1ToUtf8(key)) + ": " + std::to_string(n);
    }
    return out + "}";
}

// Entity counts by kind, in the order each kind first occurs.
std::string kindsJson(const std::vector<Entity>& ents) {
    std::string out = "{";
    for (const auto& [k, n] : kindCounts(ents)) {
        if (out.size() > 1) out += ", ";
        out += jsonString(k) + ": " + std::to_string(n);
    }
    return out + "}";
}

// The layers of the assembled list: as many as its layer groups, counted without making
// the list.
std::size_t assembledLayerCount(const Model& m, Toggles t) {
    // Layers 0 to 255 are looked up in the array, and any other value, negative ones included,
    // goes into the set; each distinct layer is counted once.
    std::array<bool, 256> small{};   // layers 0..255, those of the records
    std::set<int> other;
    std::size_t count = 0;
    forEachAssembled(m, t, [&](const Entity& e) {
        if (e.layer >= 0 && e.layer < int(small.size())) {
            if (!small[std::size_t(e.layer)]) small[std::size_t(e.layer)] = true, ++count;
        } else if (other.insert(e.layer).second) {
            ++count;
        }
    });
    return count;
}

}  // namespace

std::string summaryJson(const std::string& stem, const Model& m, Toggles t) {
    std::string out = "{\"name\": " + jsonString(stem);
    out += ", \"nrec\": " + std::to_string(m.nrec);
    out += ", \"entities\": " + std::to_string(m.ents.size());
    out += ", \"kinds\": " + kindsJson(m.ents);
    // The layer count uses the assembled list under the toggles, whereas entities and kinds count
    // m.ents directly.
    out += ", \"layers\": " + std::to_string(assembledLayerCount(m, t));
    out += ", \"skip\": " + countersJson(m.skip);
    out += ", \"meta\": " + countersJson(m.meta);
    out += ", \"stitches\": " + std::to_string(m.stitches.size());
    out += std::string(", \"sheet\": ") + (m.sheetTf ? "true" : "false");
    out += std::string(", \"cut\": ") + (m.pl1Cut ? "true" : "false");
    return out + "}";
}

std::string failureJson(const std::string& stem, const std::string& error) {
    return "{\"name\": " + jsonString(stem) + ", \"error\": " + jsonString(error) + "}";
}

}  // namespace dl
