// The PL2 data pool and the CRD point file.
//
// A PL2 file is a headerless pool of bytes that PL1 records address by offset (strings,
// characters, vertex arrays) or by point number (16-byte slots at 16 x number, holding
// float64 northing then easting). A CRD file holds 51-byte point records after a
// 64-byte header; they are found by scanning, byte by byte.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/bytes.h"

namespace dl {

struct Pt {
    double x = 0;  // easting
    double y = 0;  // northing
    bool operator==(const Pt&) const = default;
};

// Point number -> point, from the last CRD file read.
using CrdPoints = std::unordered_map<int, Pt>;

constexpr std::size_t kMaxPoolString = 256;

// The printable string at `off`: up to a zero byte, the pool's end or 256 bytes.
// None for an offset past the pool, an empty string or any byte outside 32..126.
std::optional<std::string> pl2String(Bytes pool, std::size_t off);

// Where point numbers resolve: the PL2 slot first, then the CRD point of that number.
struct PointSource {
    Bytes pool;
    const CrdPoints* crd = nullptr;
};

std::optional<Pt> ptByIndex(const PointSource& src, std::uint32_t number);

// A surveyed point as an accepted CRD record gives it: the number, the point, and what
// the record holds beside it, the elevation and the description (its printable part,
// right-hand spaces trimmed).
struct SurveyPoint {
    int number = 0;
    Pt p;
    double z = 0;
    std::string desc;
};

// The records of the point map below, with their elevations and descriptions, in the
// order of the file: the first accepted record of each number.
std::vector<SurveyPoint> readSurveyPoints(Bytes crd);

// Point number -> point of the surveyed points.
CrdPoints pointMap(const std::vector<SurveyPoint>& points);

// Point number -> point of every record that readSurveyPoints gives.
CrdPoints parseCRD(Bytes crd);

}  // namespace dl
