#include "tools/convert/summary.h"

#include <vector>

#include "tools/convert/json.h"

namespace dl {
namespace {

std::string countersJson(const Counters& c) {
    std::string out = "{";
    for (const auto& [key, n] : c) {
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

}  // namespace

std::string summaryJson(const std::string& stem, const Model& m, Toggles t) {
    const auto list = assembleModel(m, t);
    const auto groups = groupByLayer(list);
    std::string out = "{\"name\": " + jsonString(stem);
    out += ", \"nrec\": " + std::to_string(m.nrec);
    out += ", \"entities\": " + std::to_string(m.ents.size());
    out += ", \"kinds\": " + kindsJson(m.ents);
    out += ", \"layers\": " + std::to_string(groups.size());
    out += ", \"skip\": " + countersJson(m.skip);
    out += ", \"meta\": " + countersJson(m.meta);
    out += ", \"stitches\": " + std::to_string(m.stitches.size());
    out += std::string(", \"sheet\": ") + (m.sheetTf ? "true" : "false");
    return out + "}";
}

std::string failureJson(const std::string& stem, const std::string& error) {
    return "{\"name\": " + jsonString(stem) + ", \"error\": " + jsonString(error) + "}";
}

}  // namespace dl
