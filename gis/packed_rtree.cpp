#include "gis/packed_rtree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "gis/sqlite_handles.h"

namespace dl::gis {
namespace {

float roundedDown(double v) {
    float f = static_cast<float>(v);
    if (double(f) > v) f = std::nextafter(f, -INFINITY);
    return f;
}

float roundedUp(double v) {
    float f = static_cast<float>(v);
    if (double(f) < v) f = std::nextafter(f, INFINITY);
    return f;
}

void widen(FloatBox& b, const FloatBox& by) {
    b.minx = std::min(b.minx, by.minx), b.maxx = std::max(b.maxx, by.maxx);
    b.miny = std::min(b.miny, by.miny), b.maxy = std::max(b.maxy, by.maxy);
}

// A float as an unsigned number in the same order, above a cell's place: sorting these
// 64-bit keys sorts the cells by the float, and costs a fraction of sorting the cells.
std::uint64_t sortKey(float f, std::uint32_t place) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const std::uint32_t ordered = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    return std::uint64_t(ordered) << 32 | place;
}

// Sort-tile-recursive packing of one level of `count` cells, `boxOf` each one's box: the
// cells sorted by the x of their centres into vertical slices of about sqrt(nodes) nodes
// each, every slice sorted by y; cut every `capacity` cells into nodes (a slice holds
// whole nodes, so the cuts fall within slices). The cells' places in that order.
template <typename BoxOf>
std::vector<std::uint32_t> packLevel(std::size_t count, std::size_t capacity, const BoxOf& boxOf) {
    const std::size_t nodes = (count + capacity - 1) / capacity;
    const auto slices = std::size_t(std::ceil(std::sqrt(double(nodes))));
    const std::size_t perSlice = slices * capacity;
    std::vector<std::uint64_t> keys;
    reserveMapped(keys, count, count);
    keys.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const FloatBox b = boxOf(i);
        keys[i] = sortKey(b.minx / 2 + b.maxx / 2, std::uint32_t(i));
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t s = 0; s < count; s += perSlice) {
        const std::size_t end = std::min(count, s + perSlice);
        for (std::size_t i = s; i < end; ++i) {
            const auto place = std::uint32_t(keys[i]);
            const FloatBox b = boxOf(place);
            keys[i] = sortKey(b.miny / 2 + b.maxy / 2, place);
        }
        std::sort(keys.begin() + std::ptrdiff_t(s), keys.begin() + std::ptrdiff_t(end));
    }
    std::vector<std::uint32_t> order;
    reserveMapped(order, count, count);
    order.resize(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = std::uint32_t(keys[i]);
    return order;
}

void putFloat(unsigned char* at, float f) { putBigEndian(at, std::bit_cast<std::uint32_t>(f), 4); }

constexpr std::size_t kCellBytes = 24;   // a 64-bit id and four 32-bit floats

// Node `number` as the module stores it: the tree's depth (the root's; zero in other
// nodes) and the number of cells as big-endian 16-bit numbers, then each cell's 64-bit id
// (a row's id on a leaf, a child's number above) and its four floats, all big-endian;
// zeros up to the node size.
void encodeNode(const PackedRtree& t, std::int64_t number, std::vector<unsigned char>& blob) {
    std::size_t level = t.levels.size() - 1;
    while (level > 0 && number >= t.firstNumber(level - 1)) --level;
    const std::size_t node = std::size_t(number - t.firstNumber(level));
    const std::vector<std::uint32_t>& cells = t.levels[level];
    const std::size_t first = node * t.capacity, count = std::min(t.capacity, cells.size() - first);
    blob.assign(t.nodeSize, 0);
    putBigEndian(&blob[0], number == 1 ? t.levels.size() - 1 : 0, 2);
    putBigEndian(&blob[2], count, 2);
    unsigned char* at = &blob[4];
    for (std::size_t i = first; i < first + count; ++i, at += kCellBytes) {
        const std::uint32_t place = cells[i];
        const bool leaf = level == 0;
        const std::int64_t id = leaf ? std::int64_t(place) + 1 : t.firstNumber(level - 1) + place;
        const FloatBox b = leaf ? (*t.boxes)[place] : t.nodeBoxes[level - 1][place];
        putBigEndian(at, std::uint64_t(id), 8);
        putFloat(at + 8, b.minx), putFloat(at + 12, b.maxx), putFloat(at + 16, b.miny), putFloat(at + 20, b.maxy);
    }
}

}  // namespace

FloatBox roundedOutward(const Extents& b) {
    return {roundedDown(b.minx), roundedUp(b.maxx), roundedDown(b.miny), roundedUp(b.maxy)};
}

std::int64_t PackedRtree::firstNumber(std::size_t level) const {
    std::int64_t number = 1;
    for (std::size_t l = levels.size() - 1; l > level; --l) number += std::int64_t(nodeCount(l));
    return number;
}

std::size_t rtreeNodeSize(sqlite3* db, const std::string& rtree) {
    const Statement s = prepare(db, "SELECT length(data) FROM " + quotedName(rtree + "_node") + " WHERE nodeno = 1");
    return s && sqlite3_step(s.get()) == SQLITE_ROW ? std::size_t(sqlite3_column_int64(s.get(), 0)) : 0;
}

PackedRtree packRtree(const std::vector<FloatBox>& boxes, std::size_t nodeSize) {
    PackedRtree t;
    t.boxes = &boxes, t.nodeSize = nodeSize;
    t.capacity = nodeSize > 4 ? (nodeSize - 4) / kCellBytes : 0;
    if (boxes.empty() || t.capacity < 2) return t;   // the empty root the module made stands
    // Level by level up, each node's box the union of its cells', until one node holds all.
    std::size_t count = boxes.size();
    for (;;) {
        const std::size_t level = t.levels.size();
        const auto boxOf = [&](std::size_t i) {
            return level == 0 ? boxes[i] : t.nodeBoxes[level - 1][i];
        };
        t.levels.push_back(packLevel(count, t.capacity, boxOf));
        const std::vector<std::uint32_t>& cells = t.levels.back();
        std::vector<FloatBox> nodes;
        std::vector<std::uint32_t>& below = level == 0 ? t.leafOf : t.parents.emplace_back();
        reserveMapped(below, count, count);
        below.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const FloatBox b = boxOf(cells[i]);
            if (i % t.capacity == 0) nodes.push_back(b);
            else widen(nodes.back(), b);
            below[cells[i]] = std::uint32_t(i / t.capacity);
        }
        count = nodes.size();
        t.nodeBoxes.push_back(std::move(nodes));
        if (count == 1) return t;
    }
}

std::vector<BulkTable> rtreeTables(const std::string& rtree, const PackedRtree& tree) {
    if (tree.empty()) return {};
    std::size_t nodes = 0;
    for (std::size_t l = 0; l < tree.levels.size(); ++l) nodes += tree.nodeCount(l);
    // The parents of the nodes in the order of their numbers: the levels from the top down.
    const auto parentRow = [&tree](std::size_t i, RecordWriter& out) {
        std::size_t level = tree.levels.size() - 1;   // the level above the child's
        while (i >= tree.parents[level - 1].size()) i -= tree.parents[--level].size();
        out.null();
        out.integer(tree.firstNumber(level) + tree.parents[level - 1][i]);
        return tree.firstNumber(level - 1) + std::int64_t(i);
    };
    return {{rtree + "_node", nodes,
             [&tree, blob = std::vector<unsigned char>()](std::size_t i, RecordWriter& out) mutable {
                 encodeNode(tree, std::int64_t(i + 1), blob);
                 out.null();
                 out.blob(blob.data(), blob.size());
                 return std::int64_t(i + 1);
             }},
            {rtree + "_rowid", tree.boxes->size(),
             [&tree](std::size_t i, RecordWriter& out) {
                 out.null();
                 out.integer(tree.firstNumber(0) + tree.leafOf[i]);
                 return std::int64_t(i) + 1;
             }},
            {rtree + "_parent", nodes - 1, parentRow}};
}

}  // namespace dl::gis
