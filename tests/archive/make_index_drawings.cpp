// index-test-drawings OUTDIR: writes the archive index's test drawings (index_drawings.h)
// as PUNCT.PL1 + PL2 and EMPTY.PL1.
#include <cstdio>
#include <exception>

#include "tests/archive/index_drawings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: index-test-drawings OUTDIR\n");
        return 2;
    }
    try {
        dl::test::writeDrawing(argv[1], "PUNCT", dl::test::punctuatedPlan());
        dl::test::writeDrawing(argv[1], "EMPTY", dl::test::emptyPlan());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "index-test-drawings: %s\n", e.what());
        return 1;
    }
    return 0;
}
