// Damaged and hostile drawings: nothing may crash, hang, read out of bounds or allocate
// without bound. Run under the sanitizers.
#include <cmath>
#include <random>

#include "tests/core/model_fixture.h"

using namespace dl;
using namespace dl::fx;
using namespace dl::test;

namespace {

const double kNaN = std::nan("");
const double kInfinite = std::numeric_limits<double>::infinity();

// Builds the drawing with and without its pool and CRD points, and assembles it with
// every toggle combination; only the one whole-file failure may escape.
void exercise(const Buf& pl1, const Buf& pl2, const CrdPoints* crd) {
    for (bool withPool : {false, true}) {
        try {
            const Model m = buildModel(Bytes(pl1), withPool ? Bytes(pl2) : Bytes(), crd);
            for (bool st : {false, true})
                for (bool sh : {false, true}) {
                    const auto list = assembleModel(m, {st, sh});
                    (void)groupByLayer(list);
                }
            (void)extents(m);
        } catch (const Pl1Error&) {
        }
    }
}

}  // namespace

TEST(Hostile, ExtremeFieldValues) {
    Pl2Builder p(4);
    p.slot(1, kNaN, kInfinite);
    p.slot(2, 1e300, -1e300);
    const auto s = p.addString(std::string(1000, 'Z'), false);
    Pl1Builder b;
    b.setting(1, kInfinite).setting(4, kNaN).setting(5, -1).setting(6, kNaN);
    b.add(1, lineRec(kNaN, 0, 0, 1)).add(1, lineRec(0, 0, std::nanf(""), 1, 'A', 1, 0.5f));
    b.add(1, lineRec(0, 0, 1e30f, 1e4f, 'A', 1, std::numeric_limits<float>::infinity()));
    b.add(1, splineRec(0xFFFFFFFFu, 0xFFFFFFF0u)).add(1, splineRec(4999, 0xFFFFFFFFu)).add(1, splineRec(2, 0xFFFFFFF8u));
    b.add(1, textRec(0xFFFFFFFFu, 1, 0, 1, 1, 0)).add(1, textRec(s, std::numeric_limits<float>::max(), 255, 1, 1, kInfinite));
    b.add(1, poolCharRec(0xFFFFFFFFu, 0, 1, 1, 1)).add(1, refLineRec(1, 2)).add(1, refArcRec(0xFFFF, 1, 2));
    b.add(1, arcRec(kNaN, 0, 0, 0, 1)).add(1, symbolRec(255, kInfinite, 0, 0)).add(1, figureRec("AAAAAAAAAAAA", 0, 0, kNaN, kNaN));
    b.add(1, anchorRec(kInfinite, kNaN));
    b.layerDef("99999999999999999999,X,1e999,A,x").layerDef("1,,Infinity,,");
    const CrdPoints crd{{1, {kNaN, kNaN}}, {0xFFFF, {1e300, 1e300}}};
    exercise(b.build(), p.b, &crd);
    const Model m = build(b, p.b, &crd);
    for (const auto& [key, n] : m.skip) EXPECT_EQ(key.find(":ex"), std::string::npos) << key;
}

TEST(Hostile, ChainsThatLoopOverlapOrPointAnywhere) {
    Pl1Builder b;
    for (int i = 0; i < 6; ++i) b.newPage().add(1, charRec(i, i, 1, 'A'));
    const std::uint32_t nexts[] = {1024 + 55, 0xFFFFFFFFu, 1, 2048 + 3, 1024, 0xFFFFFC00u};
    for (std::uint32_t n : nexts) {
        Pl1Builder l = b;
        for (auto& page : l.pages) page.next = n;
        exercise(l.build(), {}, nullptr);
    }
}

TEST(Hostile, RandomBytesAndMutatedDrawings) {
    std::mt19937 rng(7);
    Pl1Builder b;
    Pl2Builder p(8);
    for (int i = 0; i < 8; ++i) p.slot(i, 1000 + i, 2000 + i);
    const auto v = p.addVertices({{1, 1}, {2, 3}, {4, 1}});
    for (int i = 0; i < 60; ++i) {
        b.add(i % 5, lineRec(1000 + i, 2000, 0.3f, 1, 'A', 1, 0.1f)).add(1, splineRec(3, v)).add(2, refArcRec(1, 2, 3));
        b.add(3, refLineRec(1, 2)).add(4, textRec(0, 0.1f, 5, 1000, 2000, 0, 6));
    }
    const Buf good = b.build();
    for (int round = 0; round < 200; ++round) {
        Buf pl1 = good;
        const int flips = 1 + static_cast<int>(rng() % 64);
        for (int k = 0; k < flips; ++k) pl1[rng() % pl1.size()] = static_cast<std::uint8_t>(rng());
        Buf pl2 = p.b;
        for (int k = 0; k < 8; ++k) pl2[rng() % pl2.size()] = static_cast<std::uint8_t>(rng());
        exercise(pl1, pl2, nullptr);
    }
    for (std::size_t len : {0u, 1u, 1023u, 2048u, 5000u}) {
        Buf junk(len);
        for (auto& c : junk) c = static_cast<std::uint8_t>(rng());
        exercise(junk, junk, nullptr);
        (void)parseCRD(Bytes(junk));
    }
}

// A chain may name a page at every fourth byte: each page's first four bytes name the
// next one four bytes on. Such a file holds a quarter-million overlapping pages per MiB;
// the reader must follow them all with work and memory in proportion to the file (the
// peak is measured in bench/harden), and still read the real pages at both ends.
TEST(Hostile, ChainWithAPageAtEveryFourthByte) {
    Pl1Builder first;
    first.add(1, charRec(10, 10, 1, 'A')).add(1, charRec(20, 20, 1, 'B'));
    Buf pl1 = first.build();                            // header and the page at 1024
    const std::size_t dense = pl1.size(), last = dense + (1u << 20);
    pl1.resize(last);
    const auto link = [&](std::size_t at, std::size_t to) {
        for (int i = 0; i < 4; ++i) pl1[at + i] = static_cast<std::uint8_t>(to >> (8 * i));
    };
    link(1024, dense);                                  // the real page leads into the dense run
    for (std::size_t o = dense; o + 4 <= last; o += 4) link(o, o + 4);
    Pl1Builder end;
    end.add(2, charRec(30, 30, 1, 'C'));
    const Buf endPage = end.build();
    pl1.insert(pl1.end(), endPage.begin() + 1024, endPage.end());   // the chain's last link names it

    const Pl1Store store = parsePL1(Bytes(pl1));
    ASSERT_EQ(store.recs.size(), 3u);
    EXPECT_EQ(store.recs[0].off, 1024u + 14 + 7);
    EXPECT_EQ(store.recs[2].off, last + 14 + 7);
}
