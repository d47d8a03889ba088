// Large rowid tables of an SQLite database filled by writing their b-trees straight into
// the file, bottom-up and in one sequential pass, after SQLite has written the schema
// and closed the database.
//
// When every row is known in advance, in ascending rowid order, and goes into a table
// without indexes, SQLite's per-row work (a statement step, a descent of the b-tree, its
// page cache, one write per page) is all overhead: the leaves can be filled one after
// the other, the interior pages made from the leaves' last rowids, and the pages written
// in large chunks at the end of the file. SQLite then reads, checks and updates those
// tables as its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace dl::gis {

// A number as SQLite's file stores it: big-endian, in `bytes` bytes at `at`.
void putBigEndian(unsigned char* at, std::uint64_t v, int bytes);

// The columns of one row, in the table's order, as SQLite's record format stores them:
// a header of each column's serial type, then the columns' bodies. A table's INTEGER
// PRIMARY KEY column is given as null(): its value is the rowid.
class RecordWriter {
public:
    // `smallConstants`: 0 and 1 stored without a body, which databases of schema format 4
    // (all those SQLite makes now) allow.
    explicit RecordWriter(bool smallConstants = true) : smallConstants_(smallConstants) {}

    void null();
    void integer(std::int64_t v);   // in the fewest bytes that hold it
    void real(double v);            // NaN as NULL, as SQLite itself stores it
    void text(std::string_view utf8);
    void blob(const void* data, std::size_t size);

    // The record so far: its size in bytes, and the record written to `out` (that many
    // bytes). clear() starts the next row and keeps the buffers.
    std::size_t size() const;
    void writeTo(unsigned char* out) const;
    void clear() { types_.clear(), body_.clear(), headerBytes_ = 0; }

private:
    void column(std::uint64_t serialType, const void* body, std::size_t bytes);

    std::vector<unsigned char> types_, body_;
    std::size_t headerBytes_ = 0;   // of the serial types, without the header's own size
    bool smallConstants_;
};

struct BulkTable {
    // A rowid table without indexes, empty or holding only rows its root page holds
    // (such as the empty root node of an R*Tree); those rows are replaced.
    std::string name;
    std::size_t rows = 0;
    // Writes the columns of row `i` (0-based, called once for each, in order) and returns
    // its rowid; rowids must strictly increase.
    std::function<std::int64_t(std::size_t i, RecordWriter& out)> row;
};

// Closes `db` (in every case: the caller no longer uses it), then replaces the content of
// each table by its rows: the table keeps its root page, which gets the top node of the
// new tree, and every other page is appended to the database file `path`, the file `db`
// has open. The database's changes must be committed, its journal mode not WAL, its
// auto_vacuum NONE, its encoding UTF-8 and no bytes reserved on its pages.
//
// False with `err` set when a table or the database does not qualify, when the rows do
// not (rowids not increasing) or when the file cannot be written. The file is then left
// as it was, except after a failed write, when it may be damaged and is for the caller to
// remove.
//
// A table with AUTOINCREMENT keeps its row in sqlite_sequence as it was: the caller sets it.
bool closeAndBulkLoad(sqlite3* db, const std::string& path, const std::vector<BulkTable>& tables, std::string& err);

}  // namespace dl::gis
