/*
 * Writes a LandXML 1.2 document as one string: the header, imperial units, an optional coordinate
 * system, the surveyed points as CgPoints, then each parcel's courses as Line and Curve elements
 * inside CoordGeom. A course end is tied to a CgPoint by pntRef when a surveyed point lies within
 * kPointRefFeet of it; PointIndex finds that point and is built once per call over in.points. Text
 * from the drawing passes through utf8, and every attribute value through xmlEscaped. Coordinates
 * are written northing first, to four decimals.
 */
#include "survey/landxml.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "core/decimals.h"
#include "core/geometry.h"

namespace dl {
namespace {

// Drawing text is Latin-1, one byte a character; XML wants UTF-8, and has no place for
// control characters.
std::string utf8(const std::string& s) {
    std::string out;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        // Every control character, tab and line end included, becomes a space.
        if (c < 0x20) out += ' ';
        else if (c < 0x80) out += ch;
        else {
            // Each Latin-1 byte is its own code point, so two UTF-8 bytes hold it: 0xE9 becomes
            // 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The leading space lets attributes be chained straight after a tag name.
std::string attr(const std::string& name, const std::string& value) { return " " + name + "=\"" + xmlEscaped(value) + "\""; }

// LandXML lists northing before easting, so y comes first.
std::string northEast(Pt p) { return fixedDecimals(p.y, 4) + " " + fixedDecimals(p.x, 4); }

// The surveyed points, looked up by place.
class PointIndex {
public:
    // Holds pointers into the vector, so the points must outlive the index; landXml builds and
    // uses it within one call.
    explicit PointIndex(const std::vector<SurveyPoint>& points) {
        for (const SurveyPoint& p : points) byX_.emplace(p.p.x, &p);
    }
    const SurveyPoint* at(Pt p) const {
        const SurveyPoint* best = nullptr;
        // The multimap narrows the search to eastings within kPointRefFeet either side; the true
        // distance then decides. The nearest point wins, a tie keeps the one found first, and none
        // within reach gives null.
        for (auto it = byX_.lower_bound(p.x - kPointRefFeet); it != byX_.end() && it->first <= p.x + kPointRefFeet; ++it)
            if (dist(it->second->p, p) <= kPointRefFeet && (!best || dist(it->second->p, p) < dist(best->p, p))) best = it->second;
        return best;
    }

private:
    std::multimap<double, const SurveyPoint*> byX_;
};

std::string pointElement(const char* tag, Pt p, const PointIndex& index) {
    const SurveyPoint* sp = index.at(p);
    return std::string("<") + tag + (sp ? attr("pntRef", std::to_string(sp->number)) : "") + ">" + northEast(p) + "</" + tag + ">";
}

std::string courseElement(const Course& c, const PointIndex& index) {
    // ends holds the Start element.
    const std::string ends = pointElement("Start", c.start, index);
    const std::string end = pointElement("End", c.end, index);
    if (c.kind == Course::Kind::Line)
        return "        <Line" + attr("length", fixedDecimals(c.length(), 4)) + ">" + ends + end + "</Line>\n";
    const double delta = c.delta();
    // The delta is written in degrees to eight decimals. The chord is 2R·sin(Δ/2): R = 1000 and Δ
    // = 90° give 1414.2136. A curve's children come in the order Start, Center, End.
    return "        <Curve" + attr("rot", c.clockwise ? "cw" : "ccw") + attr("radius", fixedDecimals(c.radius, 4)) +
           attr("delta", fixedDecimals(delta * 180 / std::numbers::pi, 8)) + attr("length", fixedDecimals(c.length(), 4)) +
           attr("chord", fixedDecimals(2 * c.radius * std::sin(delta / 2), 4)) + ">" + ends +
           "<Center>" + northEast(c.centre) + "</Center>" + end + "</Curve>\n";
}

}  // namespace

std::string xmlEscaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        // Each character is replaced at most once, so an escaped entity is never escaped again.
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string landXml(const LandXmlInput& in) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\"" + attr("version", "1.2") + attr("date", in.date) +
         attr("time", in.time) + ">\n";
    x += "  <Units><Imperial" + attr("areaUnit", "squareFoot") + attr("linearUnit", in.usSurveyFoot ? "USSurveyFoot" : "foot") +
         attr("volumeUnit", "cubicFeet") + attr("temperatureUnit", "fahrenheit") + attr("pressureUnit", "inHG") +
         attr("angularUnit", "decimal degrees") + attr("directionUnit", "decimal degrees") + "/></Units>\n";
    // The element is written only when an EPSG code or a name is given, and carries only the parts
    // that are present.
    if (in.epsg || !in.crsName.empty())
        x += "  <CoordinateSystem" + (in.crsName.empty() ? "" : attr("name", utf8(in.crsName))) +
             (in.epsg ? attr("epsgCode", *in.epsg) : "") + "/>\n";
    if (!in.points.empty()) {
        x += "  <CgPoints>\n";
        for (const SurveyPoint& p : in.points)
            x += "    <CgPoint" + attr("name", std::to_string(p.number)) + (p.desc.empty() ? "" : attr("desc", utf8(p.desc))) +
                 ">" + northEast(p.p) + " " + fixedDecimals(p.z, 4) + "</CgPoint>\n";
        x += "  </CgPoints>\n";
    }
    if (!in.parcels.empty()) {
        // The index is built only when there are parcels to refer to points.
        const PointIndex index(in.points);
        x += "  <Parcels>\n";
        for (const Parcel& p : in.parcels) {
            x += "    <Parcel" + attr("name", utf8(p.name)) + (p.drawing.empty() ? "" : attr("desc", utf8(p.drawing))) +
                 attr("area", fixedDecimals(p.area, 4)) + ">\n      <CoordGeom>\n";
            for (const Course& c : p.courses) x += courseElement(c, index);
            x += "      </CoordGeom>\n    </Parcel>\n";
        }
        x += "  </Parcels>\n";
    }
    return x + "</LandXML>\n";
}

}  // namespace dl
