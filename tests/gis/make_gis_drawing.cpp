// gis-test-drawing OUTDIR: writes GAWAY.PL1, .PL2 and .CRD, a small survey drawn in
// state plane coordinates (NAD83 Georgia East, US survey feet: N about 546,000, E about
// 708,000, numbers a drawing can hold), for the command line's GIS tests.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/dev/fixture/fixture.h"

using namespace dl::fx;

namespace {

constexpr double kE0 = 708000.25, kN0 = 546000.5;

void write(const std::string& path, const Buf& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gis-test-drawing OUTDIR\n");
        return 2;
    }
    try {
        const double corners[4][2] = {{kE0, kN0}, {kE0 + 300, kN0}, {kE0 + 300, kN0 + 200.75}, {kE0, kN0 + 200.75}};
        Pl2Builder pl2(5);
        std::vector<CrdRecord> crd;
        for (int i = 0; i < 4; ++i) {
            pl2.slot(i + 1, corners[i][0], corners[i][1]);
            crd.push_back({std::to_string(i + 1), corners[i][1], corners[i][0], 250.5 + i, i ? "IP" : "MON FOUND"});
        }
        Pl1Builder pl1;
        pl1.setting(1, 40).layerDef("1,BOUNDARY,3,A,0").layerDef("2,ANNOTATION,7,A,0");
        for (int i = 0; i < 4; ++i) pl1.add(1, refLineRec(std::uint16_t(i + 1), std::uint16_t((i + 1) % 4 + 1)));
        pl1.add(1, arcRec(kE0 + 150, kN0 + 100, 0, 1.5707964f, 40));
        pl1.add(2, charRec(kE0 + 100, kN0 + 50, 0.1f, 'A'));
        pl1.add(2, symbolRec(35, 0.1f, kE0 + 10, kN0 + 10));
        const std::string dir = argv[1];
        write(dir + "/GAWAY.PL1", pl1.build());
        write(dir + "/GAWAY.PL2", pl2.b);
        write(dir + "/GAWAY.CRD", crdFile(crd));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gis-test-drawing: %s\n", e.what());
        return 2;
    }
    return 0;
}
