/*
 * Builds the export tests' drawings as byte buffers with the fixture's PL1 and pool builders and
 * its CRD writer, and writes them to disk. Records name pool content by the handles the pool
 * builder returns, so each pool is filled before the records that use it.
 */
#include "tests/export/test_drawings.h"

#include <fstream>
#include <limits>
#include <stdexcept>

namespace dl::test {
namespace {

constexpr double kE = 512340.25, kN = 687650.5;   // a site far from the origin, in feet

// The stream state is checked only after the write, so a file that cannot be opened and a write
// that fails both end in a runtime_error naming the path.
void writeFile(const std::string& path, const fx::Buf& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

DrawingBytes sitePlan() {
    fx::Pl2Builder pool(8);
    // Point slots 1 to 4 are the numbers that the refLineRec and refArcRec records at the end
    // refer to.
    pool.slot(1, kE, kN);
    pool.slot(2, kE + 40.5, kN + 10.25);
    pool.slot(3, kE + 60, kN - 20);
    pool.slot(4, kE + 20, kN + 30);
    // Four vertices, matching the count 4 that splineRec is given below.
    const auto spline = pool.addVertices({{kE, kN}, {kE + 10, kN + 5}, {kE + 20, kN + 3}, {kE + 30, kN + 9}});
    const auto degrees = pool.addString("N 45^30'15\" E");
    const auto lotText = pool.addString("LOT 7");
    const auto streetChar = pool.addByte('A');

    fx::Pl1Builder b;
    b.setting(1, 40);
    // Only layers 12, 5 and 1 are defined, so the records on 9 and -5 fall on layers with no
    // definition.
    b.layerDef("12,ROAD EDGE,3,D,x").layerDef("5,TEXT,2,A,x").layerDef("1,BOUNDARY,8,C,x");
    b.add(12, fx::lineRec(kE, kN, 0.5f, 2.5f, 'D'));
    b.add(12, fx::lineRec(kE + 5, kN, 1.25f, 1.0f, 'A', 1, 0.1f));   // with an arrowhead
    b.add(1, fx::lineRec(kE, kN + 50, 2.0f, 3.0f, 'C'));
    b.add(1, fx::lineRec(kE, kN + 60, 3.0f, 1.5f, 'Q'));
    b.add(5, fx::charRec(kE + 1, kN + 1, 0.08f, 'X'));
    b.add(5, fx::textRec(degrees, 0.1f, 0, kE + 2, kN + 2, 1.0f));
    b.add(5, fx::textRec(lotText, 0.12f, 15, kE + 3, kN + 3, 0.0f, std::uint8_t{'t'}));
    b.add(5, fx::poolCharRec(streetChar, 0.7f, kE + 4, kN + 4, 0.1f));
    b.add(12, fx::arcRec(kE + 10, kN + 10, 0.25f, 1.75f, 12.5f));
    b.add(-5, fx::symbolRec(35, 0.05f, kE + 7, kN + 7));
    b.add(-5, fx::symbolRec(0, 0.05f, kE + 8, kN + 8));
    b.add(9, fx::figureRec("BM", static_cast<float>(kE + 9), static_cast<float>(kN + 9), 0.11f, 0.3f));
    b.add(9, fx::splineRec(4, spline));
    b.add(1, fx::refLineRec(1, 2)).add(1, fx::refLineRec(2, 3));
    b.add(1, fx::refArcRec(1, 4, 3));
    return {b.build(), pool.b, {}};
}

DrawingBytes unreadablePlan() {
    // 18 x 55 + 2 x 7 bytes of records, then a 6-byte record that ends on the page's and
    // the file's last byte and so has no byte left for its type letter.
    fx::Pl1Builder b;
    for (int i = 0; i < 18; ++i) b.add(1, fx::lineRec(kE + i, kN, 0.5f, 1.0f));
    // The two plainRec records are the 7-byte ones counted above, and the last six bytes go in
    // through bytes() as given.
    b.add(1, fx::plainRec('t', 0)).add(1, fx::plainRec('P', 0)).bytes(fx::Buf{0, 1, 0, 0, 49, 40});
    return {b.build(), {}, {}};
}

DrawingBytes tinyCoordinatePlan() {
    fx::Pl1Builder b;
    // Only the start x is tiny and the other values are ordinary, so this is the single value
    // written in exponent form.
    b.add(1, fx::lineRec(1e-7, 5, 0.5f, 1.0f));
    return {b.build(), {}, {}};
}

DrawingBytes crdPointPlan() {
    fx::Pl1Builder b;
    b.add(3, fx::refLineRec(1, 2)).add(3, fx::refLineRec(2, 3));
    // Fields run number, northing, easting, elevation and description, so kN comes before kE here,
    // unlike the x, y order of the PL1 records. The numbers are right-aligned in five characters,
    // while the lines name them plainly as 1, 2 and 3.
    const fx::Buf crd = fx::crdFile({{"    1", kN, kE, 100, "IPF"},
                                     {"    2", kN + 100, kE + 20, 101, "IPF"},
                                     {"    3", kN + 80, kE + 120, 99.5, "CM"}});
    return {b.build(), {}, crd};
}

DrawingBytes damagedAnglePlan() {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    fx::Pl2Builder pool;
    const auto label = pool.addString("TURNED");
    fx::Pl1Builder b;
    b.setting(1, 40);
    // These are the same arc values sitePlan uses, giving one sound entity among the damaged ones.
    b.add(2, fx::arcRec(kE, kN, 0.25f, 1.75f, 12.5f));
    // Float32 azimuths 2^30 radians apart, in either order: a whole circle and a part.
    b.add(3, fx::arcRec(kE + 20, kN, 1.5331899e16f, 1.53319e16f, 5.0f));
    b.add(3, fx::arcRec(kE + 20, kN + 20, 1.53319e16f, 1.5331899e16f, 5.0f));
    b.add(3, fx::textRec(label, 0.1f, 0, kE + 5, kN + 5, 1e20f));
    b.add(3, fx::figureRec("BM", static_cast<float>(kE + 9), static_cast<float>(kN + 9), 0.11f, 1e20f));
    b.add(3, fx::figureRec("BM", static_cast<float>(kE + 12), static_cast<float>(kN + 9), 0.11f, kInf));
    b.add(4, fx::arcRec(kE + 30, kN, kNaN, 1.0f, 5.0f));
    b.add(4, fx::arcRec(kE + 40, kN, 0.5f, -kInf, 5.0f));
    return {b.build(), pool.b, {}};
}

// The .PL1 is written even when its buffer is empty; .PL2 and .CRD are written only when theirs
// hold bytes.
void writeDrawing(const std::string& dir, const std::string& stem, const DrawingBytes& d) {
    writeFile(dir + "/" + stem + ".PL1", d.pl1);
    if (!d.pl2.empty()) writeFile(dir + "/" + stem + ".PL2", d.pl2);
    if (!d.crd.empty()) writeFile(dir + "/" + stem + ".CRD", d.crd);
}

}  // namespace dl::test
