// The ZIP archive writer over libdeflate (raw DEFLATE and CRC-32).
#include "export/zip.h"

#include <ctime>
#include <limits>
#include <memory>

#include <libdeflate.h>

namespace dl {
namespace {

// Level 6 is a fair trade of speed against size for DXF text.
constexpr int kDeflateLevel = 6;

constexpr std::size_t kMaxEntries = 0xFFFF;
constexpr std::size_t kMaxNameBytes = 0xFFFF;
// All-ones marks a ZIP64 field; plain archives stay below it.
constexpr std::uint64_t kMax32 = 0xFFFFFFFEu;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t fit32(std::uint64_t v) {
    if (v > kMax32) throw ZipError("ZIP archive would reach 4 GiB");
    return static_cast<std::uint32_t>(v);
}

struct Compressor {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c{
        libdeflate_alloc_compressor(kDeflateLevel), &libdeflate_free_compressor};
};

// Signatures of the three records, and the fixed values of the plain layout.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint16_t kVersion20 = 20;   // 2.0, which brought DEFLATE; as "made by", high byte 0: MS-DOS
constexpr std::uint16_t kNoFlags = 0;      // no encryption, no data descriptor, no UTF-8 name flag
constexpr std::uint16_t kMethodDeflate = 8;

// What the central directory repeats of each entry.
struct Entry {
    const std::string* name;
    std::uint32_t crc, csize, usize, offset;
};

// The fields that a local header and its central directory record share, in the same
// order in both, from "version needed to extract" to "extra field length". Returns where
// the compressed size lies, for the local header to fill in after compressing.
std::size_t putSharedFields(std::vector<std::uint8_t>& out, const Entry& e, std::uint16_t time, std::uint16_t date) {
    put16(out, kVersion20);       // version needed to extract
    put16(out, kNoFlags);         // general purpose bit flag
    put16(out, kMethodDeflate);   // compression method
    put16(out, time);             // last modification time
    put16(out, date);             // last modification date
    put32(out, e.crc);            // CRC-32 of the uncompressed bytes
    const std::size_t csizeAt = out.size();
    put32(out, e.csize);          // compressed size
    put32(out, e.usize);          // uncompressed size
    put16(out, static_cast<std::uint32_t>(e.name->size()));   // file name length
    put16(out, 0);                // extra field length
    return csizeAt;
}

// Local header, name and compressed data of one item, appended to `out`.
Entry appendLocalEntry(std::vector<std::uint8_t>& out, const ZipItem& item, libdeflate_compressor* c,
                       std::uint16_t time, std::uint16_t date) {
    if (item.name.size() > kMaxNameBytes)
        throw ZipError("entry name of " + std::to_string(item.name.size()) + " bytes is too long for ZIP");
    Entry e{&item.name, crc32(asBytes(item.data)), 0, fit32(item.data.size()), fit32(out.size())};
    put32(out, kLocalHeaderSignature);
    const std::size_t csizeAt = putSharedFields(out, e, time, date);   // compressed size 0 for now
    out.insert(out.end(), item.name.begin(), item.name.end());        // file name

    const std::size_t dataAt = out.size();
    const std::size_t bound = libdeflate_deflate_compress_bound(c, item.data.size());
    out.resize(dataAt + bound);
    const std::size_t csize =
        libdeflate_deflate_compress(c, item.data.data(), item.data.size(), out.data() + dataAt, bound);
    if (csize == 0 && bound > 0) throw ZipError("compression failed");
    out.resize(dataAt + csize);
    e.csize = fit32(csize);
    patch32(out, csizeAt, e.csize);
    fit32(out.size());
    return e;
}

void appendCentralEntry(std::vector<std::uint8_t>& out, const Entry& e, std::uint16_t time, std::uint16_t date) {
    put32(out, kCentralHeaderSignature);
    put16(out, kVersion20);   // version made by
    putSharedFields(out, e, time, date);
    put16(out, 0);            // file comment length
    put16(out, 0);            // disk number start
    put16(out, 0);            // internal file attributes
    put32(out, 0);            // external file attributes
    put32(out, e.offset);     // relative offset of the local header
    out.insert(out.end(), e.name->begin(), e.name->end());   // file name
}

}  // namespace

ZipTime localZipTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::uint16_t dosTime(const ZipTime& t) {
    return static_cast<std::uint16_t>((t.hour * 2048 + t.minute * 32 + t.second / 2) & 0xFFFF);
}

std::uint16_t dosDate(const ZipTime& t) {
    return static_cast<std::uint16_t>(((t.year - 1980) * 512 + t.month * 32 + t.day) & 0xFFFF);
}

std::uint32_t crc32(Bytes data) {
    return libdeflate_crc32(0, data.data(), data.size());
}

std::vector<std::uint8_t> makeZip(std::span<const ZipItem> items, const ZipClock& clock) {
    if (items.size() > kMaxEntries)
        throw ZipError("more than " + std::to_string(kMaxEntries) + " entries for one ZIP archive");
    const ZipTime now = clock();
    const std::uint16_t time = dosTime(now), date = dosDate(now);

    std::uint64_t total = 22;
    for (const ZipItem& it : items) total += 76 + 2 * it.name.size() + it.data.size() / 4;
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max())));

    Compressor comp;
    if (!comp.c) throw std::bad_alloc();
    std::vector<Entry> entries;
    entries.reserve(items.size());
    for (const ZipItem& it : items) entries.push_back(appendLocalEntry(out, it, comp.c.get(), time, date));

    const std::uint32_t dirStart = fit32(out.size());
    for (const Entry& e : entries) appendCentralEntry(out, e, time, date);
    const std::uint32_t dirSize = fit32(out.size() - dirStart);

    put32(out, kEndRecordSignature);
    put16(out, 0);                                            // number of this disk
    put16(out, 0);                                            // disk where the central directory starts
    put16(out, static_cast<std::uint32_t>(entries.size()));   // central directory records on this disk
    put16(out, static_cast<std::uint32_t>(entries.size()));   // central directory records in all
    put32(out, dirSize);                                      // size of the central directory
    put32(out, dirStart);                                     // offset of the central directory
    put16(out, 0);                                            // comment length
    fit32(out.size());
    return out;
}

}  // namespace dl
