// export-test-drawings OUTDIR: writes the export tests' drawings as files.
#include <cstdio>
#include <exception>

#include "tests/export/test_drawings.h"

// Takes exactly one argument, the output directory; any other count prints the usage line and
// exits with status 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: export-test-drawings OUTDIR\n");
        return 2;
    }
    try {
        using namespace dl::test;
        writeDrawing(argv[1], "LOT7", sitePlan());
        writeDrawing(argv[1], "BROKEN", unreadablePlan());
        writeDrawing(argv[1], "TINY", tinyCoordinatePlan());
        writeDrawing(argv[1], "POINTS", crdPointPlan());
        writeDrawing(argv[1], "DAMAGED", damagedAnglePlan());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export-test-drawings: %s\n", e.what());
        return 2;
    }
    return 0;
}
