// The ZIP archive writer: named byte strings packed into one archive in memory, in the
// plain layout (local header, name and data per entry, then the central directory, then
// the end record) with no extensions: no ZIP64, no data descriptors, no extra fields, no
// comments, no encryption. Every entry is one raw DEFLATE stream (method 8) and carries
// the one DOS time and date read from the clock when the archive is made.
//
// An entry may be compressed ahead of the archive (compressEntry, on any thread) and
// written into it later (ZipWriter): a batch compresses each drawing's DXF as soon as it
// is made and keeps only the compressed bytes. The archive is the same byte for byte
// either way, since an entry's compressed bytes depend on its data alone.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"

namespace dl {

struct ZipItem {
    std::string name;   // UTF-8, stored exactly as given
    std::string data;   // the entry's bytes
};

// A local clock reading: year, month 1..12, day 1..31, hour 0..23, minute, second.
struct ZipTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
using ZipClock = std::function<ZipTime()>;
ZipTime localZipTime();   // the local clock now

// DOS time and date fields (seconds halved, years from 1980), low 16 bits kept.
std::uint16_t dosTime(const ZipTime& t);
std::uint16_t dosDate(const ZipTime& t);

// An archive that the plain layout cannot describe: more than 65,535 entries, a name
// longer than 65,535 bytes, or a size or offset of 4 GiB or more. Nothing is written.
struct ZipError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The archive's bytes; reads the clock once. Throws ZipError (see above).
std::vector<std::uint8_t> makeZip(std::span<const ZipItem> items, const ZipClock& clock = localZipTime);

// One entry compressed ahead of its archive: the name, the CRC-32 and size of the
// uncompressed bytes, and those bytes as one raw DEFLATE stream. The limits of the plain
// layout are checked when the entry is written.
struct ZipEntry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;              // uncompressed
    std::vector<std::uint8_t> deflated;
};

// Compresses the data as makeZip would. Safe to call from several threads at once.
ZipEntry compressEntry(std::string name, std::string_view data);

// The archive written entry by entry: local headers and data as entries are added, the
// central directory and the end record at finish. makeZip is a writer fed its items.
class ZipWriter {
public:
    // Reads the clock once. `expectedBytes` (may be 0) is the room to reserve up front.
    explicit ZipWriter(const ZipClock& clock = localZipTime, std::uint64_t expectedBytes = 0);

    void add(const ZipEntry& entry);   // throws ZipError (see above)
    // The archive's bytes; the writer is left empty.
    std::vector<std::uint8_t> finish();

    // The size of the archive of these entries, to reserve.
    static std::uint64_t sizeOf(std::span<const ZipEntry> entries);

private:
    struct Record {   // what the central directory repeats of an entry
        std::string name;
        std::uint32_t crc, csize, usize, offset;
    };
    std::vector<std::uint8_t> out_;
    std::vector<Record> records_;
    std::uint16_t time_ = 0, date_ = 0;
};

// CRC-32 as ZIP uses it (reflected polynomial 0xEDB88320, initial and final 0xFFFFFFFF).
std::uint32_t crc32(Bytes data);

}  // namespace dl
