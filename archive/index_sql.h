// The thin SQLite layer under the archive index (archive/index.h): errors with their
// result codes, prepared statements with bound values, plain statements and write
// transactions. For the index's own files only; nothing here is part of its interface.
#pragma once

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "archive/index.h"

namespace dl::index_sql {

// An SQLite failure, with its primary result code, so that a search can tell a query the
// full-text syntax rejects (SQLITE_ERROR while stepping) or a search stopped for its time
// (SQLITE_INTERRUPT) from a damaged database.
struct SqlError : IndexError {
    int code;
    SqlError(const std::string& what, int c) : IndexError(what), code(c) {}
};

[[noreturn]] inline void fail(sqlite3* db, const std::string& path, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqlError(path + ": " + (msg ? msg : sqlite3_errstr(rc)), rc & 0xFF);
}

class Stmt {
public:
    Stmt(const IndexDb& db, const char* sql) : db_(db) {
        const int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &s_, nullptr);
        if (rc != SQLITE_OK) fail(db.handle(), db.path(), rc);
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, const std::string& v) {
        return check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    Stmt& bind(int i, std::int64_t v) { return check(sqlite3_bind_int64(s_, i, v)); }
    // A value that is not a finite number is stored as NULL.
    Stmt& bind(int i, double v) { return check(std::isfinite(v) ? sqlite3_bind_double(s_, i, v) : sqlite3_bind_null(s_, i)); }
    Stmt& bindNull(int i) { return check(sqlite3_bind_null(s_, i)); }
    template <typename T>
    Stmt& bind(int i, const std::optional<T>& v) {
        return v ? bind(i, *v) : bindNull(i);
    }

    // True while a row is at hand.
    bool step() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_.handle(), db_.path(), rc);
    }
    void run() {
        while (step()) {
        }
        reset();
    }
    void reset() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

    bool isNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    std::int64_t int64(int c) const { return static_cast<std::int64_t>(sqlite3_column_int64(s_, c)); }
    double real(int c) const { return isNull(c) ? std::nan("") : sqlite3_column_double(s_, c); }
    std::string text(int c) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, c))) : std::string();
    }
    std::optional<std::string> optText(int c) const { return isNull(c) ? std::nullopt : std::optional(text(c)); }
    std::optional<std::int64_t> optInt64(int c) const { return isNull(c) ? std::nullopt : std::optional(int64(c)); }

private:
    Stmt& check(int rc) {
        if (rc != SQLITE_OK) fail(db_.handle(), db_.path(), rc);
        return *this;
    }
    const IndexDb& db_;
    sqlite3_stmt* s_ = nullptr;
};

inline void exec(const IndexDb& db, const char* sql) {
    const int rc = sqlite3_exec(db.handle(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db.handle(), db.path(), rc);
}

// A write transaction that is rolled back unless committed.
class Transaction {
public:
    explicit Transaction(const IndexDb& db) : db_(db) { exec(db_, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        exec(db_, "COMMIT");
        open_ = false;
    }

private:
    const IndexDb& db_;
    bool open_ = true;
};

inline std::int64_t pragmaValue(const IndexDb& db, const char* sql) {
    Stmt s(db, sql);
    return s.step() ? s.int64(0) : 0;
}

}  // namespace dl::index_sql
