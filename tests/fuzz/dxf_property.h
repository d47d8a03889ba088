// What the DXF verifier may say about the writer's own text. The writer frames every
// group correctly, so the only issues it can earn are about values: a number that a
// plain decimal cannot carry (below one millionth, 1e21 and above, NaN, infinite) and a
// size of zero. An entity list whose every written number is plainly writable and whose
// sizes are positive must pass without any issue.
#pragma once

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "core/model.h"
#include "export/verify.h"

namespace dl::fuzz {

// A number the writer puts out as a plain decimal.
inline bool plainNumber(double v) {
    if (v == 0) return true;
    const double a = std::fabs(v);
    return std::isfinite(v) && a >= 1e-6 && a < 1e21;
}

inline bool plainDegrees(double radians) { return plainNumber(radians * 180 / std::numbers::pi); }

struct PlainCheck {
    bool ok = true;
    void num(double v) { ok = ok && plainNumber(v); }
    void operator()(const Line& l) { num(l.x1), num(l.y1), num(l.x2), num(l.y2); }
    void operator()(const Pline& p) {
        for (const Pt& q : p.pts) num(q.x), num(q.y);
    }
    void operator()(const Text& t) {
        num(t.x), num(t.y), num(t.h);
        ok = ok && t.h > 0;
        if (!std::isnan(t.rot) && t.rot != 0) ok = ok && plainDegrees(t.rot);
    }
    void operator()(const Arc& a) {
        num(a.cx), num(a.cy), num(a.r);
        ok = ok && a.r > 0 && plainDegrees(a.a1) && plainDegrees(a.a2);
    }
    void operator()(const Insert& i) {
        num(i.x), num(i.y);
        for (const auto& s : {i.sx, i.sy})
            if (s && *s != 0 && !std::isnan(*s)) num(*s);
        if (!std::isnan(i.rotDeg)) num(i.rotDeg);
    }
};

inline bool plainlyWritable(const std::vector<Entity>& list) {
    PlainCheck c;
    for (const Entity& e : list) std::visit(c, e.g);
    return c.ok;
}

inline bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A value issue that the entities may earn; anything else is the writer's fault.
inline bool valueIssue(const DxfIssue& i) {
    return startsWith(i.msg, "bad number ") || i.msg == "TEXT zero size" || i.msg == "ARC zero size" ||
           i.msg == "CIRCLE zero size" || i.msg == "INSERT zero scale";
}

// The verifier stops walking after its eighth issue, which leaves brackets open and adds
// "unbalanced structure"; only then may that issue follow value issues.
inline void requireSoundDxf(std::string_view text, const std::vector<DxfIssue>& issues, bool plain) {
    if (plain && !issues.empty()) std::abort();
    for (std::size_t k = 0; k < issues.size(); ++k) {
        const bool cutShort = k > 8 && k + 1 == issues.size() && issues[k].msg == "unbalanced structure";
        if (!valueIssue(issues[k]) && !cutShort) std::abort();
    }
    for (unsigned char c : text)
        if (c != '\n' && (c < 0x20 || c > 0x7E)) std::abort();
}

}  // namespace dl::fuzz
