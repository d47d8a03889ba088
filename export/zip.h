// The ZIP archive writer: named byte strings packed into one archive in memory, in the
// plain layout (local header, name and data per entry, then the central directory, then
// the end record) with no extensions: no ZIP64, no data descriptors, no extra fields, no
// comments, no encryption. Every entry is one raw DEFLATE stream (method 8) and carries
// the one DOS time and date read from the clock when the archive is made.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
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

// CRC-32 as ZIP uses it (reflected polynomial 0xEDB88320, initial and final 0xFFFFFFFF).
std::uint32_t crc32(Bytes data);

}  // namespace dl
