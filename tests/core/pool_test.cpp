// The PL2 pool (strings, point slots) and the CRD point file.
#include <gtest/gtest.h>

#include <cmath>

#include "core/pool.h"
#include "tools/dev/fixture/fixture.h"

using namespace dl;
using namespace dl::fx;

// pl2String reads from an offset into the pool and gives a value only for a non-empty run of
// printable characters: the empty string, a tab and a 0x7f byte each give none.
TEST(Pl2String, ReadsPrintableRunsAndRejectsTheRest) {
    Pl2Builder p;
    const auto hello = p.addString("LOT 7");
    const auto empty = p.addString("");
    const auto tab = p.addString("A\tB");
    const auto high = p.addString("A\x7f");
    // Added without a terminating zero, these 300 characters run straight into END, so the result
    // below shows a cap of 256 characters rather than a stop at a zero.
    const auto longRun = p.addString(std::string(300, 'x'), false);
    const auto tail = p.addString("END", false);
    const Bytes pool(p.b);
    EXPECT_EQ(pl2String(pool, hello), "LOT 7");
    EXPECT_EQ(pl2String(pool, empty), std::nullopt);
    EXPECT_EQ(pl2String(pool, tab), std::nullopt);
    EXPECT_EQ(pl2String(pool, high), std::nullopt);
    EXPECT_EQ(pl2String(pool, longRun), std::string(256, 'x'));
    EXPECT_EQ(pl2String(pool, tail), "END");  // reaches the pool's end without a zero
    // An offset equal to the pool's size, or any offset into an empty pool, has nothing to read.
    EXPECT_EQ(pl2String(pool, p.b.size()), std::nullopt);
    EXPECT_EQ(pl2String(Bytes(), 0), std::nullopt);
}

// ptByIndex takes the pool slot when its point is plausible and otherwise falls back to the CRD
// map: slots 2 and 3 give their CRD points, while slots 4 and 5, with no CRD entry, give none.
TEST(PtByIndex, SlotWindowThenCrdFallback) {
    Pl2Builder p(8);
    p.slot(1, 5000.5, 3000.25);
    p.slot(2, 0, 3000);          // easting 0: not plausible
    p.slot(3, 1e7, 10);          // too far
    p.slot(4, 0.001, 10);        // at the window's edge: excluded
    p.slot(5, std::nan(""), 10);
    p.slot(6, -20, -30);         // negative values are plausible
    const CrdPoints crd{{2, {7, 8}}, {3, {9, 10}}, {50, {1, 2}}};
    const PointSource src{Bytes(p.b), &crd};
    EXPECT_EQ(ptByIndex(src, 1), (Pt{5000.5, 3000.25}));
    EXPECT_EQ(ptByIndex(src, 2), (Pt{7, 8}));
    EXPECT_EQ(ptByIndex(src, 3), (Pt{9, 10}));
    EXPECT_EQ(ptByIndex(src, 4), std::nullopt);
    EXPECT_EQ(ptByIndex(src, 5), std::nullopt);
    EXPECT_EQ(ptByIndex(src, 6), (Pt{-20, -30}));
    EXPECT_EQ(ptByIndex(src, 50), (Pt{1, 2}));        // beyond the pool
    EXPECT_EQ(ptByIndex(src, 65535), std::nullopt);
    EXPECT_EQ(ptByIndex(PointSource{Bytes(p.b), nullptr}, 2), std::nullopt);
}

// Each slot is 16 bytes at index times 16: point 5 takes bytes 80 to 95, so the pool grows to 96
// bytes, and cutting its last byte loses the point.
TEST(PtByIndex, PointFiveAddressesBytes80To95) {
    Pl2Builder p;
    p.slot(5, 100, 200);
    ASSERT_EQ(p.b.size(), 96u);
    const PointSource src{Bytes(p.b), nullptr};
    EXPECT_EQ(ptByIndex(src, 5), (Pt{100, 200}));
    const PointSource cut{Bytes(p.b).first(95), nullptr};
    EXPECT_EQ(ptByIndex(cut, 5), std::nullopt);
}

// Leading spaces and zeros are allowed and a fraction is dropped (" 12.5" gives 12); trailing or
// inner spaces, a lone dot, a blank field or a letter leave no point.
TEST(ParseCRD, PointNumberFields) {
    struct Case {
        std::string field;
        std::optional<int> number;  // none: no point stored
    } cases[] = {
        {"   12", 12}, {" 12.5", 12}, {"00012", 12}, {"12   ", {}},
        {"  1 2", {}}, {"    .", {}}, {"     ", {}}, {"1a234", {}},
    };
    for (const auto& c : cases) {
        // A valid record follows; when this one is not accepted, the scan slides over
        // it byte by byte and still finds the next one.
        const Buf file = crdFile({{c.field, 100, 200, 5, "IP"}, {"99", 1, 2, 3, ""}});
        const auto pts = parseCRD(Bytes(file));
        if (c.number) {
            ASSERT_EQ(pts.count(*c.number), 1u) << c.field;
            // The record's first coordinate becomes y and its second x: (100, 200) is stored as
            // Pt{200, 100}.
            EXPECT_EQ(pts.at(*c.number), (Pt{200, 100})) << c.field;
        }
        EXPECT_EQ(pts.size(), c.number ? 2u : 1u) << c.field;
        EXPECT_EQ(pts.count(99), 1u) << c.field;
    }
}

// A record is dropped when both coordinates are zero (one zero is allowed), when a coordinate or
// the elevation is not finite, when a coordinate is as large as 1e9, or when its description holds
// a control byte or text after a zero; zero padding and 0xFF bytes are allowed.
TEST(ParseCRD, RecordValidity) {
    struct Case {
        CrdRecord rec;
        bool stored;
    } cases[] = {
        {{"1", 100, 200, 5, "IRON PIN"}, true},
        {{"1", 0, 0, 5, ""}, false},
        {{"1", 0, 200, 5, ""}, true},
        {{"1", 100, 200, std::nan(""), ""}, false},
        {{"1", 1e9, 200, 0, ""}, false},
        {{"1", 100, std::numeric_limits<double>::infinity(), 0, ""}, false},
        {{"1", 100, 200, 5, std::string("0123456789") + std::string(12, '\0')}, true},
        {{"1", 100, 200, 5, std::string("AB\0CD", 5)}, false},
        {{"1", 100, 200, 5, std::string("AB\xff\xff", 4)}, true},
        {{"1", 100, 200, 5, "A\x01"}, false},
    };
    for (const auto& c : cases) {
        const Buf file = crdFile({c.rec});
        EXPECT_EQ(parseCRD(Bytes(file)).size(), c.stored ? 1u : 0u) << c.rec.desc;
    }
}

// The records follow 64 zero bytes and three junk bytes with no alignment; point 12 keeps its
// first record's (1, 2), and the later copy is ignored.
TEST(ParseCRD, ScanFindsRecordsAtAnyOffsetAndTheFirstNumberWins) {
    Buf file(64, 0);
    for (const Buf& r : {crdRecordBytes({"12", 1, 2, 0, ""}), Buf{0xEE, 0xEE, 0xEE}, crdRecordBytes({"12", 3, 4, 0, ""}),
                         crdRecordBytes({"13", 5, 6, 0, ""})})
        file.insert(file.end(), r.begin(), r.end());
    const auto pts = parseCRD(Bytes(file));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts.at(12), (Pt{2, 1}));
    EXPECT_EQ(pts.at(13), (Pt{6, 5}));
    // The first record is read only once the prefix reaches 115 bytes, so a record cut by even one
    // byte gives no point.
    EXPECT_TRUE(parseCRD(Bytes(file).first(114)).empty());
    EXPECT_EQ(parseCRD(Bytes(file).first(115)).size(), 1u);
}

// The points with what their records hold beside the coordinates: the same records as
// the point map, the first of each number, descriptions without their tail or padding.
TEST(ReadSurveyPoints, ElevationsAndDescriptionsOfTheMapsRecords) {
    Buf file(64, 0);
    for (const Buf& r : {crdRecordBytes({"7", 100, 200, 12.5, "IRON PIN, FOUND  "}), Buf{0xEE},
                         crdRecordBytes({"   3", 10, 20, -1.25, std::string("CP\xff\xff", 4)}),
                         crdRecordBytes({"7", 1, 2, 3, "SECOND SEVEN"}), crdRecordBytes({"    .", 5, 6, 7, "NO NUMBER"}),
                         crdRecordBytes({"9", 0, 0, 1, "REJECTED"}), crdRecordBytes({"00012", 30, 40, 0, ""})})
        file.insert(file.end(), r.begin(), r.end());
    // Descriptions lose trailing spaces and the 0xFF tail, "   3" reads as 3, and the second 7,
    // the numberless record and point 9 at (0, 0) leave no entry.
    const std::vector<SurveyPoint> pts = readSurveyPoints(Bytes(file));
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0].number, 7);
    EXPECT_EQ(pts[0].p, (Pt{200, 100}));
    EXPECT_EQ(pts[0].z, 12.5);
    EXPECT_EQ(pts[0].desc, "IRON PIN, FOUND");
    EXPECT_EQ(pts[1].number, 3);
    EXPECT_EQ(pts[1].desc, "CP");
    EXPECT_EQ(pts[2].number, 12);
    EXPECT_EQ(pts[2].desc, "");
    const CrdPoints map = parseCRD(Bytes(file));
    ASSERT_EQ(map.size(), pts.size());
    for (const SurveyPoint& p : pts) EXPECT_EQ(map.at(p.number), p.p);
}
