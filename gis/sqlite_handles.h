// Owned SQLite handles and the few calls the GeoPackage writer and its spatial index
// make on them.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

namespace dl::gis {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// None when SQLite refuses the statement; its reason is then sqlite3_errmsg(db).
inline Statement prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    return Statement(s);
}

// Runs a prepared statement to its end and resets it for the next bindings.
inline bool stepAndReset(sqlite3_stmt* s) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}

// An SQL name in double quotes, its own quotes doubled.
inline std::string quotedName(const std::string& name) {
    std::string q = "\"";
    for (const char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

}  // namespace dl::gis
