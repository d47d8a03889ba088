// Layer definitions are records on raw layer 0x1e whose text (type letter followed by
// the payload bytes) reads "number,name,pen,linetype,..." with at least five fields.
#include "core/layers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "core/record_walk.h"
#include "core/text.h"

namespace dl {
namespace {

// Fields are padded with ASCII white space and the no-break space alike.
std::string_view trimField(std::string_view s) { return trim(s, isSpaceOrNbsp); }

std::vector<std::string_view> splitCommas(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = s.find(',', start);
        if (comma == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, comma - start));
        start = comma + 1;
    }
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A decimal number literal: sign, digits with an optional fraction, optional exponent;
// or a signed "Infinity". Anything else is not a number.
bool isDecimalLiteral(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (s.substr(i) == "Infinity") return true;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

// Pen number: the field read as a decimal number (empty reads as 0); 7 when that is 0
// or the field is not a number.
double penValue(std::string_view field) {
    const std::string_view t = trimField(field);
    if (t.empty() || !isDecimalLiteral(t)) return 7;
    const std::string s(t);
    const double v = std::strtod(s.c_str(), nullptr);
    return v == 0 ? 7 : v;
}

// Decimal value of a digit string; none when it does not fit an int.
std::optional<int> layerNumber(std::string_view digits) {
    long long v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        if (v > INT_MAX) return std::nullopt;
    }
    return static_cast<int>(v);
}

}  // namespace

void readLayerTable(const Pl1Store& store, Bytes pl1, std::map<int, LayerDef>& layers) {
    std::string text;
    for (const Pl1Record& r : store.recs) {
        if (r.layer != kLayerDefByte) continue;
        text.assign(1, static_cast<char>(r.type));
        if (r.plen > 0) text.append(reinterpret_cast<const char*>(pl1.data() + r.off), r.plen);
        const auto fields = splitCommas(text);
        if (fields.size() < 5) continue;
        const std::string_view num = trimField(fields[0]);
        if (!allDigits(num)) continue;
        const auto n = layerNumber(num);
        if (!n) continue;
        LayerDef def;
        const std::string_view name = trimField(fields[1]);
        def.name = name.empty() ? "NONE" : std::string(name);
        def.pen = penValue(fields[2]);
        const std::string_view lt = trimField(fields[3]);
        def.lt = lt.empty() ? "A" : std::string(lt);
        layers[*n] = def;
    }
}

}  // namespace dl
