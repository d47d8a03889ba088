// PNEZD point files from a CRD file made by the fixture writer: ascending numbers, the
// first record of a number, rejected records left out, four decimals with exact halves
// away from zero, descriptions quoted as CSV needs.
#include <cmath>

#include <gtest/gtest.h>

#include "export/pnezd.h"
#include "tools/dev/fixture/fixture.h"

namespace dl {
namespace {

TEST(Pnezd, PointsOfAFixtureCrdFile) {
    const fx::Buf file = fx::crdFile(std::vector<fx::CrdRecord>{
        {"20", 8000.03125, 12000, 101.5, "IRON PIN, FOUND"},
        {"3", -0.03125, 250.125, -3, "NAIL \"PK\""},
        {"20", 1, 2, 3, "DUPLICATE"},
        {"4", 100, 200, std::nan(""), "REJECTED"},
        {"17", 1234.56789, 0.00004, 0, ""},
    });
    EXPECT_EQ(toPNEZD(readSurveyPoints(Bytes(file))),
              "3,-0.0313,250.1250,-3.0000,\"NAIL \"\"PK\"\"\"\n"
              "17,1234.5679,0.0000,0.0000,\n"
              "20,8000.0313,12000.0000,101.5000,\"IRON PIN, FOUND\"\n");
    EXPECT_EQ(toPNEZD({}), "");
}

}  // namespace
}  // namespace dl
