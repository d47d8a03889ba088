// survey-test-plat OUTDIR: writes PLAT.PL1, PLAT.PL2 and PLAT.CRD (tests/survey/plat.h)
// for the command line's parcel tests.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/survey/plat.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: survey-test-plat OUTDIR\n");
        return 2;
    }
    const dl::test::PlatFiles f = dl::test::platFiles();
    // Pointers to the three buffers pair each with its file ending, so the loop writes
    // OUTDIR/PLAT.PL1, .PL2 and .CRD without copying them.
    for (const auto& [ending, bytes] : {std::pair{".PL1", &f.pl1}, std::pair{".PL2", &f.pl2}, std::pair{".CRD", &f.crd}}) {
        std::ofstream out(std::string(argv[1]) + "/PLAT" + ending, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        // A failed open or write leaves the stream failed; files written earlier stay.
        if (!out) return 2;
    }
    return 0;
}
