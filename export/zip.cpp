// The ZIP archive writer over libdeflate (raw DEFLATE and CRC-32).
#include "export/zip.h"

#include <algorithm>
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

std::uint32_t fit32(std::uint64_t v) {
    if (v > kMax32) throw ZipError("ZIP archive would reach 4 GiB");
    return static_cast<std::uint32_t>(v);
}

// One compressor per thread, made at its first use: compressing allocates nothing more.
libdeflate_compressor* threadCompressor() {
    thread_local const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c{
        libdeflate_alloc_compressor(kDeflateLevel), &libdeflate_free_compressor};
    if (!c) throw std::bad_alloc();
    return c.get();
}

// Signatures of the three records, and the fixed values of the plain layout.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint16_t kVersion20 = 20;   // 2.0, which brought DEFLATE; as "made by", high byte 0: MS-DOS
constexpr std::uint16_t kNoFlags = 0;      // no encryption, no data descriptor, no UTF-8 name flag
constexpr std::uint16_t kMethodDeflate = 8;

// The fixed parts of the three records, without names.
constexpr std::uint64_t kLocalHeaderBytes = 30, kCentralHeaderBytes = 46, kEndRecordBytes = 22;

// The fields that a local header and its central directory record share, in the same
// order in both, from "version needed to extract" to "extra field length".
template <class Record>
void putSharedFields(std::vector<std::uint8_t>& out, const Record& e, std::uint16_t time, std::uint16_t date) {
    put16(out, kVersion20);       // version needed to extract
    put16(out, kNoFlags);         // general purpose bit flag
    put16(out, kMethodDeflate);   // compression method
    put16(out, time);             // last modification time
    put16(out, date);             // last modification date
    put32(out, e.crc);            // CRC-32 of the uncompressed bytes
    put32(out, e.csize);          // compressed size
    put32(out, e.usize);          // uncompressed size
    put16(out, static_cast<std::uint32_t>(e.name.size()));   // file name length
    put16(out, 0);                // extra field length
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

ZipEntry compressEntry(std::string name, std::string_view data) {
    libdeflate_compressor* c = threadCompressor();
    // Compressed into a buffer that each thread keeps, then copied out at its size: an
    // entry holds no more than its bytes, and no block of the bound's size is left free
    // between the entries held.
    thread_local std::vector<std::uint8_t> scratch;
    scratch.resize(std::max(scratch.size(), libdeflate_deflate_compress_bound(c, data.size())));
    const std::size_t csize = libdeflate_deflate_compress(c, data.data(), data.size(), scratch.data(), scratch.size());
    if (csize == 0 && !scratch.empty()) throw ZipError("compression failed");
    return ZipEntry{std::move(name), crc32(asBytes(data)), data.size(),
                    std::vector<std::uint8_t>(scratch.begin(), scratch.begin() + std::ptrdiff_t(csize))};
}

ZipWriter::ZipWriter(const ZipClock& clock, std::uint64_t expectedBytes) {
    const ZipTime now = clock();
    time_ = dosTime(now);
    date_ = dosDate(now);
    out_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expectedBytes, kMax32)));
}

void ZipWriter::add(const ZipEntry& entry) {
    if (records_.size() == kMaxEntries)
        throw ZipError("more than " + std::to_string(kMaxEntries) + " entries for one ZIP archive");
    if (entry.name.size() > kMaxNameBytes)
        throw ZipError("entry name of " + std::to_string(entry.name.size()) + " bytes is too long for ZIP");
    Record r{entry.name, entry.crc, fit32(entry.deflated.size()), fit32(entry.size), fit32(out_.size())};
    fit32(out_.size() + kLocalHeaderBytes + entry.name.size() + entry.deflated.size());
    put32(out_, kLocalHeaderSignature);
    putSharedFields(out_, r, time_, date_);
    out_.insert(out_.end(), r.name.begin(), r.name.end());                   // file name
    out_.insert(out_.end(), entry.deflated.begin(), entry.deflated.end());   // file data
    records_.push_back(std::move(r));
}

std::vector<std::uint8_t> ZipWriter::finish() {
    const std::uint32_t dirStart = fit32(out_.size());
    for (const Record& r : records_) {
        put32(out_, kCentralHeaderSignature);
        put16(out_, kVersion20);   // version made by
        putSharedFields(out_, r, time_, date_);
        put16(out_, 0);            // file comment length
        put16(out_, 0);            // disk number start
        put16(out_, 0);            // internal file attributes
        put32(out_, 0);            // external file attributes
        put32(out_, r.offset);     // relative offset of the local header
        out_.insert(out_.end(), r.name.begin(), r.name.end());   // file name
    }
    const std::uint32_t dirSize = fit32(out_.size() - dirStart);

    put32(out_, kEndRecordSignature);
    put16(out_, 0);                                             // number of this disk
    put16(out_, 0);                                             // disk where the central directory starts
    put16(out_, static_cast<std::uint32_t>(records_.size()));   // central directory records on this disk
    put16(out_, static_cast<std::uint32_t>(records_.size()));   // central directory records in all
    put32(out_, dirSize);                                       // size of the central directory
    put32(out_, dirStart);                                      // offset of the central directory
    put16(out_, 0);                                             // comment length
    fit32(out_.size());
    records_.clear();
    return std::move(out_);
}

std::uint64_t ZipWriter::sizeOf(std::span<const ZipEntry> entries) {
    std::uint64_t total = kEndRecordBytes;
    for (const ZipEntry& e : entries)
        total += kLocalHeaderBytes + kCentralHeaderBytes + 2 * e.name.size() + e.deflated.size();
    return total;
}

std::vector<std::uint8_t> makeZip(std::span<const ZipItem> items, const ZipClock& clock) {
    // Room for DXF text compressed to about a quarter.
    std::uint64_t expected = kEndRecordBytes;
    for (const ZipItem& it : items)
        expected += kLocalHeaderBytes + kCentralHeaderBytes + 2 * it.name.size() + it.data.size() / 4;
    ZipWriter zip(clock, expected);
    for (const ZipItem& it : items) zip.add(compressEntry(it.name, it.data));
    return zip.finish();
}

}  // namespace dl
