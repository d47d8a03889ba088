// What the DXF verifier may say about the writer's own text. The writer frames every
// group correctly, so the only issues it can earn are about values: a number that a
// plain decimal cannot carry (below one millionth, 1e21 and above, NaN, infinite) and a
// size of zero. An entity list whose every written number is plainly writable and whose
// sizes are positive must pass without any issue. Whatever the entities, every angle in
// the ENTITIES section is a finite number within a million degrees either way, the
// range CAD programs handle.
#pragma once

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "core/model.h"
#include "export/dxf.h"
#include "export/verify.h"

namespace dl::fuzz {

// A number the writer puts out as a plain decimal.
inline bool plainNumber(double v) {
    if (v == 0) return true;
    const double a = std::fabs(v);
    return std::isfinite(v) && a >= 1e-6 && a < 1e21;
}

inline double degrees(double radians) { return radians * 180 / std::numbers::pi; }

// The numbers that the writer puts out for each entity it writes; angles as it writes
// them, beyond a million degrees brought into one turn (dxfAngle, dxfArcAngles).
struct PlainCheck {
    bool ok = true;
    void num(double v) { ok = ok && plainNumber(v); }
    void rotation(double deg) {   // no group 50 for 0 or a value that is not a finite number
        if (deg != 0 && std::isfinite(deg)) num(dxfAngle(deg));
    }
    void operator()(const Line& l) { num(l.x1), num(l.y1), num(l.x2), num(l.y2); }
    void operator()(const Pline& p) {
        for (const Pt& q : p.pts) num(q.x), num(q.y);
    }
    void operator()(const Text& t) {
        num(t.x), num(t.y), num(t.h);
        ok = ok && t.h > 0;
        rotation(degrees(t.rot));
    }
    void operator()(const Arc& a) {
        num(a.cx), num(a.cy), num(a.r);
        const DxfArcAngles w = dxfArcAngles(degrees(a.a1), degrees(a.a2));
        num(w.start), num(w.end);
        ok = ok && a.r > 0;
    }
    void operator()(const Insert& i) {
        num(i.x), num(i.y);
        for (const auto& s : {i.sx, i.sy})
            if (s && *s != 0 && !std::isnan(*s)) num(*s);
        rotation(i.rotDeg);
    }
};

// Entities that the writer leaves out write nothing, so they cannot spoil the text.
inline bool plainlyWritable(const std::vector<Entity>& list) {
    PlainCheck c;
    for (const Entity& e : list)
        if (!dxfLeavesOut(e)) std::visit(c, e.g);
    return c.ok;
}

// Every angle of the ENTITIES section (50 and 51 of an ARC, 50 of a TEXT or an INSERT)
// is a finite number within +-10^6 degrees. Block contents, the library's own, are not
// looked at.
inline bool anglesInRange(std::string_view text) {
    const std::size_t at = text.find("\n2\nENTITIES\n");
    if (at == std::string_view::npos) return false;
    std::string_view rest = text.substr(at + 12);
    std::string_view kind;
    while (!rest.empty()) {
        const std::size_t nl1 = rest.find('\n');
        const std::size_t nl2 = nl1 == std::string_view::npos ? nl1 : rest.find('\n', nl1 + 1);
        if (nl2 == std::string_view::npos) return false;
        const std::string_view code = rest.substr(0, nl1), value = rest.substr(nl1 + 1, nl2 - nl1 - 1);
        rest.remove_prefix(nl2 + 1);
        if (code == "0") kind = value;
        const bool angle = (code == "50" && (kind == "ARC" || kind == "TEXT" || kind == "INSERT")) ||
                           (code == "51" && kind == "ARC");
        if (!angle) continue;
        const std::string v(value);
        char* end = nullptr;
        const double d = std::strtod(v.c_str(), &end);
        if (v.empty() || *end != '\0' || !std::isfinite(d) || std::fabs(d) > 1e6) return false;
    }
    return true;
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
    if (!anglesInRange(text)) std::abort();
}

}  // namespace dl::fuzz
