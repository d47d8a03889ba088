#include "gis/packed_rtree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gis/sqlite_feed.h"
#include "gis/sqlite_handles.h"

namespace dl::gis {
namespace {

// A cell of a node: a row's id in a leaf, a child's place on the level below in an
// inner node; its box in the module's 32-bit floats, rounded outward so that it still
// holds the exact box.
struct Cell {
    std::int64_t id;
    float minx, maxx, miny, maxy;
};
using Node = std::vector<Cell>;
using Level = std::vector<Node>;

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

Cell boxOf(const Node& n, std::int64_t id) {
    Cell c{id, n[0].minx, n[0].maxx, n[0].miny, n[0].maxy};
    for (const Cell& k : n) {
        c.minx = std::min(c.minx, k.minx), c.maxx = std::max(c.maxx, k.maxx);
        c.miny = std::min(c.miny, k.miny), c.maxy = std::max(c.maxy, k.maxy);
    }
    return c;
}

// Sort-tile-recursive packing of one level: the cells sorted by the x of their centres
// into vertical slices of about sqrt(nodes) nodes each, every slice sorted by y and cut
// into full nodes.
Level pack(std::vector<Cell> cells, std::size_t capacity) {
    const auto cx = [](const Cell& c) { return double(c.minx) + c.maxx; };
    const auto cy = [](const Cell& c) { return double(c.miny) + c.maxy; };
    const std::size_t nodes = (cells.size() + capacity - 1) / capacity;
    const auto slices = std::size_t(std::ceil(std::sqrt(double(nodes))));
    const std::size_t perSlice = slices * capacity;
    std::sort(cells.begin(), cells.end(), [&](const Cell& a, const Cell& b) { return cx(a) < cx(b); });
    Level level;
    const auto at = [&](std::size_t i) { return cells.begin() + std::ptrdiff_t(i); };
    for (std::size_t s = 0; s < cells.size(); s += perSlice) {
        const std::size_t end = std::min(cells.size(), s + perSlice);
        std::sort(at(s), at(end), [&](const Cell& a, const Cell& b) { return cy(a) < cy(b); });
        for (std::size_t i = s; i < end; i += capacity) level.emplace_back(at(i), at(std::min(end, i + capacity)));
    }
    return level;
}

// The levels of the tree, leaves first; the last holds the root alone.
std::vector<Level> packedTree(const std::vector<IndexedBox>& boxes, std::size_t capacity) {
    std::vector<Cell> cells;
    cells.reserve(boxes.size());
    for (const IndexedBox& b : boxes)
        cells.push_back({b.id, roundedDown(b.box.minx), roundedUp(b.box.maxx), roundedDown(b.box.miny),
                         roundedUp(b.box.maxy)});
    std::vector<Level> levels{pack(std::move(cells), capacity)};
    while (levels.back().size() > 1) {
        std::vector<Cell> parents;
        for (std::size_t i = 0; i < levels.back().size(); ++i) parents.push_back(boxOf(levels.back()[i], std::int64_t(i)));
        levels.push_back(pack(std::move(parents), capacity));
    }
    return levels;
}

void putBigEndian(unsigned char* at, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) at[i] = static_cast<unsigned char>(v & 0xFF);
}

void putFloat(unsigned char* at, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    putBigEndian(at, bits, 4);
}

constexpr std::size_t kCellBytes = 24;   // a 64-bit id and four 32-bit floats

// A node as the module stores it: the tree's depth (the root's; zero in other nodes) and the
// number of cells as big-endian 16-bit numbers, then each cell's 64-bit id and its four
// floats, all big-endian; zeros up to the node size.
std::vector<unsigned char> nodeBlob(const Node& n, int depth, std::size_t nodeSize,
                                    const std::vector<std::int64_t>* childNumbers) {
    std::vector<unsigned char> blob(nodeSize, 0);
    putBigEndian(&blob[0], std::uint64_t(depth), 2);
    putBigEndian(&blob[2], n.size(), 2);
    unsigned char* at = &blob[4];
    for (const Cell& c : n) {
        putBigEndian(at, std::uint64_t(childNumbers ? (*childNumbers)[std::size_t(c.id)] : c.id), 8);
        putFloat(at + 8, c.minx), putFloat(at + 12, c.maxx), putFloat(at + 16, c.miny), putFloat(at + 20, c.maxy);
        at += kCellBytes;
    }
    return blob;
}

}  // namespace

std::size_t rtreeNodeSize(sqlite3* db, const std::string& rtree) {
    const Statement s = prepare(db, "SELECT length(data) FROM " + quotedName(rtree + "_node") + " WHERE nodeno = 1");
    return s && sqlite3_step(s.get()) == SQLITE_ROW ? std::size_t(sqlite3_column_int64(s.get(), 0)) : 0;
}

PackedRtree packRtree(const std::vector<IndexedBox>& boxes, std::size_t nodeSize) {
    PackedRtree tree;
    const std::size_t capacity = nodeSize > 4 ? (nodeSize - 4) / kCellBytes : 0;
    if (boxes.empty() || capacity < 2) return tree;   // the empty root the module made stands
    const std::vector<Level> levels = packedTree(boxes, capacity);

    // Node numbers: the root is 1, then level by level from the top.
    std::vector<std::vector<std::int64_t>> numbers(levels.size());
    std::int64_t next = 1;
    for (std::size_t l = levels.size(); l-- > 0;)
        for (std::size_t i = 0; i < levels[l].size(); ++i) numbers[l].push_back(next++);

    // The nodes in the order of their numbers; the rows' and the nodes' links each sorted
    // by their keys, so that every table is written by appending to it.
    const int depth = int(levels.size()) - 1;
    tree.rowLeaf.reserve(boxes.size());
    for (std::size_t l = levels.size(); l-- > 0;) {
        for (std::size_t i = 0; i < levels[l].size(); ++i) {
            const Node& n = levels[l][i];
            tree.nodes.push_back(nodeBlob(n, l == levels.size() - 1 ? depth : 0, nodeSize, l > 0 ? &numbers[l - 1] : nullptr));
            for (const Cell& c : n) {
                if (l > 0) tree.childParent.emplace_back(numbers[l - 1][std::size_t(c.id)], numbers[l][i]);
                else tree.rowLeaf.emplace_back(c.id, numbers[l][i]);
            }
        }
    }
    std::sort(tree.rowLeaf.begin(), tree.rowLeaf.end());
    std::sort(tree.childParent.begin(), tree.childParent.end());
    return tree;
}

bool writePackedRtree(sqlite3* db, const std::string& rtree, const PackedRtree& tree, std::string& err) {
    const auto pairs = [](const std::vector<std::pair<std::int64_t, std::int64_t>>& list) {
        return [&list](sqlite3_context* c, std::size_t row, int i) {
            sqlite3_result_int64(c, i == 0 ? list[row].first : list[row].second);
        };
    };
    const auto nodes = [&](sqlite3_context* c, std::size_t row, int i) {
        if (i == 0) sqlite3_result_int64(c, std::int64_t(row + 1));
        else sqlite3_result_blob(c, tree.nodes[row].data(), int(tree.nodes[row].size()), SQLITE_STATIC);
    };
    // The root replaces the empty one the module made.
    return insertFromFeed(db, "INSERT OR REPLACE INTO " + quotedName(rtree + "_node") + " (nodeno, data)", 2,
                          tree.nodes.size(), nodes, err) &&
           insertFromFeed(db, "INSERT INTO " + quotedName(rtree + "_rowid") + " (rowid, nodeno)", 2,
                          tree.rowLeaf.size(), pairs(tree.rowLeaf), err) &&
           insertFromFeed(db, "INSERT INTO " + quotedName(rtree + "_parent") + " (nodeno, parentnode)", 2,
                          tree.childParent.size(), pairs(tree.childParent), err);
}

}  // namespace dl::gis
