/*
 * Feeds rows made in memory into one INSERT … SELECT through a virtual-table module whose client
 * data is a Source living on insertFromFeed's stack. connect declares the columns c0 … c15 and
 * keeps that Source pointer in the table. Each cursor only counts rows from 0; eof stops at the
 * source's row count, and column hands the cursor's row and the column index to the FeedColumn.
 * insertFromFeed registers the module, creates the temp table and runs the insert, then drops the
 * table and unregisters the module before the Source goes out of scope.
 */
#include "gis/sqlite_feed.h"

#include <memory>

namespace dl::gis {
namespace {

// The rows on offer while one INSERT runs.
struct Source {
    std::size_t rows = 0;
    const FeedColumn* column = nullptr;
};

// The table: SQLite's base struct first, as the interface requires, then ours.
struct FeedTable {
    sqlite3_vtab base{};
    Source* source = nullptr;
};

struct FeedCursor {
    sqlite3_vtab_cursor base{};
    std::size_t row = 0;
};

// The schema always declares this many columns and insertFromFeed selects only the first `columns`
// of them, so a wider feed is refused before SQLite is asked.
constexpr int kMostColumns = 16;

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    std::string schema = "CREATE TABLE x(";
    for (int i = 0; i < kMostColumns; ++i) schema += (i ? ", c" : "c") + std::to_string(i);
    const int rc = sqlite3_declare_vtab(db, (schema + ")").c_str());
    if (rc != SQLITE_OK) return rc;
    auto* table = new FeedTable;
    table->source = static_cast<Source*>(aux);
    *out = &table->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table) {
    delete reinterpret_cast<FeedTable*>(table);
    return SQLITE_OK;
}

// No constraint is used, so every scan reads all rows from the start and one fixed cost serves any
// plan.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    info->estimatedCost = 1e6;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = &(new FeedCursor)->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor) {
    delete reinterpret_cast<FeedCursor*>(cursor);
    return SQLITE_OK;
}

FeedCursor& cursorOf(sqlite3_vtab_cursor* c) { return *reinterpret_cast<FeedCursor*>(c); }
Source& sourceOf(sqlite3_vtab_cursor* c) { return *reinterpret_cast<FeedTable*>(c->pVtab)->source; }

// Each scan starts again at row 0, whatever index number or arguments SQLite passes.
int filter(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**) {
    cursorOf(c).row = 0;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* c) {
    ++cursorOf(c).row;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* c) { return cursorOf(c).row >= sourceOf(c).rows; }

int column(sqlite3_vtab_cursor* c, sqlite3_context* context, int i) {
    (*sourceOf(c).column)(context, cursorOf(c).row, i);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* c, sqlite3_int64* out) {
    *out = sqlite3_int64(cursorOf(c).row + 1);
    return SQLITE_OK;
}

sqlite3_module feedModule() {
    sqlite3_module m{};
    m.xCreate = connect, m.xConnect = connect, m.xBestIndex = bestIndex;
    m.xDisconnect = disconnect, m.xDestroy = disconnect, m.xOpen = open, m.xClose = close;
    m.xFilter = filter, m.xNext = next, m.xEof = eof, m.xColumn = column, m.xRowid = rowid;
    return m;
}

}  // namespace

bool insertFromFeed(sqlite3* db, const std::string& insert, int columns, std::size_t rows, const FeedColumn& column,
                    std::string& err) {
    // One module struct serves every call; what differs per call travels as the module's client
    // data instead.
    static const sqlite3_module module = feedModule();
    if (columns > kMostColumns) {
        err = "too many columns for one feed";
        return false;
    }
    // A module of the connection's own for this statement alone: its source lives here.
    Source source{rows, &column};
    const char* name = "draftlens_feed";
    std::string select;
    for (int i = 0; i < columns; ++i) select += (i ? ", c" : "c") + std::to_string(i);
    const bool ok = sqlite3_create_module_v2(db, name, &module, &source, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "CREATE VIRTUAL TABLE temp.draftlens_feed USING draftlens_feed", nullptr, nullptr,
                                 nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, (insert + " SELECT " + select + " FROM temp.draftlens_feed").c_str(), nullptr,
                                 nullptr, nullptr) == SQLITE_OK;
    if (!ok) err = sqlite3_errmsg(db);
    // Dropped whether or not the insert succeeded, so the name is free for the next call on this
    // connection.
    sqlite3_exec(db, "DROP TABLE IF EXISTS temp.draftlens_feed", nullptr, nullptr, nullptr);
    // A null module under the same name unregisters it, so nothing of this connection points at
    // `source` after return.
    sqlite3_create_module_v2(db, name, nullptr, nullptr, nullptr);   // gone with its source
    return ok;
}

}  // namespace dl::gis
