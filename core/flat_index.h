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
// elsewhere (the file being read). A slot names its string by where it starts in the
// buffer and how long it is, with 16 bits of its hash to pass over most other strings
// without reading them: 8 bytes a slot, so that the table of a large drawing stays in
// the processor's cache, where probing it costs a fraction of a trip to memory.
class ByteStringSet {
public:
    ByteStringSet(const char* base, std::size_t expected) : base_(base) { rehash(capacityFor(expected)); }

    // Inserts the string, which lies in the buffer; false when an equal one is already in
    // the set.
    bool insert(std::string_view s) {
        if (2 * (size_ + 1) > slots_.size()) rehash(slots_.size() * 2);
        const std::size_t h = std::hash<std::string_view>{}(s);
        const std::uint64_t tag = h >> 48, wanted = s.size() << 16 | tag;
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const std::uint64_t slot = slots_[i];
            if (!slot) {
                slots_[i] = std::uint64_t(s.data() - base_ + 1) << 24 | wanted;
                ++size_;
                return true;
            }
            if ((slot & 0xFFFFFF) == wanted && viewOf(slot) == s) return false;
        }
    }

private:
    static std::size_t capacityFor(std::size_t n) {
        std::size_t c = 16;
        while (c < 2 * n) c *= 2;
        return c;
    }

    std::string_view viewOf(std::uint64_t slot) const {
        return {base_ + (slot >> 24) - 1, static_cast<std::size_t>(slot >> 16 & 0xFF)};
    }

    void rehash(std::size_t capacity) {
        std::vector<std::uint64_t> old;
        reserveMapped(old, capacity, capacity);
        old.resize(capacity);
        old.swap(slots_);
        mask_ = capacity - 1;
        for (const std::uint64_t slot : old)
            if (slot)
                for (std::size_t i = std::hash<std::string_view>{}(viewOf(slot)) & mask_;; i = (i + 1) & mask_)
                    if (!slots_[i]) {
                        slots_[i] = slot;
                        break;
                    }
    }

    const char* base_;
    std::vector<std::uint64_t> slots_;   // 0: empty; else start + 1 (40 bits), length (8), hash tag (16)
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

// Items bucketed by an integer cell key; each bucket lists its items in the order they
// were added (ascending when added in ascending order). Built once, then only read.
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
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return static_cast<std::size_t>(k);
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
