#include "core/pool.h"

#include <cmath>
#include <unordered_set>

namespace dl {

std::optional<std::string> pl2String(Bytes pool, std::size_t off) {
    if (off >= pool.size()) return std::nullopt;
    std::string s;
    for (std::size_t i = off; i < pool.size() && s.size() < kMaxPoolString; ++i) {
        const std::uint8_t c = pool[i];
        if (c == 0) break;
        if (c < 32 || c > 126) return std::nullopt;
        s.push_back(static_cast<char>(c));
    }
    if (s.empty()) return std::nullopt;
    return s;
}

namespace {

// A slot value is plausible when finite and strictly between 0.001 and 1e7 in magnitude.
bool plausibleSlotValue(double v) {
    const double a = std::fabs(v);
    return std::isfinite(v) && a > 0.001 && a < 1e7;
}

}  // namespace

std::optional<Pt> ptByIndex(const PointSource& src, std::uint32_t number) {
    const std::size_t off = 16 * static_cast<std::size_t>(number);
    if (off + 16 <= src.pool.size()) {
        const double north = rdF64(src.pool.data() + off);
        const double east = rdF64(src.pool.data() + off + 8);
        if (plausibleSlotValue(north) && plausibleSlotValue(east)) return Pt{east, north};
    }
    if (src.crd) {
        auto it = src.crd->find(static_cast<int>(number));
        if (it != src.crd->end()) return it->second;
    }
    return std::nullopt;
}

namespace {

constexpr std::size_t kCrdHeader = 64;
constexpr std::size_t kCrdRecord = 51;
constexpr std::size_t kCrdDescription = 22;

// Spaces may only lead; then digits and points fill the field to its end.
bool validPointField(const std::uint8_t* f) {
    bool seenMark = false;
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t c = f[i];
        if (c == ' ' && !seenMark) continue;
        if ((c >= '0' && c <= '9') || c == '.') {
            seenMark = true;
            continue;
        }
        return false;
    }
    return seenMark;
}

// Printable bytes, then optionally a tail of 0 and 255 bytes only.
bool validDescription(const std::uint8_t* f) {
    bool inTail = false;
    for (std::size_t i = 0; i < kCrdDescription; ++i) {
        const std::uint8_t c = f[i];
        if (c == 0 || c == 255) {
            inTail = true;
        } else if (c < 32 || c > 126 || inTail) {
            return false;
        }
    }
    return true;
}

// The leading digits of the field with its spaces dropped, up to the first point.
std::optional<int> pointNumber(const std::uint8_t* f) {
    int n = 0;
    bool any = false;
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t c = f[i];
        if (c == ' ') continue;
        if (c == '.') break;
        n = n * 10 + (c - '0');
        any = true;
    }
    if (!any) return std::nullopt;
    return n;
}

// The printable part of a valid description field, before its tail of 0 or 255 bytes,
// without the spaces that pad it on the right.
std::string description(const std::uint8_t* field) {
    std::size_t n = 0;
    while (n < kCrdDescription && field[n] >= 32 && field[n] <= 126) ++n;
    while (n > 0 && field[n - 1] == ' ') --n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

}  // namespace

std::vector<SurveyPoint> readSurveyPoints(Bytes crd) {
    std::vector<SurveyPoint> out;
    std::unordered_set<int> seen;   // the first record with a number holds it
    std::size_t off = kCrdHeader;
    while (off + kCrdRecord <= crd.size()) {
        const std::uint8_t* r = crd.data() + off;
        if (validPointField(r) && validDescription(r + 29)) {
            const double a = rdF64(r + 5), b = rdF64(r + 13), z = rdF64(r + 21);
            if (std::isfinite(a) && std::isfinite(b) && std::isfinite(z) && std::fabs(a) < 1e9 &&
                std::fabs(b) < 1e9 && !(a == 0 && b == 0)) {
                if (auto n = pointNumber(r); n && seen.insert(*n).second)
                    out.push_back(SurveyPoint{*n, Pt{b, a}, z, description(r + 29)});
                off += kCrdRecord;
                continue;
            }
        }
        off += 1;
    }
    return out;
}

CrdPoints pointMap(const std::vector<SurveyPoint>& points) {
    CrdPoints map;
    for (const SurveyPoint& r : points) map.emplace(r.number, r.p);
    return map;
}

CrdPoints parseCRD(Bytes crd) { return pointMap(readSurveyPoints(crd)); }

}  // namespace dl
