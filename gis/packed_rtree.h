// A spatial index written whole: the boxes of a table's rows packed into an R-tree in
// memory (sort-tile-recursive) and written straight into the shadow tables of SQLite's
// R*Tree module (sqlite_bulk.h), which then reads, checks and updates it as one of its own.
//
// Inserting the rows one by one through the module costs a search and often a node split
// per row; a packed tree costs one sort, and its nodes are full.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model.h"
#include "gis/sqlite_bulk.h"

struct sqlite3;

namespace dl::gis {

// A box in the module's 32-bit floats, rounded outward so that it still holds the exact box.
struct FloatBox {
    float minx, maxx, miny, maxy;
};
FloatBox roundedOutward(const Extents& box);

// The tree of an R*Tree table with the columns id, minx, maxx, miny, maxy over the rows
// whose ids are 1 up, the box of row i + 1 the i-th. Each level, the leaves first, is its
// cells in the order its nodes take them, `capacity` to a node: on the leaves the boxes'
// places, above them the places of the nodes of the level below. The shadow tables number
// the nodes from the root, 1, level by level down. The boxes stay the caller's: the tree
// reads them until its rows are written.
struct PackedRtree {
    const std::vector<FloatBox>* boxes = nullptr;
    std::size_t nodeSize = 0, capacity = 0;
    std::vector<std::vector<std::uint32_t>> levels;
    std::vector<std::vector<FloatBox>> nodeBoxes;          // of each level's nodes
    std::vector<std::vector<std::uint32_t>> parents;      // the node above each node, but the root
    std::vector<std::uint32_t> leafOf;                    // the leaf of each box

    bool empty() const { return levels.empty(); }
    std::size_t nodeCount(std::size_t level) const { return (levels[level].size() + capacity - 1) / capacity; }
    std::int64_t firstNumber(std::size_t level) const;    // of the level's first node
};

// The node size the module chose for `rtree` (from the page size), as the empty root it
// made on creation holds it; 0 when it has none.
std::size_t rtreeNodeSize(sqlite3* db, const std::string& rtree);

// The boxes of the rows 1 up packed into nodes of `nodeSize` bytes. Plain memory, so made
// on any thread; empty for no boxes (the empty root stands).
PackedRtree packRtree(const std::vector<FloatBox>& boxes, std::size_t nodeSize);

// The tree as the rows of the shadow tables rtree_node, rtree_rowid and rtree_parent of
// the R*Tree table `rtree` (the root node 1 replacing the empty one the module made), to
// be written with closeAndBulkLoad; none for an empty tree, whose empty root stands. They
// read the tree, which must outlive them.
std::vector<BulkTable> rtreeTables(const std::string& rtree, const PackedRtree& tree);

}  // namespace dl::gis
