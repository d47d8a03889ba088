// The PL1 record store: page chain, framing, settings, de-duplication, the one failure.
#include <gtest/gtest.h>

#include <cmath>

#include "core/pl1.h"
#include "tools/dev/fixture/fixture.h"

using namespace dl;
using namespace dl::fx;

namespace {

Pl1Store parse(const Buf& b) { return parsePL1(Bytes(b)); }

Rec tagged(std::uint8_t tag) {
    Rec r = plainRec('Z', 48);  // a full 55-byte record
    r.payload[0] = tag;
    return r;
}

std::vector<int> tags(const Pl1Store& s, const Buf& file) {
    std::vector<int> out;
    for (const auto& r : s.recs) out.push_back(file[r.off]);
    return out;
}

}  // namespace

TEST(Pl1Store, RecordsCarryFrameFieldsAndPayloadOffset) {
    Pl1Builder b;
    b.add(5, lineRec(1, 2, 0.5f, 3));
    b.add(-3, plainRec('t', 0));
    const Buf file = b.build();
    const auto s = parse(file);
    ASSERT_EQ(s.recs.size(), 2u);
    EXPECT_EQ(s.recs[0].handle, 1);
    EXPECT_EQ(s.recs[0].layer, 36);
    EXPECT_EQ(s.recs[0].type, 'l');
    EXPECT_EQ(s.recs[0].off, 1024u + 14 + 7);
    EXPECT_EQ(s.recs[0].plen, 48);
    EXPECT_EQ(s.recs[1].layer, 28);
    EXPECT_EQ(s.recs[1].plen, 0);
    EXPECT_EQ(s.recs[1].off, 1024u + 14 + 55 + 7);
}

TEST(Pl1Store, ShortFilesHoldNoPage) {
    for (std::size_t len : {0u, 100u, 1024u, 2047u}) {
        Buf file(len, 0);
        const auto s = parse(file);
        EXPECT_TRUE(s.recs.empty()) << len;
        EXPECT_TRUE(s.settings.empty()) << len;
    }
}

TEST(Pl1Store, ChainEndsAtZeroRepeatOrOverrun) {
    Pl1Builder b;
    for (int page = 0; page < 3; ++page) b.newPage().add(1, tagged(static_cast<std::uint8_t>(page + 1)));
    {
        const Buf file = b.build();
        EXPECT_EQ(tags(parse(file), file), (std::vector<int>{1, 2, 3}));
    }
    {  // page 2 loops back to page 1: each page read once
        Pl1Builder l = b;
        l.pages[1].next = 1024;
        const Buf file = l.build();
        EXPECT_EQ(tags(parse(file), file), (std::vector<int>{1, 2}));
    }
    {  // page 1 points past the end: its own records stay
        Pl1Builder l = b;
        l.pages[0].next = 4096 - 1023;
        const Buf file = l.build();
        EXPECT_EQ(tags(parse(file), file), (std::vector<int>{1}));
    }
    {  // pages are reached only through the chain, in chain order
        Pl1Builder l = b;
        l.pages[0].next = 3072;
        l.pages[2].next = 2048;
        l.pages[1].next = 0;
        const Buf file = l.build();
        EXPECT_EQ(tags(parse(file), file), (std::vector<int>{1, 3, 2}));
    }
}

TEST(Pl1Store, UsedAndCountBoundTheRecords) {
    auto build = [](std::optional<std::uint16_t> used, std::optional<std::uint16_t> count) {
        Pl1Builder b;
        for (int i = 1; i <= 3; ++i) b.add(1, tagged(static_cast<std::uint8_t>(i)));
        b.pages[0].used = used;
        b.pages[0].count = count;
        return b.build();
    };
    struct Case {
        std::optional<std::uint16_t> used, count;
        std::vector<int> want;
    } cases[] = {
        {std::nullopt, std::nullopt, {1, 2, 3}},
        {0, std::nullopt, {}},
        {1025, std::nullopt, {}},
        {std::nullopt, 0, {}},
        {std::nullopt, 2, {1, 2}},
        {3 * 55 - 1, std::nullopt, {1, 2}},  // the third record would cross the end bound
        {1024, std::nullopt, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        const Buf file = build(c.used, c.count);
        EXPECT_EQ(tags(parse(file), file), c.want) << (c.used ? *c.used : -1) << "/" << (c.count ? *c.count : -1);
    }
}

TEST(Pl1Store, UsedOf1024ReadsToThePageEndNotBeyond) {
    // 18 records of 55 bytes fill 990 of the page's 1010 record bytes; a 19th record of
    // 55 bytes would run 35 bytes past the page into the rest of the file.
    Pl1Builder b;
    for (int i = 0; i < 18; ++i) b.add(1, tagged(static_cast<std::uint8_t>(i + 1)));
    b.pages[0].used = 1024;
    b.pages[0].count = 19;
    Buf file = b.build();
    file.resize(4096, 0);
    const Buf spill = frameRecord(rawLayer(1), tagged(99), 5);
    std::copy(spill.begin(), spill.end(), file.begin() + 1024 + 14 + 990);
    EXPECT_EQ(parse(file).recs.size(), 18u);

    // A 20-byte record ends on the page's last byte and is read.
    const Buf fits = frameRecord(rawLayer(1), plainRec('Q', 13), 5);
    std::fill(file.begin() + 2048, file.end(), 0);
    std::copy(fits.begin(), fits.end(), file.begin() + 1024 + 14 + 990);
    const auto s = parse(file);
    ASSERT_EQ(s.recs.size(), 19u);
    EXPECT_EQ(s.recs.back().type, 'Q');
}

TEST(Pl1Store, BrokenFrameEndsThePageButNotTheChain) {
    for (int broken : {0, 3, 4}) {
        Pl1Builder b;
        b.add(1, tagged(1)).add(1, tagged(2)).newPage().add(1, tagged(3));
        b.pages[0].body[55 + broken] = broken == 4 ? 50 : 1;  // second record's frame
        const Buf file = b.build();
        EXPECT_EQ(tags(parse(file), file), (std::vector<int>{1, 3})) << broken;
    }
}

TEST(Pl1Store, DuplicateBodiesAreListedOnceAtFirstAppearance) {
    Pl1Builder b;
    b.add(1, tagged(1)).add(1, tagged(2)).newPage().add(1, tagged(1)).add(2, tagged(1)).add(1, tagged(3));
    const Buf file = b.build();
    const auto s = parse(file);
    EXPECT_EQ(tags(s, file), (std::vector<int>{1, 2, 1, 3}));
    EXPECT_EQ(s.recs[0].handle, 1);  // the first copy keeps its own handle
    EXPECT_EQ(s.recs[2].layer, rawLayer(2));
}

TEST(Pl1Store, SettingsAreKeptApartAndTheLastWins) {
    Pl1Builder b;
    b.setting(1, 40).add(1, tagged(1)).setting(4, std::nan("")).newPage().setting(1, 20);
    b.pages[0].count = 2;  // settings count towards the page's record count
    const Buf file = b.build();
    const auto s = parse(file);
    EXPECT_EQ(tags(s, file), (std::vector<int>{1}));
    EXPECT_EQ(s.settings.at(1), 20);
    EXPECT_EQ(s.settings.count(4), 0u);
}

TEST(Pl1Store, TwoByteBodyBorrowsTheNextByteAsItsType) {
    Pl1Builder b;
    b.bytes(Buf{0, 9, 0, 0, 49, 40}).add(1, tagged(7));
    const Buf file = b.build();
    const auto s = parse(file);
    ASSERT_EQ(s.recs.size(), 2u);
    EXPECT_EQ(s.recs[0].plen, -1);
    EXPECT_EQ(s.recs[0].type, 0);  // the next record's first frame byte
    EXPECT_EQ(s.recs[0].layer, 40);
}

TEST(Pl1Store, TwoByteBodyAtTheEndOfTheFileFailsTheRead) {
    // 18 x 55 + 2 x 7 bytes of records, then a 6-byte record ending on the page's and
    // the file's last byte: it has no following byte for its type letter.
    Pl1Builder b;
    for (int i = 0; i < 18; ++i) b.add(1, tagged(static_cast<std::uint8_t>(i + 1)));
    b.add(1, plainRec('t', 0)).add(1, plainRec('P', 0)).bytes(Buf{0, 1, 0, 0, 49, 40});
    ASSERT_EQ(b.pages.size(), 1u);
    Buf file = b.build();
    ASSERT_EQ(file.size(), 2048u);
    EXPECT_THROW(parsePL1(Bytes(file)), Pl1Error);

    file.push_back('Q');  // one more byte and the record reads, with that byte as its type
    const auto s = parse(file);
    ASSERT_EQ(s.recs.size(), 21u);
    EXPECT_EQ(s.recs.back().type, 'Q');
    EXPECT_EQ(s.recs.back().plen, -1);
}

TEST(Pl1Store, CutSaysThatAnnouncedRecordsWereLost) {
    Pl1Builder three;
    for (int page = 0; page < 3; ++page) three.newPage().add(1, tagged(static_cast<std::uint8_t>(page + 1)));
    const auto with = [&](auto change) {
        Pl1Builder b = three;
        Buf file;
        change(b, file);
        return file.empty() ? b.build() : file;
    };
    const auto truncated = [&](std::size_t size) {
        return with([&](Pl1Builder& b, Buf& f) { f = b.build(), f.resize(size); });
    };
    struct Case {
        const char* what;
        Buf file;
        bool cut;
        std::vector<int> tags;
    } cases[] = {
        {"whole file", three.build(), false, {1, 2, 3}},
        {"no bytes", Buf{}, false, {}},
        {"the file header alone", Buf(1024, 0), false, {}},
        {"ends inside the first page", truncated(1500), true, {}},
        {"ends inside the third page", truncated(3072 + 200), true, {1, 2}},
        {"ends where the third page would begin", truncated(3072), true, {1, 2}},
        {"the chain loops back", with([](Pl1Builder& b, Buf&) { b.pages[1].next = 1024; }), false, {1, 2}},
        {"a page counts fewer records than it holds", with([](Pl1Builder& b, Buf&) { b.pages[0].count = 0; }), false, {2, 3}},
        {"a page counts more records than it holds", with([](Pl1Builder& b, Buf&) { b.pages[1].count = 2; }), true, {1, 2, 3}},
        {"a record's frame is broken", with([](Pl1Builder& b, Buf&) { b.pages[1].body[0] = 1; }), true, {1, 3}},
        {"used beyond the page", with([](Pl1Builder& b, Buf&) { b.pages[2].used = 1025; }), true, {1, 2}},
    };
    for (const Case& c : cases) {
        const Pl1Store s = parse(c.file);
        EXPECT_EQ(s.cut, c.cut) << c.what;
        EXPECT_EQ(tags(s, c.file), c.tags) << c.what;
    }
}
