// Coordinate geometry typed as one line of text: the inverse of surveyed points named by
// number, or a record traverse (bearings and distances, curves) from a starting point,
// with its closure and, if asked, its adjustment by the compass rule. Nothing is written
// into any drawing; the adjusted points can be saved as PNEZD (export/pnezd.h).
//
// The entry, forgiving of spacing and letter case:
//
//   1 3 4 2 1           nothing but whole numbers (spaces, commas or hyphens between):
//                       the CRD points of those numbers in turn; ending on the first
//                       number closes the figure.
//   START; COURSE; ...  a record traverse. START is a CRD point number or the northing
//                       and easting "N,E" (5000.00,5000.00). The courses follow, each after
//                       a ";" or a line end (the first may also follow START after a space).
//
// A course is a line or a curve:
//
//   N 86 58 48 W 512.39     quadrant bearing and distance in feet; the angle as degrees,
//   N 86°58'48" W 512.39    minutes and seconds with spaces, marks or hyphens between
//   S 4°10' E 100.5         (86-58-48), minutes and seconds optional, a lone number may
//   N 45.5 E 100            have decimals; "due N 100" too; a trailing "ft" is allowed.
//   C R 1000 D 16 38 00 L   a curve of radius R and central angle (delta) D, turning left
//                           (L) or right (R), tangent to the course before it (a
//                           curve's tangent at its end leads on to the next course);
//   C R 1000 D 16 38 00 R CB N 10 00 00 E   with CB the curve is set on that chord bearing
//                           instead (needed when the first course is a curve). "CURVE",
//                           "RADIUS", "DELTA" or "Δ", "LEFT", "RIGHT" and "CHORD" work too.
//
// The traverse is taken to come back to its start: the gap between where the courses end
// and the start is the misclosure. The compass rule spreads it over the courses in
// proportion to their length along the ground (a curve's arc): each course's latitude is
// corrected by the misclosure's latitude (from the end back to the start) times the
// course's length over the whole length, and likewise its departure; a curve is corrected
// as its chord. The area is that of the polygon of the points with the circular segment
// of each curve added where it bulges out and taken off where it cuts in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model.h"
#include "core/pool.h"
#include "survey/survey.h"

namespace dl {

// One course of a record traverse as read from the entry. Directions are azimuths:
// radians clockwise from north.
struct RecordCourse {
    std::string text;            // as typed, spaces trimmed
    bool curve = false;
    double azimuth = 0;          // a line's direction
    double distance = 0;         // a line's length, feet
    double radius = 0;           // a curve's radius, feet
    double delta = 0;            // a curve's central angle, radians
    bool right = false;          // a curve turning right (clockwise)
    std::optional<double> chordAzimuth;   // a curve's chord bearing, when given
};

// The entry read: a chain of point numbers, or a record traverse from a start.
struct CogoEntry {
    std::vector<int> points;
    std::optional<int> startPoint;   // the traverse starts on this CRD point ...
    std::optional<Pt> startAt;       // ... or at these coordinates
    std::vector<RecordCourse> courses;
};

// The entry read, or none with `err` naming what could not be read, the course by its
// number and its text: `course 3 could not be read: "N 86 58 W" — no distance`.
std::optional<CogoEntry> parseCogoEntry(std::string_view text, std::string& err);

// What the entry gives: the report table (an inverse, or the traverse with its closure
// and, adjusted, each course's correction and the adjusted coordinates and area), or a
// message saying what could not be read or found.
struct CogoResult {
    std::optional<ReportTable> table;
    std::string error;
    // The adjusted traverse's points (its start first, then the end of each course but the
    // last, which comes back to the start), numbered as the table numbers them: the start
    // keeps its CRD number, the others follow the highest number in use. Only when
    // adjusted.
    std::vector<SurveyPoint> points;
};

// The report panel's and the command line's one entry point: the entry text over the CRD
// points, adjusted by the compass rule when `adjust` is set.
CogoResult cogoReport(std::string_view text, const std::vector<SurveyPoint>& crd, bool adjust);

}  // namespace dl
