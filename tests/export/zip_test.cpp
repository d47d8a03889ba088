#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <libdeflate.h>

#include "core/sha256.h"
#include "export/zip.h"
#include "tests/export/dxf_groups.h"
#include "tests/export/fixed_clock.h"

namespace dl {
namespace {

using test::fixedClock;
using test::kMarch5;

std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) { return rdU16(b.data() + at); }
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) { return rdU32(b.data() + at); }

TEST(Crc32, KnownValues) {
    EXPECT_EQ(crc32(asBytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32(asBytes("")), 0u);
}

TEST(ZipClock, DosTimeAndDate) {
    EXPECT_EQ(dosTime(kMarch5), 0x70E4);
    EXPECT_EQ(dosDate(kMarch5), 0x5A65);
    EXPECT_EQ(dosTime({2025, 3, 5, 14, 7, 8}), 0x70E4);   // odd seconds fall to the even one below
    EXPECT_EQ(dosTime({1980, 1, 1, 23, 59, 59}), (23 << 11) | (59 << 5) | 29);
    EXPECT_EQ(dosDate({2107, 12, 31, 0, 0, 0}), (127 << 9) | (12 << 5) | 31);
}

TEST(ZipWriter, EmptyListIsOnlyTheEndRecord) {
    const std::vector<std::uint8_t> expected = {0x50, 0x4b, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0,
                                                0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(makeZip({}, fixedClock), expected);
}

// Parses the archive by hand and checks every header field, then lets zipfile and
// unzip test it.
TEST(ZipWriter, LayoutOfEveryEntry) {
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "0\nLINE\n8\n001_ROAD\n10\n" + std::to_string(i * 0.5) + "\n";
    const std::vector<ZipItem> items = {
        {"LOT7.txt", "0\nEOF\n"},
        {"empty.txt", ""},
        {"Gr\xC3\xBCnwald \xE2\x86\x92 7.txt", big},   // UTF-8 name: stored as is, flag 11 clear
        {"LOT7.txt", "a duplicate name is written as given"},
    };
    int clockReads = 0;
    const auto zip = makeZip(items, [&] {
        ++clockReads;
        return kMarch5;
    });
    EXPECT_EQ(clockReads, 1);

    std::size_t at = 0;
    std::vector<std::uint32_t> offsets;
    for (const ZipItem& it : items) {
        offsets.push_back(static_cast<std::uint32_t>(at));
        ASSERT_EQ(u32(zip, at), 0x04034b50u);
        EXPECT_EQ(u16(zip, at + 4), 20);
        EXPECT_EQ(u16(zip, at + 6), 0);   // no flags: no UTF-8 bit, no data descriptor
        EXPECT_EQ(u16(zip, at + 8), 8);
        EXPECT_EQ(u16(zip, at + 10), 0x70E4);
        EXPECT_EQ(u16(zip, at + 12), 0x5A65);
        EXPECT_EQ(u32(zip, at + 14), crc32(asBytes(it.data)));
        const std::uint32_t csize = u32(zip, at + 18);
        EXPECT_EQ(u32(zip, at + 22), it.data.size());
        ASSERT_EQ(u16(zip, at + 26), it.name.size());
        EXPECT_EQ(u16(zip, at + 28), 0);
        EXPECT_EQ(std::string(zip.begin() + at + 30, zip.begin() + at + 30 + it.name.size()), it.name);
        // The data is one raw DEFLATE stream of the item's bytes.
        std::string back(it.data.size(), '\0');
        auto* d = libdeflate_alloc_decompressor();
        std::size_t got = 0;
        EXPECT_EQ(libdeflate_deflate_decompress(d, zip.data() + at + 30 + it.name.size(), csize, back.data(),
                                                back.size(), &got),
                  LIBDEFLATE_SUCCESS);
        libdeflate_free_decompressor(d);
        EXPECT_EQ(back.substr(0, got), it.data);
        at += 30 + it.name.size() + csize;
    }

    const std::size_t dirStart = at;
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_EQ(u32(zip, at), 0x02014b50u);
        EXPECT_EQ(u16(zip, at + 4), 20);
        EXPECT_EQ(u16(zip, at + 6), 20);
        EXPECT_EQ(u16(zip, at + 8), 0);
        // Method, time, date, CRC, sizes and name length repeat the local header.
        EXPECT_TRUE(std::equal(zip.begin() + at + 10, zip.begin() + at + 30, zip.begin() + offsets[i] + 8));
        for (std::size_t f : {30, 32, 34, 36}) EXPECT_EQ(u16(zip, at + f), 0) << f;
        EXPECT_EQ(u32(zip, at + 38), 0u);
        EXPECT_EQ(u32(zip, at + 42), offsets[i]);
        at += 46 + items[i].name.size();
    }
    ASSERT_EQ(zip.size(), at + 22);
    EXPECT_EQ(u32(zip, at), 0x06054b50u);
    EXPECT_EQ(u16(zip, at + 8), items.size());
    EXPECT_EQ(u16(zip, at + 10), items.size());
    EXPECT_EQ(u32(zip, at + 12), at - dirStart);
    EXPECT_EQ(u32(zip, at + 16), dirStart);
    EXPECT_EQ(u16(zip, at + 20), 0);
    EXPECT_LT(zip.size(), big.size() / 3);   // compressed indeed

    // Independent readers; the duplicate name makes zipfile warn, so test without it.
    const auto clean = makeZip(std::span(items).first(3), fixedClock);
    const std::string path = test::outputPath("layout.zip");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(clean.data()),
                                                static_cast<std::streamsize>(clean.size()));
    EXPECT_EQ(test::readBack("zip", path), "");
}

// Entries compressed ahead, on several threads at once and in any order, make the same
// archive as the items packed in one go; and that archive is, byte for byte, the one the
// writer made before entries could be compressed ahead (its SHA-256 taken then).
TEST(ZipWriter, EntriesCompressedAheadGiveTheSameArchive) {
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "0\nLINE\n8\n001_ROAD\n10\n" + std::to_string(i * 0.5) + "\n";
    const std::vector<ZipItem> items = {{"LOT7.dxf", "0\nEOF\n"},
                                        {"empty.dxf", ""},
                                        {"Gr\xC3\xBCnwald \xE2\x86\x92 7.dxf", big},
                                        {"LOT7.dxf", big.substr(1000)}};
    const std::vector<std::uint8_t> whole = makeZip(items, fixedClock);
    EXPECT_EQ(whole.size(), 74054u);
    EXPECT_EQ(sha256Hex(whole), "8c47e10a2c87b3d55dfb848e1552c9166fcad33d50e0f3396c637c4a9582b925");

    std::vector<ZipEntry> entries(items.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = items.size(); i-- > 0;)
            threads.emplace_back([&, i] { entries[i] = compressEntry(items[i].name, items[i].data); });
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(entries[i].name, items[i].name);
        EXPECT_EQ(entries[i].size, items[i].data.size());
        EXPECT_EQ(entries[i].crc, crc32(asBytes(items[i].data)));
    }
    ZipWriter zip(fixedClock, ZipWriter::sizeOf(entries));
    for (const ZipEntry& e : entries) zip.add(e);
    const std::vector<std::uint8_t> ahead = zip.finish();
    EXPECT_EQ(ahead.size(), ZipWriter::sizeOf(entries));
    EXPECT_EQ(ahead, whole);
}

TEST(ZipWriter, RefusesWhatThePlainLayoutCannotDescribe) {
    std::vector<ZipItem> many(65536);
    for (std::size_t i = 0; i < many.size(); ++i) many[i].name = std::to_string(i);
    EXPECT_THROW(makeZip(many, fixedClock), ZipError);
    many.pop_back();
    EXPECT_EQ(u16(makeZip(many, fixedClock), 0), 0x4b50);   // 65,535 entries still fit

    const std::vector<ZipItem> longName = {{std::string(70000, 'n'), "x"}};
    try {
        makeZip(longName, fixedClock);
        ADD_FAILURE() << "a 70,000-byte name was written";
    } catch (const ZipError& e) {
        EXPECT_NE(std::string(e.what()).find("70000"), std::string::npos) << e.what();
    }

    // An entry compressed ahead is checked when it is written, and a refused entry
    // leaves nothing of itself in the archive.
    ZipWriter zip(fixedClock);
    EXPECT_THROW(zip.add(ZipEntry{"huge.dxf", 0, std::uint64_t(1) << 32, {}}), ZipError);
    EXPECT_EQ(zip.finish(), makeZip({}, fixedClock));
}

}  // namespace
}  // namespace dl
