#include "archive/index_schema.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

#include "archive/index_sql.h"

namespace dl::index_schema {
namespace {

using index_sql::exec;
using index_sql::Stmt;

// The schema, made in one transaction when the index is new. Nothing in it comes from
// the user: values are bound when rows are written.
constexpr const char* kSchema = R"sql(
CREATE TABLE drawings(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  rel TEXT NOT NULL,
  stem TEXT NOT NULL,
  pl1_size INTEGER NOT NULL,
  pl1_sha256 TEXT NOT NULL,
  pl2_size INTEGER,
  pl2_sha256 TEXT,
  crd_path TEXT,
  crd_size INTEGER,
  crd_sha256 TEXT,
  point_file INTEGER REFERENCES point_files(id),
  error TEXT,
  records INTEGER,
  entities INTEGER,
  layers INTEGER,
  kinds TEXT,
  skipped INTEGER,
  texts INTEGER,
  sheet INTEGER,
  minx REAL, miny REAL, maxx REAL, maxy REAL
);
CREATE VIRTUAL TABLE drawing_extents USING rtree(id, minx, maxx, miny, maxy);
CREATE TABLE texts(
  id INTEGER PRIMARY KEY,
  drawing INTEGER NOT NULL REFERENCES drawings(id),
  text TEXT NOT NULL,
  x REAL,
  y REAL
);
CREATE INDEX texts_by_drawing ON texts(drawing);
CREATE VIRTUAL TABLE text_search USING fts5(text, content='texts', content_rowid='id');
CREATE TABLE point_files(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  sha256 TEXT NOT NULL
);
CREATE TABLE points(
  file INTEGER NOT NULL REFERENCES point_files(id),
  number INTEGER NOT NULL,
  north REAL NOT NULL,
  east REAL NOT NULL,
  elev REAL NOT NULL,
  description TEXT NOT NULL
);
CREATE INDEX points_by_file ON points(file);
CREATE VIEW drawing_points AS
  SELECT d.id AS drawing, p.number, p.north, p.east, p.elev, p.description
  FROM drawings d JOIN points p ON p.file = d.point_file;
)sql";

// One entry of sqlite_schema: type, name, the table it belongs to, and its SQL (none for
// the indexes of UNIQUE constraints).
using Entry = std::tuple<std::string, std::string, std::string, std::optional<std::string>>;
constexpr const char* kEntries = "SELECT type, name, tbl_name, sql FROM sqlite_schema";

std::set<Entry> entriesOf(const IndexDb& db) {
    std::set<Entry> entries;
    Stmt s(db, kEntries);
    while (s.step()) entries.insert({s.text(0), s.text(1), s.text(2), s.optText(3)});
    return entries;
}

// What create() makes, as this program's SQLite library writes it (the full-text and
// R*Tree modules write their shadow tables' SQL themselves), read from a database in
// memory.
std::set<Entry> ourEntries() {
    sqlite3* mem = nullptr;
    if (sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(mem);
        throw IndexError("cannot make the index schema in memory");
    }
    std::set<Entry> entries;
    const auto collect = [](void* out, int, char** v, char**) {
        static_cast<std::set<Entry>*>(out)->insert(
            {v[0], v[1], v[2], v[3] ? std::optional<std::string>(v[3]) : std::nullopt});
        return 0;
    };
    const bool ok = sqlite3_exec(mem, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
                    sqlite3_exec(mem, kEntries, collect, &entries, nullptr) == SQLITE_OK;
    sqlite3_close(mem);
    if (!ok) throw IndexError("cannot make the index schema in memory");
    return entries;
}

}  // namespace

void create(const IndexDb& db) { exec(db, kSchema); }

bool isOurs(const IndexDb& db) {
    static const std::set<Entry> ours = ourEntries();
    return entriesOf(db) == ours;
}

}  // namespace dl::index_schema
