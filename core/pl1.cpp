#include "core/pl1.h"

#include "core/flat_index.h"
#include "core/memory.h"

#include <algorithm>
#include <string_view>

namespace dl {
namespace {

// The chain is collected whole before any page is scanned. A page is used only when
// it lies wholly inside the file; the first offset that is 0, repeats, or runs past
// the end closes the chain. `cut` is set when the chain runs past the end: a file cut
// short, unless it holds nothing beyond the file header (an empty file is not cut).
std::vector<std::size_t> collectPageChain(Bytes pl1, bool& cut) {
    std::vector<std::size_t> chain;
    std::vector<bool> seen(pl1.size(), false);
    std::size_t off = kFirstPage;
    while (off != 0 && off + kPageSize <= pl1.size() && !seen[off]) {
        seen[off] = true;
        chain.push_back(off);
        off = rdU32(pl1.data() + off);
    }
    const bool pastTheEnd = off != 0 && off + kPageSize > pl1.size();
    cut = pastTheEnd && (!chain.empty() || pl1.size() > kFirstPage);
    return chain;
}

struct Scanner {
    Bytes pl1;
    Pl1Store& out;
    ByteStringSet keys;

    // Frames the page's records; false when it yields fewer than its header counts.
    bool scanPage(std::size_t page) {
        const std::uint8_t* p = pl1.data();
        const unsigned count = rdU16(p + page + 8);
        const unsigned used = rdU16(p + page + 10);
        if (count == 0) return true;
        if (used < 1 || used > kPageSize) return false;
        const std::size_t end = page + std::min<std::size_t>(14 + used, kPageSize);
        std::size_t pos = page + 14;
        unsigned read = 0;
        for (; pos + 5 <= end && read < count; ++read) {
            if (p[pos] != 0 || p[pos + 3] != 0) return false;
            const unsigned comp = p[pos + 4];
            if (comp > 49) return false;
            const std::size_t rlen = 51 - comp;
            if (pos + 4 + rlen > end) return false;
            if (comp == kSettingsComp) {
                out.settings[p[pos + 5]] = rdF64(p + pos + 6);
            } else {
                takeRecord(pos, rlen);
            }
            pos += 4 + rlen;
        }
        return read == count;
    }

    void takeRecord(std::size_t pos, std::size_t rlen) {
        const std::uint8_t* p = pl1.data();
        // A two-byte body (comp 49, layer byte) borrows the byte after the record as
        // its type letter; at the very end of the file there is none.
        if (rlen == 2 && pos + 6 >= pl1.size())
            throw Pl1Error("damaged record at the end of the PL1 file");
        std::string_view key(reinterpret_cast<const char*>(p + pos + 4), rlen);
        if (!keys.insert(key)) return;
        Pl1Record r;
        r.handle = rdU16(p + pos + 1);
        r.layer = p[pos + 5];
        r.type = p[pos + 6];
        r.off = pos + 7;
        r.plen = static_cast<int>(rlen) - 3;
        out.recs.push_back(r);
    }
};

// Room for the records of an ordinary file: pages side by side, about 20 records each
// (19 of the longest kind fill a page; shorter ones leave room for one more).
// Pages may overlap, so a chain can name a page at every fourth byte; sizing by the
// chain would then reserve hundreds of bytes per byte of file before a record is read.
// The list and the key set grow on their own when overlapping pages do hold more.
std::size_t expectedRecords(std::size_t chainLength, std::size_t fileSize) {
    return std::min(chainLength, fileSize / kPageSize) * 20;
}

}  // namespace

Pl1Store parsePL1(Bytes pl1) {
    Pl1Store store;
    const auto chain = collectPageChain(pl1, store.cut);
    const std::size_t expected = expectedRecords(chain.size(), pl1.size());
    Scanner scan{pl1, store, ByteStringSet(reinterpret_cast<const char*>(pl1.data()), expected)};
    reserveMapped(store.recs, expected, expected);
    for (std::size_t page : chain)
        if (!scan.scanPage(page)) store.cut = true;
    return store;
}

}  // namespace dl
