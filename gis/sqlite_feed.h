// Rows made in memory handed to SQLite through a virtual table, so that a whole table is
// filled by one INSERT … SELECT: SQLite then runs one statement, not one per row (which
// for a table with AUTOINCREMENT also means one update of sqlite_sequence per row).
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <string>

namespace dl::gis {

// Sets a column's value of a row with sqlite3_result_*; text and blobs given as
// SQLITE_STATIC must outlive the statement.
using FeedColumn = std::function<void(sqlite3_context*, std::size_t row, int column)>;

// Runs `insert` ("INSERT INTO t (a, b, c)") with the rows 0 … rows - 1 of `columns`
// columns that `column` gives. False with `err` set when SQLite refuses.
bool insertFromFeed(sqlite3* db, const std::string& insert, int columns, std::size_t rows, const FeedColumn& column,
                    std::string& err);

}  // namespace dl::gis
