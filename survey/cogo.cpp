/*
 * Reads one typed line and turns it into a report: either a chain of CRD point numbers handed to
 * the inverse report, or a start and record courses worked into a traverse. parseCogoEntry first
 * tries the text as a bare point list; otherwise it cuts the text into pieces, reads the start
 * from the front of the first piece, and reads each remaining piece as a course through tokensOf
 * and a Reader. cogoReport then looks up the start, picks point numbers above the highest in use,
 * and works the courses once into a Traverse (legs, length, misclosure, compass-rule points). Both
 * the table and the adjusted points are built from that one Traverse, and nothing is kept between
 * calls.
 */
#include "survey/cogo.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "core/angles.h"
#include "core/decimals.h"
#include "core/geometry.h"
#include "core/text.h"
#include "survey/measure.h"

namespace dl {
namespace {

// Angles are read in degrees and stay in degrees until a bearing or a curve's delta is turned into
// radians with this factor.
constexpr double kRad = kPi / 180;
// No survey course is longer; beyond it the arithmetic would lose the hundredths.
constexpr double kLongestFeet = 1e7;

// Shared message: readBearing gives it when a course starts with neither N, S nor DUE, and
// parseCogoEntry gives it when no courses follow the start.
const char* const kCourseForms =
    "a course is a bearing and a distance (N 86 58 48 W 512.39) or a curve (C R 1000 D 16 38 00 L)";

// ---- Reading the entry ----

// The entry cut at ";" and line ends, each piece trimmed; empty pieces dropped.
std::vector<std::string_view> piecesOf(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    // The test is <= rather than < so the text after the last separator is still read. When no
    // separator is left, find_first_of gives npos, which min clamps to the size; from then passes
    // the size and the loop ends. Example: "1;;A" gives "1" and "A", and the empty piece between
    // the semicolons is dropped.
    while (from <= text.size()) {
        const std::size_t at = std::min(text.find_first_of(";\n\r", from), text.size());
        const std::string_view piece = trim(text.substr(from, at - from), isAsciiSpace);
        if (!piece.empty()) out.push_back(piece);
        from = at + 1;
    }
    return out;
}

// True only when there is at least one digit and every other character is an ASCII space, comma,
// hyphen or semicolon, so "1-3" counts as a list but "1.5" or "1 N" does not.
bool isPointList(std::string_view text) {
    bool digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (!isAsciiSpace(static_cast<unsigned char>(c)) && c != ',' && c != '-' && c != ';') return false;
    }
    return digit;
}

std::optional<double> numberOf(std::string_view s) {
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be the number: "12x" is refused because end stops short. Infinity and
    // NaN, which from_chars can read, are refused too, so every number that reaches a course is
    // finite.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> wholeNumberOf(std::string_view s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // An int only; a value past INT_MAX fails with result_out_of_range, which pointNumbers reports
    // as too large.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Reads each run of digits as a number and skips everything else, so a hyphen separates rather
// than signs: "1-3" gives 1 and 3. On an overflowing run it sets err and returns an empty list.
std::vector<int> pointNumbers(std::string_view text, std::string& err) {
    std::vector<int> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        const std::size_t end = std::min(text.find_first_not_of("0123456789", i), text.size());
        const std::string_view digits = text.substr(i, end - i);
        const auto n = wholeNumberOf(digits);
        if (!n) {
            err = "point number " + std::string(digits) + " is too large";
            return {};
        }
        out.push_back(*n);
        i = end;
    }
    return out;
}

// The marks that may stand between degrees, minutes and seconds (UTF-8): degree and
// ordinal signs, primes, curly quotes. A Latin-1 degree sign is taken too.
bool skipAngleMark(std::string_view s, std::size_t& i) {
    for (const std::string_view mark : {"\u00b0", "\u00ba", "\u2032", "\u2033", "\u2019", "\u201d"})
        if (s.substr(i, mark.size()) == mark) {
            i += mark.size();
            return true;
        }
    // Reached only when no UTF-8 mark matches at i; i must lie inside s, which tokensOf's loop
    // ensures.
    if (static_cast<unsigned char>(s[i]) == 0xB0 || static_cast<unsigned char>(s[i]) == 0xBA) {
        ++i;
        return true;
    }
    return false;
}

// A course as words (upper case) and numbers: "N86°58'48\"W 512.39" is N 86 58 48 W
// 512.39. Spaces, hyphens, colons, commas and the angle marks only separate; Δ is D; any
// other mark is a token of its own that no course reads.
std::vector<std::string> tokensOf(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    // Tracks whether cur holds digits, so a change between letters and digits ends the token:
    // "12E" gives "12" and "E".
    bool number = false;
    const auto flush = [&] {
        if (!cur.empty()) out.push_back(std::move(cur));
        cur.clear();
    };
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isalpha(c)) {
            if (number) flush();
            number = false;
            cur += static_cast<char>(std::toupper(c));
            ++i;
        } else if (std::isdigit(c) || c == '.') {
            if (!number) flush();
            number = true;
            cur += static_cast<char>(c);
            ++i;
        } else if (isAsciiSpace(c) || c == '-' || c == ':' || c == ',' || c == '\'' || c == '"') {
            flush();
            ++i;
        } else if (s.substr(i, 2) == "\u0394") {
            flush();
            out.push_back("D");
            i += 2;
        } else if (skipAngleMark(s, i)) {
            flush();
        } else {
            flush();
            std::size_t len = 1;
            while (c >= 0x80 && i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
            out.push_back(std::string(s.substr(i, len)));
            i += len;
        }
    }
    flush();
    return out;
}

// Walks the tokens of one course; `why` says what was wrong.
struct Reader {
    // The course's tokens and a cursor into them; every reader advances i past what it used.
    std::vector<std::string> t;
    std::size_t i = 0;
    std::string why;

    bool done() const { return i >= t.size(); }
    bool isNumber() const { return !done() && numberOf(t[i]).has_value(); }
    // Moves past the current token only when it equals one of the words; otherwise i stays.
    bool take(std::initializer_list<const char*> words) {
        if (done()) return false;
        for (const char* w : words)
            if (t[i] == w) {
                ++i;
                return true;
            }
        return false;
    }
    // Only the first reason is kept, so a specific message from a nested reader is not replaced by
    // its caller's more general one. It returns false so callers can write return r.fail(...).
    bool fail(std::string reason) {
        if (why.empty()) why = std::move(reason);
        return false;
    }
};

// Degrees [minutes [seconds]]: only the last part may have decimals.
std::optional<double> readAngle(Reader& r) {
    // Takes up to three numbers greedily and stops at the first word, so "D 16 38 00 L" leaves L
    // unread. No part is negative, because tokensOf treats a hyphen as a separator. The range of
    // the degrees is checked by the callers. Example: 16 38 00 gives 16 + 38/60 = 16.6333 degrees.
    if (!r.isNumber()) return r.fail("no angle"), std::nullopt;
    double parts[3] = {0, 0, 0};
    int n = 0;
    while (n < 3 && r.isNumber()) parts[n++] = *numberOf(r.t[r.i++]);
    for (int k = 0; k + 1 < n; ++k)
        if (parts[k] != std::floor(parts[k])) return r.fail("only the last part of an angle may have decimals"), std::nullopt;
    if (parts[1] >= 60 || parts[2] >= 60) return r.fail("minutes and seconds run from 0 to 59"), std::nullopt;
    return parts[0] + parts[1] / 60 + parts[2] / 3600;
}

// A quadrant bearing ("N 86 58 48 W", "due E") as an azimuth.
std::optional<double> readBearing(Reader& r) {
    // "DUE" must be followed by a single direction letter; with no token left, way is empty and
    // the call fails.
    if (r.take({"DUE"})) {
        const std::string way = r.done() ? "" : r.t[r.i++];
        if (way == "N") return 0.0;
        if (way == "E") return kPi / 2;
        if (way == "S") return kPi;
        if (way == "W") return 3 * kPi / 2;
        return r.fail("\"due\" takes N, E, S or W"), std::nullopt;
    }
    // This is read before take, because take moves past the letter.
    const bool north = !r.done() && r.t[r.i] == "N";
    if (!r.take({"N", "S"})) return r.fail(kCourseForms), std::nullopt;
    const auto angle = readAngle(r);
    if (!angle) return std::nullopt;
    if (*angle > 90) return r.fail("a bearing's angle runs from 0 to 90 degrees"), std::nullopt;
    const bool east = !r.done() && r.t[r.i] == "E";
    if (!r.take({"E", "W"})) return r.fail("a bearing ends in E or W"), std::nullopt;
    const double a = *angle * kRad;
    // Quadrant to azimuth, clockwise from north: N 30 E is 30°, N 30 W is 330°, S 30 E is 150° and
    // S 30 W is 210°.
    return north ? (east ? a : 2 * kPi - a) : (east ? kPi - a : kPi + a);
}

std::optional<double> readFeet(Reader& r, const char* what) {
    if (!r.isNumber()) return r.fail(std::string("no ") + what), std::nullopt;
    const double v = *numberOf(r.t[r.i++]);
    // The form !(v > 0) refuses zero and negatives. The limit in the message is kLongestFeet
    // written out.
    if (!(v > 0) || v > kLongestFeet) return r.fail(std::string("the ") + what + " must be more than 0 and at most 10,000,000 ft"), std::nullopt;
    // An optional unit word after the number is consumed.
    r.take({"FT", "FEET"});
    return v;
}

bool readLine(Reader& r, RecordCourse& c) {
    const auto az = readBearing(r);
    if (!az) return false;
    const auto d = readFeet(r, "distance");
    if (!d) return false;
    // Fields are written only after both parts are read, so the course is left untouched on
    // failure.
    c.azimuth = *az;
    c.distance = *d;
    return true;
}

bool readCurve(Reader& r, RecordCourse& c) {
    std::optional<double> radius, delta;
    std::optional<bool> right;
    while (!r.done()) {
        const std::string& w = r.t[r.i];
        // "R" is both the radius key and "right": it is the radius only when a number follows. In
        // "C R 1000 D 16 38 00 R", the first R takes 1000 and the last R means right. Keys may
        // come in any order, and a repeated key overwrites the earlier value.
        const bool valueFollows = r.i + 1 < r.t.size() && numberOf(r.t[r.i + 1]);
        if ((w == "R" && valueFollows) || w == "RADIUS") {
            ++r.i;
            if (!(radius = readFeet(r, "radius"))) return false;
        } else if (w == "D" || w == "DELTA") {
            ++r.i;
            if (!(delta = readAngle(r))) return false;
            // Checked after readAngle, so a delta of 0 or of 360 and more is refused even though
            // each of its parts was valid.
            if (!(*delta > 0 && *delta < 360)) return r.fail("a curve's delta runs above 0 and below 360 degrees");
        } else if (w == "L" || w == "LEFT" || w == "R" || w == "RIGHT") {
            ++r.i;
            right = w[0] == 'R';
        } else if (w == "CB" || w == "CHORD") {
            ++r.i;
            if (!(c.chordAzimuth = readBearing(r))) return false;
        } else {
            // Any other token ends the course with an error, so words left over cannot pass
            // silently.
            return r.fail("\"" + w + "\" is not part of a curve (R radius, D delta, L or R, CB chord bearing)");
        }
    }
    // The chord bearing is the only optional key.
    if (!radius || !delta || !right) return r.fail("a curve needs a radius (R), a delta (D) and L or R");
    c.curve = true;
    c.radius = *radius;
    c.delta = *delta * kRad;
    c.right = *right;
    return true;
}

// One course, or none with `why` set.
std::optional<RecordCourse> readCourse(std::string_view text, std::string& why) {
    Reader r{tokensOf(text), 0, {}};
    RecordCourse c;
    c.text = std::string(text);
    // A leading C or CURVE selects the curve reader; any other first token is read as a line's
    // bearing.
    const bool ok = r.take({"C", "CURVE"}) ? readCurve(r, c) : readLine(r, c);
    if (ok && !r.done()) r.fail("\"" + r.t[r.i] + "\" after the course is not understood");
    // Every false path and any leftover token set why, so success is judged by why alone.
    if (!r.why.empty()) {
        why = r.why;
        return std::nullopt;
    }
    return c;
}

// A number at the front of `s`, with its sign, taken off it.
std::optional<double> takeNumber(std::string_view& s) {
    if (s.empty()) return std::nullopt;
    std::size_t n = 0;
    if (n < s.size() && (s[n] == '-' || s[n] == '+')) ++n;
    while (n < s.size() && (std::isdigit(static_cast<unsigned char>(s[n])) || s[n] == '.')) ++n;
    const auto v = numberOf(s.substr(s[0] == '+' ? 1 : 0, n - (s[0] == '+' ? 1 : 0)));
    if (v) s = trim(s.substr(n), isAsciiSpace);
    return v;
}

// The start at the front of the first piece: "N,E" or a point number; the rest of the
// piece, if any, is the first course.
bool readStart(std::string_view& piece, CogoEntry& e) {
    std::string_view s = piece;
    // The leading run of sign, digit and dot characters, kept so that a point number can be
    // checked as a whole int: "12.5 N ..." reads 12.5 but fails here.
    const std::string_view number = s.substr(0, s.find_first_not_of("+-0123456789."));
    const auto first = takeNumber(s);
    if (!first) return false;
    // A comma after the first number means coordinates; anything else means a point number.
    if (!s.empty() && s[0] == ',') {
        s = trim(s.substr(1), isAsciiSpace);
        const auto east = takeNumber(s);
        if (!east || std::fabs(*first) > 1e9 || std::fabs(*east) > 1e9) return false;
        // The entry gives northing first, while Pt holds easting as x and northing as y.
        e.startAt = Pt{*east, *first};
    } else {
        const auto n = wholeNumberOf(number);
        if (!n) return false;
        e.startPoint = *n;
    }
    // Whatever follows the start, such as "N 45 E 100" after "12 N 45 E 100", is handed back as
    // the first course.
    piece = s;
    return true;
}

// ---- Working the traverse ----

// A course worked out from the record: where it runs (its chord, for a curve), its length
// along the ground, and the signed area between a curve and its chord (positive where the
// curve bulges out of a counter-clockwise figure, to the right of the chord).
struct Leg {
    Pt from, to;
    double length = 0;
    double segment = 0;
    // dn is the latitude (change in y, northing) and de is the departure (change in x, easting).
    double dn() const { return to.y - from.y; }
    double de() const { return to.x - from.x; }
};

// Azimuths run clockwise from north, so easting takes the sine and northing the cosine: an azimuth
// of 90° moves d feet east.
Pt along(Pt from, double azimuth, double d) { return {from.x + d * std::sin(azimuth), from.y + d * std::cos(azimuth)}; }

std::vector<Leg> legsOf(Pt start, const std::vector<RecordCourse>& courses) {
    std::vector<Leg> legs;
    Pt at = start;
    // Its starting value is never used by a curve, because parseCogoEntry refuses a first curve
    // without a chord bearing.
    double tangent = 0;   // the direction in which the last course ended
    for (const RecordCourse& c : courses) {
        Leg l;
        l.from = at;
        if (!c.curve) {
            l.to = along(at, c.azimuth, c.distance);
            l.length = c.distance;
            tangent = c.azimuth;
        } else {
            const double turn = c.right ? 1 : -1;
            // The chord runs half the delta past the tangent in, so a given chord bearing is
            // turned back by half the delta to find that tangent.
            const double in = c.chordAzimuth ? *c.chordAzimuth - turn * c.delta / 2 : tangent;
            // Example: R = 1000 and delta = 90° turning right with in = 0 gives a chord at 45° of
            // 2·1000·sin 45° = 1414.21 ft from (0,0) to (1000,1000). The arc length is 1570.80 ft
            // and the tangent out is 90°.
            l.to = along(at, in + turn * c.delta / 2, 2 * c.radius * std::sin(c.delta / 2));
            l.length = c.radius * c.delta;
            // The segment area is R²/2·(Δ − sin Δ). A right turn bulges to the left of its chord,
            // so its sign is negative: −285398 sq ft in the example above.
            l.segment = -turn * c.radius * c.radius / 2 * (c.delta - std::sin(c.delta));
            tangent = in + turn * c.delta;
        }
        legs.push_back(l);
        at = l.to;
    }
    return legs;
}

// The area of the figure through the points (the last back to the first) with the curves'
// segments.
double areaOf(const std::vector<Pt>& pts, const std::vector<Leg>& legs) {
    // Shoelace sum over the closed ring, halved, plus the signed segments, then made positive. The
    // segments' signs assume a counter-clockwise figure, and that is the figure the shoelace sum
    // counts as positive.
    double s = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Pt p = pts[i], q = pts[(i + 1) % pts.size()];
        s += p.x * q.y - q.x * p.y;
    }
    s /= 2;
    for (const Leg& l : legs) s += l.segment;
    return std::fabs(s);
}

// The compass rule: the points of the traverse with each course's latitude and departure
// corrected by its share of the misclosure; the last comes back to the start exactly.
struct Adjustment {
    std::vector<Pt> corrections;   // (ΔE, ΔN) per course
    std::vector<Pt> points;        // the start, then the end of every course
};

Adjustment compassRule(const std::vector<Leg>& legs, const Misclosure& m, double length) {
    Adjustment a;
    a.points.push_back(legs.front().from);
    for (const Leg& l : legs) {
        const Pt c{m.east * l.length / length, m.north * l.length / length};
        a.corrections.push_back(c);
        const Pt last = a.points.back();
        // Each adjusted point is built on the adjusted point before it, so corrections accumulate
        // along the traverse.
        a.points.push_back({last.x + l.de() + c.x, last.y + l.dn() + c.y});
    }
    // The corrections add up to the misclosure, so the last point lands on the start; setting it
    // exactly removes rounding left over from the floating-point sums.
    a.points.back() = a.points.front();
    return a;
}

// The traverse worked out once for the table and the points.
struct Traverse {
    std::vector<Leg> legs;
    double length = 0;       // along the ground
    Misclosure misclosure;   // from where the courses end back to the start
    Adjustment adjusted;
};

Traverse traverseOf(Pt start, const std::vector<RecordCourse>& courses) {
    Traverse t;
    t.legs = legsOf(start, courses);
    for (const Leg& l : t.legs) t.length += l.length;
    // The start minus where the last leg ends, so the misclosure points from the end back to the
    // start.
    t.misclosure = {start.y - t.legs.back().to.y, start.x - t.legs.back().to.x};
    t.adjusted = compassRule(t.legs, t.misclosure, t.length);
    return t;
}

// Feet to the thousandth, without a sign on what rounds to nothing.
std::string thousandths(double v) {
    const std::string s = fixedDecimals(v, 3);
    // A value such as −0.0004 would print as "-0.000"; it is shown as "0.000".
    return s == "-0.000" ? "0.000" : s;
}

struct Numbering {
    int start = 0;
    int firstNew = 0;   // the end of course 1; the others follow
};

// The start keeps its CRD number; a start by coordinates and the ends of the courses take
// the numbers after the highest in use.
std::optional<Numbering> numberingOf(const CogoEntry& e, const std::vector<SurveyPoint>& crd, std::string& err) {
    // The start's own number counts as in use. With no CRD points and a start by coordinates,
    // numbering begins at 1.
    long long highest = e.startPoint.value_or(0);
    for (const SurveyPoint& p : crd) highest = std::max<long long>(highest, p.number);
    // The sum is done in long long so it cannot overflow int. The course count bounds the new
    // numbers: a start by coordinates, plus the end of every course but the last.
    if (highest + 1 + (long long)(e.courses.size()) > INT_MAX) {
        err = "no point numbers are left above " + std::to_string(highest) + " for the traverse's points";
        return std::nullopt;
    }
    int next = int(highest + 1);
    Numbering n;
    // Example: with a highest number of 100, a start by coordinates and 3 courses, the start is
    // 101 and the course ends are 102 and 103; the third course ends on the start. A start on
    // point 7 keeps 7, and the ends begin at 101.
    n.start = e.startPoint ? *e.startPoint : next++;
    n.firstNew = next;
    return n;
}

ReportTable traverseTable(const CogoEntry& e, const Traverse& tr, const Numbering& num, bool adjust) {
    const std::vector<Leg>& legs = tr.legs;
    const Adjustment& adj = tr.adjusted;
    const Pt start = legs.front().from;

    ReportTable t;
    t.title = adjust ? "record traverse adjusted by the compass rule" : "record traverse and closure";
    t.header = {"course", "record", "bearing", "distance ft", "\u0394N", "\u0394E"};
    if (adjust)
        t.header.insert(t.header.end(), {"correction \u0394N", "correction \u0394E", "adjusted bearing", "adjusted distance ft"});
    t.header.insert(t.header.end(), {"point", "N", "E"});

    // The start row has blank cells except its label and the last three columns (point, N, E), so
    // it lines up with the course rows.
    std::vector<std::string> first(t.header.size());
    first[0] = "start";
    first[first.size() - 3] = std::to_string(num.start);
    first[first.size() - 2] = thousandths(start.y);
    first[first.size() - 1] = thousandths(start.x);
    t.rows.push_back(first);
    std::vector<Pt> computed{start};
    for (std::size_t i = 0; i < legs.size(); ++i) {
        const Leg& l = legs[i];
        const bool last = i + 1 == legs.size();
        // Bearing and distance come from the leg's end points, so a curve's row shows its chord.
        std::vector<std::string> row = {std::to_string(i + 1), e.courses[i].text, brg(l.de(), l.dn()),
                                        thousandths(dist(l.from, l.to)), thousandths(l.dn()), thousandths(l.de())};
        Pt at = l.to;
        // The unadjusted last course ends off the start by the misclosure, so it gets no number;
        // adjusted, it ends on the start and takes the start's number.
        std::string number = last ? "" : std::to_string(num.firstNew + int(i));
        if (adjust) {
            const Pt c = adj.corrections[i], from = adj.points[i];
            at = adj.points[i + 1];
            row.insert(row.end(), {thousandths(c.y), thousandths(c.x), brg(at.x - from.x, at.y - from.y),
                                   thousandths(dist(from, at))});
            if (last) number = std::to_string(num.start);
        }
        row.insert(row.end(), {number, thousandths(at.y), thousandths(at.x)});
        t.rows.push_back(std::move(row));
        // The unadjusted ends are collected for the area. The last one is not the start, so the
        // closing side from it back to the start is also part of the area's polygon.
        computed.push_back(l.to);
    }

    t.rows.push_back(summaryLine("courses", std::to_string(legs.size())));
    t.rows.push_back(summaryLine("length", fixedDecimals(tr.length, 2), "ft"));
    for (auto& row : misclosureRows(tr.misclosure, tr.length)) t.rows.push_back(std::move(row));
    for (auto& row : areaRows("", areaOf(computed, legs))) t.rows.push_back(std::move(row));
    if (adjust) {
        // The last adjusted point repeats the start and is dropped, so the ring is not closed
        // twice.
        const std::vector<Pt> ring(adj.points.begin(), adj.points.end() - 1);
        for (auto& row : areaRows("adjusted ", areaOf(ring, legs))) t.rows.push_back(std::move(row));
    }
    return t;
}

std::vector<SurveyPoint> adjustedPoints(const Traverse& tr, const Numbering& num, const SurveyPoint& start) {
    const Adjustment& adj = tr.adjusted;
    // The start keeps its CRD record but takes the table's start number; a start by coordinates
    // comes in numbered 0 and gets a new number here.
    std::vector<SurveyPoint> out{start};
    out.front().number = num.start;
    // Index 0 (the start) and the last point (equal to the start) are skipped, so point i is the
    // end of course i, numbered firstNew + i − 1.
    for (std::size_t i = 1; i + 1 < adj.points.size(); ++i)
        out.push_back({num.firstNew + int(i) - 1, adj.points[i], 0, "adjusted end of course " + std::to_string(i)});
    return out;
}

const SurveyPoint* pointNumbered(const std::vector<SurveyPoint>& crd, int n) {
    // Linear search that returns the first match. The pointer points into crd and is valid only
    // while crd is unchanged.
    const auto it = std::find_if(crd.begin(), crd.end(), [n](const SurveyPoint& p) { return p.number == n; });
    return it == crd.end() ? nullptr : &*it;
}

std::string notFound(int n, const std::vector<SurveyPoint>& crd) {
    return "no point " + std::to_string(n) + (crd.empty() ? ": no CRD points are loaded" : " among the CRD points");
}

CogoResult inverseOfPoints(const std::vector<int>& numbers, const std::vector<SurveyPoint>& crd) {
    CogoResult r;
    std::vector<ChainPoint> chain;
    for (const int n : numbers) {
        const SurveyPoint* p = pointNumbered(crd, n);
        // The first number not found stops the report.
        if (!p) {
            r.error = notFound(n, crd);
            return r;
        }
        chain.push_back({p->p, n});
    }
    // Only four numbers or more that return to the first one form a figure: "1 2 1" stays an open
    // chain.
    const bool closed = numbers.size() >= 4 && numbers.front() == numbers.back();
    r.table = inverseReport(chain, closed ? ChainShape::Figure : ChainShape::Open);
    return r;
}

}  // namespace

std::optional<CogoEntry> parseCogoEntry(std::string_view text, std::string& err) {
    CogoEntry e;
    if (isPointList(text)) {
        // err is set here only when a run of digits overflows int.
        e.points = pointNumbers(text, err);
        if (!err.empty()) return std::nullopt;
        if (e.points.size() >= 2) return e;
    }
    std::vector<std::string_view> pieces = piecesOf(text);
    // A single number passes isPointList but leaves points non-empty, so it gets this message
    // rather than being read as a start with no courses. Blank text gives no pieces at all.
    if (pieces.empty() || !e.points.empty()) {
        err = "give two point numbers or more (1 3 4 2 1), or a starting point and courses (1; N 86 58 48 W 512.39; ...)";
        return std::nullopt;
    }
    std::string_view head = pieces.front();
    if (!readStart(head, e)) {
        err = "the start could not be read: \"" + std::string(pieces.front()) + "\" \u2014 give a CRD point number or N,E";
        return std::nullopt;
    }
    // An empty rest means the first piece held only the start; otherwise the rest replaces the
    // piece as the first course.
    if (head.empty()) pieces.erase(pieces.begin());
    else pieces.front() = head;
    if (pieces.empty()) {
        err = "no courses after the start \u2014 " + std::string(kCourseForms);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string why;
        auto c = readCourse(pieces[i], why);
        // A first curve has no course before it to be tangent to, so it is refused even though it
        // was read.
        if (c && i == 0 && c->curve && !c->chordAzimuth) why = "the first course is a curve: give its chord bearing (CB ...)";
        if (!why.empty()) {
            err = "course " + std::to_string(i + 1) + " could not be read: \"" + std::string(pieces[i]) + "\" \u2014 " + why;
            return std::nullopt;
        }
        e.courses.push_back(std::move(*c));
    }
    return e;
}

CogoResult cogoReport(std::string_view text, const std::vector<SurveyPoint>& crd, bool adjust) {
    CogoResult r;
    const auto entry = parseCogoEntry(text, r.error);
    if (!entry) return r;
    // A point list goes straight to the inverse, and the traverse steps below are skipped.
    if (!entry->points.empty()) return inverseOfPoints(entry->points, crd);
    // A start by coordinates gets number 0, an empty description and 0 in the third field; a start
    // on a point number is replaced by that CRD record.
    SurveyPoint start{0, entry->startAt.value_or(Pt{}), 0, ""};
    if (entry->startPoint) {
        const SurveyPoint* p = pointNumbered(crd, *entry->startPoint);
        if (!p) {
            r.error = notFound(*entry->startPoint, crd);
            return r;
        }
        start = *p;
    }
    // Numbering is checked before any course is worked, so running out of point numbers gives no
    // table.
    const auto num = numberingOf(*entry, crd, r.error);
    if (!num) return r;
    const Traverse tr = traverseOf(start.p, entry->courses);
    r.table = traverseTable(*entry, tr, *num, adjust);
    if (adjust) r.points = adjustedPoints(tr, *num, start);
    return r;
}

}  // namespace dl
