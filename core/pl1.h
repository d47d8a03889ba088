// The PL1 record store: a chain of 1024-byte pages holding framed records.
//
// Page header: u32 next-page offset (0 = end), 4 bytes unread, u16 record count,
// u16 `used` (record bytes after the 14-byte header), 2 bytes unread.
// Record: 0, u16 handle, 0, then the body of 51 - comp bytes starting with the comp
// byte: comp, raw layer byte, type letter, payload. comp 0x29 marks a settings
// record (index byte, float64 value) that never enters the record list.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

#include "core/bytes.h"

namespace dl {

struct Pl1Record {
    std::uint16_t handle = 0;
    std::uint8_t layer = 0;   // raw layer byte
    std::uint8_t type = 0;    // type letter, as a byte
    std::size_t off = 0;      // file offset of the first payload byte
    int plen = 0;             // payload length; -1 for a two-byte body
};

struct Pl1Store {
    std::vector<Pl1Record> recs;
    std::map<int, double> settings;  // settings index -> value exactly as stored
    // The file stops short of records it announces: the chain leads to a page that runs
    // past the end of the file (a file cut short), or a page yields fewer records than
    // its header counts (its records break off at bytes that are not a record). The
    // records read are kept all the same; this only says that others were lost.
    bool cut = false;
};

// The one whole-file failure: a two-byte-body record ending at the file's last byte
// has no following byte to serve as its type letter.
struct Pl1Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr std::size_t kPageSize = 1024;
constexpr std::size_t kFirstPage = 1024;
constexpr std::uint8_t kSettingsComp = 0x29;

// Walks the page chain and frames the records. Damaged pages and records are passed
// over, and `cut` says so; throws Pl1Error only in the case described above.
Pl1Store parsePL1(Bytes pl1);

}  // namespace dl
