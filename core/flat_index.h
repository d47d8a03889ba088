// Small open-addressing tables for the model builder's hot paths: no allocation per
// entry, so building stays linear and cache-friendly on drawings of 100,000s of records.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/memory.h"

namespace dl {

// A set of short byte strings (at most 255 bytes) that lie in one buffer kept alive
// elsewhere (the file being read). Each slot has a byte of its string's hash in a table
// of its own, small enough to stay in the processor's cache, and beside it, in a table
// only read when that byte matches, where the string starts in the buffer and how long
// it is. A look-up so rarely leaves the cache, where probing a table of whole slots went
// to memory for nearly every record of a large drawing.
class ByteStringSet {
public:
    ByteStringSet(const char* base, std::size_t expected) : base_(base) { rehash(capacityFor(expected)); }

    // Inserts the string, which lies in the buffer; false when an equal one is already in
    // the set.
    bool insert(std::string_view s) {
        if (2 * (size_ + 1) > tags_.size()) rehash(tags_.size() * 2);
        const std::size_t h = std::hash<std::string_view>{}(s);
        const std::uint8_t tag = tagOf(h);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            if (!tags_[i]) {
                tags_[i] = tag;
                spots_[i] = std::uint64_t(s.data() - base_) << 8 | s.size();
                ++size_;
                return true;
            }
            if (tags_[i] == tag && viewOf(spots_[i]) == s) return false;
        }
    }

private:
    static std::size_t capacityFor(std::size_t n) {
        std::size_t c = 16;
        while (c < 2 * n) c *= 2;
        return c;
    }

    // The hash's top byte, never 0, which marks an empty slot.
    static std::uint8_t tagOf(std::size_t h) { return static_cast<std::uint8_t>(h >> 56 | 1); }

    std::string_view viewOf(std::uint64_t spot) const { return {base_ + (spot >> 8), static_cast<std::size_t>(spot & 0xFF)}; }

    void rehash(std::size_t capacity) {
        std::vector<std::uint8_t> oldTags(capacity, 0);
        std::vector<std::uint64_t> oldSpots;
        reserveMapped(oldSpots, capacity, capacity);
        oldSpots.resize(capacity);
        oldTags.swap(tags_);
        oldSpots.swap(spots_);
        mask_ = capacity - 1;
        for (std::size_t k = 0; k < oldTags.size(); ++k) {
            if (!oldTags[k]) continue;
            for (std::size_t i = std::hash<std::string_view>{}(viewOf(oldSpots[k])) & mask_;; i = (i + 1) & mask_)
                if (!tags_[i]) {
                    tags_[i] = oldTags[k];
                    spots_[i] = oldSpots[k];
                    break;
                }
        }
    }

    const char* base_;
    std::vector<std::uint8_t> tags_;     // 0: empty; else the top byte of the string's hash, odd
    std::vector<std::uint64_t> spots_;   // start in the buffer (56 bits), length (8)
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

// Items bucketed by a cell of a grid, keyed (column << 32) ^ (row & 0xFFFFFFFF); each
// bucket lists its items in the order they were added (ascending when added in ascending
// order). Built once, then only read.
//
// A search walks from cell to neighbouring cell, so the table keeps neighbours together:
// blocks of 8 x 8 cells are scattered over the table by a hash, and the cells of a block
// lie side by side in it (and so do their item lists, which are laid out in table order).
// A walk along a chain of pieces then finds most cells already in the processor's cache,
// where a hash of each cell alone sent nearly every look-up to memory.
class CellIndex {
public:
    // keys[i] is the cell of item i, or none (items without a cell are left out).
    template <typename KeyOf>
    CellIndex(std::size_t n, KeyOf keyOf) {
        std::size_t capacity = 16;
        while (capacity < 2 * n) capacity *= 2;
        mask_ = capacity - 1;
        reserveMapped(cells_, capacity, capacity);
        cells_.assign(capacity, Cell{});
        std::vector<std::int64_t> cellOfItem(n, -1);
        // Count the items of each cell, then lay the lists out back to back.
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t key;
            if (!keyOf(i, key)) continue;
            const std::size_t c = findOrAdd(key);
            ++cells_[c].count;
            cellOfItem[i] = static_cast<std::int64_t>(c);
        }
        std::uint32_t at = 0;
        for (Cell& c : cells_) {
            c.begin = at;
            at += c.count;
            c.count = 0;
        }
        items_.resize(at);
        for (std::size_t i = 0; i < n; ++i)
            if (cellOfItem[i] >= 0) {
                Cell& c = cells_[static_cast<std::size_t>(cellOfItem[i])];
                items_[c.begin + c.count++] = static_cast<std::uint32_t>(i);
            }
    }

    // The items of the cell, or an empty range.
    std::pair<const std::uint32_t*, const std::uint32_t*> find(std::uint64_t key) const {
        for (std::size_t i = mix(key) & mask_;; i = (i + 1) & mask_) {
            const Cell& c = cells_[i];
            if (!c.used) return {nullptr, nullptr};
            if (c.key == key) return {items_.data() + c.begin, items_.data() + c.begin + c.count};
        }
    }

private:
    struct Cell {
        std::uint64_t key = 0;
        std::uint32_t begin = 0, count = 0;
        bool used = false;
    };

    static std::size_t mix(std::uint64_t k) {
        constexpr std::uint64_t kInBlock = 0x0000000700000007ULL;   // the low 3 bits of column and row
        const std::uint64_t inBlock = (k & 7) | (k >> 29 & 0x38);
        std::uint64_t b = k & ~kInBlock;
        b ^= b >> 33;
        b *= 0xff51afd7ed558ccdULL;
        b ^= b >> 33;
        return static_cast<std::size_t>(b << 6 | inBlock);
    }

    std::size_t findOrAdd(std::uint64_t key) {
        for (std::size_t i = mix(key) & mask_;; i = (i + 1) & mask_) {
            Cell& c = cells_[i];
            if (!c.used) {
                c.used = true;
                c.key = key;
                return i;
            }
            if (c.key == key) return i;
        }
    }

    std::vector<Cell> cells_;
    std::vector<std::uint32_t> items_;
    std::size_t mask_ = 0;
};

}  // namespace dl
