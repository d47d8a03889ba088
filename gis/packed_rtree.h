// A spatial index written whole: the boxes of a table's rows packed into an R-tree in
// memory (sort-tile-recursive) and stored straight into the shadow tables of SQLite's
// R*Tree module, which then reads, checks and updates it as one of its own.
//
// Inserting the rows one by one through the module costs a search and often a node split
// per row; a packed tree costs one sort, and its nodes are full.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/model.h"

struct sqlite3;

namespace dl::gis {

struct IndexedBox {
    std::int64_t id;   // the row's id in the table indexed
    Extents box;
};

// The tree of an R*Tree table with the columns id, minx, maxx, miny, maxy, as its shadow
// tables hold it: the nodes (the root first, numbered from 1), each row's leaf and each
// node's parent, these sorted by row and by node.
struct PackedRtree {
    std::vector<std::vector<unsigned char>> nodes;
    std::vector<std::pair<std::int64_t, std::int64_t>> rowLeaf, childParent;
};

// The node size the module chose for `rtree` (from the page size), as the empty root it
// made on creation holds it; 0 when it has none.
std::size_t rtreeNodeSize(sqlite3* db, const std::string& rtree);

// The boxes packed into nodes of `nodeSize` bytes. Plain memory, so made on any thread;
// empty for no boxes (the empty root stands).
PackedRtree packRtree(const std::vector<IndexedBox>& boxes, std::size_t nodeSize);

// Writes the tree into the shadow tables rtree_node, rtree_rowid and rtree_parent of the
// R*Tree table `rtree`, just created and so still empty. False with `err` set when SQLite
// refuses.
bool writePackedRtree(sqlite3* db, const std::string& rtree, const PackedRtree& tree, std::string& err);

}  // namespace dl::gis
