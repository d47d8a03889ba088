// Tables written straight into the database file, as SQLite sees them afterwards: the file
// passes its integrity check, every row reads back with its rowid and each column's type
// and value, SQLite goes on inserting and deleting in the loaded tables, an R*Tree loaded
// this way passes the module's own check and answers window queries exactly; and a
// database or table that cannot be loaded so is refused with the file left as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "gis/packed_rtree.h"
#include "gis/sqlite_bulk.h"

namespace dl::gis {
namespace {

namespace fs = std::filesystem;

using Blob = std::vector<unsigned char>;
struct TextColumn {
    std::string utf8;
    bool operator==(const TextColumn&) const = default;
};
using Column = std::variant<std::nullptr_t, std::int64_t, double, TextColumn, Blob>;

// A row of the test table t(id INTEGER PRIMARY KEY, c1 … c64): its rowid and its first
// columns; the others read back as NULL.
struct Row {
    std::int64_t rowid;
    std::vector<Column> values;
};
constexpr int kColumns = 64;

struct Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close_v2(db); }
    sqlite3* release() { return std::exchange(db, nullptr); }
};

fs::path freshFile(const std::string& name) {
    const fs::path dir = fs::path(DL_TEST_OUTPUT_DIR) / "sqlite_bulk";
    fs::create_directories(dir);
    const fs::path file = dir / (name + ".sqlite");
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    return file;
}

void exec(sqlite3* db, const std::string& sql) {
    char* msg = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << sql << ": " << (msg ? msg : "");
}

std::string single(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    std::string out = "(none)";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return out;
}

// A database of the given page size with the table t, after `setup` has run on it (and
// `before` on the connection, before the page size is set).
void openTestDb(Db& d, const fs::path& file, int pageSize, const std::string& setup = "",
                const std::function<void(sqlite3*)>& before = nullptr) {
    ASSERT_EQ(sqlite3_open(file.c_str(), &d.db), SQLITE_OK);
    if (before) before(d.db);
    exec(d.db, "PRAGMA page_size = " + std::to_string(pageSize));
    exec(d.db, setup);
    std::string create = "CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY";
    for (int c = 1; c <= kColumns; ++c) create += ", c" + std::to_string(c);
    exec(d.db, create + ")");
}

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

BulkTable tableOf(const std::string& name, const std::vector<Row>& rows) {
    return {name, rows.size(), [&rows](std::size_t i, RecordWriter& out) {
                out.null();
                for (const Column& v : rows[i].values)
                    std::visit(Overloaded{[&](std::nullptr_t) { out.null(); },
                                          [&](std::int64_t n) { out.integer(n); },
                                          [&](double x) { out.real(x); },
                                          [&](const TextColumn& t) { out.text(t.utf8); },
                                          [&](const Blob& b) { out.blob(b.data(), b.size()); }},
                               v);
                return rows[i].rowid;
            }};
}

// Every row of t in rowid order, read by SQLite, each column with its type.
std::vector<Row> readBack(sqlite3* db) {
    std::vector<Row> rows;
    sqlite3_stmt* s = nullptr;
    std::string select = "SELECT id";
    for (int c = 1; c <= kColumns; ++c) select += ", c" + std::to_string(c);
    EXPECT_EQ(sqlite3_prepare_v2(db, (select + " FROM t ORDER BY id").c_str(), -1, &s, nullptr), SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW) {
        Row r{sqlite3_column_int64(s, 0), {}};
        for (int c = 1; c <= kColumns; ++c) {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, c));
            const std::size_t n = std::size_t(sqlite3_column_bytes(s, c));
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: r.values.push_back(std::int64_t(sqlite3_column_int64(s, c))); break;
            case SQLITE_FLOAT: r.values.push_back(sqlite3_column_double(s, c)); break;
            case SQLITE_TEXT:
                r.values.push_back(TextColumn{std::string(p ? reinterpret_cast<const char*>(p) : "", n)});
                break;
            case SQLITE_BLOB: r.values.push_back(p ? Blob(p, p + n) : Blob{}); break;
            default: r.values.push_back(nullptr);
            }
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(s);
    return rows;
}

bool sameValue(const Column& a, const Column& b) {
    if (a.index() != b.index()) return false;
    if (const auto* x = std::get_if<double>(&a))   // bit for bit: -0.0 stays -0.0
        return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b));
    return a == b;
}

void expectRows(const std::vector<Row>& want, const std::vector<Row>& got) {
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(want[i].rowid, got[i].rowid) << "row " << i;
        for (std::size_t c = 0; c < kColumns; ++c) {
            const Column& w = c < want[i].values.size() ? want[i].values[c] : Column{nullptr};
            ASSERT_TRUE(sameValue(w, got[i].values[c])) << "row " << i << " column c" << c + 1;
        }
    }
}

// A row whose record (NULL id, a blob, NULL, NULL) is exactly `payload` bytes.
Row rowOfPayload(std::int64_t rowid, std::size_t payload) {
    const auto varintBytes = [](std::size_t v) { return v < 128 ? 1u : v < 16384 ? 2u : v < 2097152 ? 3u : 4u; };
    const auto recordBytes = [&](std::size_t blob) { return 1 + 1 + varintBytes(12 + 2 * blob) + 1 + 1 + blob; };
    std::size_t blob = payload - 5;
    while (recordBytes(blob) > payload) --blob;
    EXPECT_EQ(recordBytes(blob), payload);
    Blob b(blob);
    for (std::size_t i = 0; i < blob; ++i) b[i] = static_cast<unsigned char>(i * 7 + rowid);
    return {rowid, {b, nullptr, nullptr}};
}

struct Case {
    std::string name;
    std::vector<Row> rows;
    int depth = 0;   // the b-tree's levels, when the case is about them
};

// The row sets, for a usable page size of u bytes.
std::vector<Case> casesFor(std::size_t u) {
    std::vector<Case> cases;
    cases.push_back({"no rows", {}});
    cases.push_back({"one row", {{1, {std::int64_t(42), TextColumn{"x"}, 2.5}}}});

    // The largest payload kept whole in its cell (x), the least a spilling cell keeps (m),
    // and the payloads whose remainder fills the overflow pages exactly.
    const std::size_t x = u - 35, m = (u - 12) * 32 / 255 - 23;
    Case overflow{"payloads about the overflow thresholds", {}};
    for (const std::size_t p : {x - 1, x, x + 1, x + u - 5, x + u - 4, x + u - 3, m + u - 4, m + u - 5, m + u - 3})
        overflow.rows.push_back(rowOfPayload(std::int64_t(overflow.rows.size() + 1), p));
    cases.push_back(overflow);
    cases.push_back({"a blob over many overflow pages", {rowOfPayload(7, 12 * u + 123)}});

    // Rowids of nine-byte varints make interior cells large, so that 4096-byte pages need
    // three levels for 50,000 small rows.
    Case many{"many small rows", {}, u == 4096 ? 3 : 2};
    for (std::int64_t i = 0; i < 50000; ++i)
        many.rows.push_back(
            {(std::int64_t(1) << 60) + i * 1000003, {i, TextColumn{"parcel " + std::to_string(i % 97) + " of the plan"}}});
    cases.push_back(many);

    // Rows that take a leaf each, one more than an interior page has children (272 cells
    // of a nine-byte key and the right-most child): no interior page may be left without cells.
    if (u == 4096) {
        Case oneOver{"one leaf more than an interior page takes", {}, 3};
        for (std::int64_t i = 0; i < 274; ++i) oneOver.rows.push_back(rowOfPayload((std::int64_t(1) << 60) + i, 2100));
        cases.push_back(oneOver);
    }

    const std::int64_t kMin = std::numeric_limits<std::int64_t>::min(), kMax = std::numeric_limits<std::int64_t>::max();
    std::vector<Column> values = {nullptr, std::int64_t(0), std::int64_t(1), std::int64_t(-1), std::int64_t(2),
                                 TextColumn{""}, TextColumn{"LOT \xC2\xB0 12"}, TextColumn{std::string(300, 'w')},
                                 Blob{}, Blob{0, 1, 0, 255},
                                 0.0, -0.0, 1.5, -1e308, 5e-324, std::numeric_limits<double>::infinity()};
    for (int bits : {8, 16, 24, 32, 48, 64}) {
        for (const std::int64_t edge : {bits == 64 ? kMax : (std::int64_t(1) << (bits - 1)) - 1,
                                        bits == 64 ? kMin : -(std::int64_t(1) << (bits - 1))}) {
            values.push_back(edge);   // the largest and least of each size, and one past them
            if (bits < 64) values.push_back(edge < 0 ? edge - 1 : edge + 1);
        }
    }
    Case mixed{"every kind of column", {}};
    for (std::size_t i = 0; i < values.size(); ++i)
        mixed.rows.push_back(
            {std::int64_t(i + 1), {values[i], values[(i + 5) % values.size()], values[(i + 11) % values.size()]}});
    mixed.rows.push_back({100, std::vector<Column>(kColumns, TextColumn{std::string(200, 'z')})});   // a header past 127 bytes
    cases.push_back(mixed);

    Case rowids{"rowids with gaps, negative and at the ends", {}};
    for (const std::int64_t id : {kMin, kMin + 1, std::int64_t(-5), std::int64_t(-1), std::int64_t(0), std::int64_t(1),
                                  std::int64_t(1000), std::int64_t(1) << 40, kMax - 1, kMax})
        rowids.rows.push_back({id, {TextColumn{std::to_string(id)}}});
    cases.push_back(rowids);
    return cases;
}

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint64_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint64_t v = 0;
    for (std::size_t i = at; i < at + 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[i]);
    return v;
}

int treeDepth(sqlite3* db, const std::string& table) {
    return std::stoi(single(db, "SELECT max(length(path) - length(replace(path, '/', ''))) FROM dbstat "
                                "WHERE name = '" + table + "' AND pagetype != 'overflow'"));
}

class BulkLoad : public testing::TestWithParam<int> {};

TEST_P(BulkLoad, RowsReadBackAndSqliteGoesOnUsingTheTable) {
    const int pageSize = GetParam();
    for (const Case& c : casesFor(std::size_t(pageSize))) {
        SCOPED_TRACE(c.name);
        const fs::path file = freshFile("rows_" + std::to_string(pageSize));
        {
            Db d;
            // Rows the root holds before are replaced.
            openTestDb(d, file, pageSize, "PRAGMA journal_mode = DELETE");
            exec(d.db, "INSERT INTO t (id, c1) VALUES (5, 'before'), (7, 'before')");
            std::string err;
            ASSERT_TRUE(closeAndBulkLoad(d.release(), file.string(), {tableOf("t", c.rows)}, err)) << err;
        }
        // Readers trust the header's page count only while the change counter (offset 24)
        // equals the version-valid-for number (offset 92).
        const std::string bytes = fileBytes(file);
        ASSERT_GE(bytes.size(), 100u);
        EXPECT_EQ(bytes.substr(24, 4), bytes.substr(92, 4));
        EXPECT_EQ(bigEndian(bytes, 28) * std::uint64_t(pageSize), bytes.size());

        Db d;
        ASSERT_EQ(sqlite3_open(file.c_str(), &d.db), SQLITE_OK);
        EXPECT_EQ(single(d.db, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(single(d.db, "SELECT count(*) FROM t"), std::to_string(c.rows.size()));
        expectRows(c.rows, readBack(d.db));
        if (c.depth) {
            EXPECT_EQ(treeDepth(d.db, "t"), c.depth);
        }

        exec(d.db, "INSERT INTO t (c1, c2) VALUES (zeroblob(" + std::to_string(3 * pageSize) + "), 'added')");
        exec(d.db,
             "DELETE FROM t WHERE id IN (SELECT id FROM t ORDER BY id LIMIT 3 OFFSET (SELECT count(*) / 2 FROM t))");
        exec(d.db, "UPDATE t SET c2 = 'changed' WHERE id = (SELECT min(id) FROM t)");
        EXPECT_EQ(single(d.db, "PRAGMA integrity_check"), "ok");
    }
}

INSTANTIATE_TEST_SUITE_P(PageSizes, BulkLoad, testing::Values(4096, 65536));

// The three shadow tables of an R*Tree, loaded from a packed tree of a few thousand boxes.
TEST(SqliteBulk, LoadsAnRtreeThatSqliteChecksAndSearches) {
    const fs::path file = freshFile("rtree");
    std::vector<FloatBox> boxes;   // of the rows 1 up
    std::mt19937 random(17);
    std::uniform_int_distribution<int> at(0, 10000), size(0, 60);
    for (std::int64_t i = 0; i < 5000; ++i) {
        Extents b;   // whole numbers, which the module's floats hold exactly
        b.minx = at(random), b.miny = at(random);
        b.maxx = b.minx + size(random), b.maxy = b.miny + size(random);
        boxes.push_back(roundedOutward(b));
    }
    {
        Db d;
        ASSERT_EQ(sqlite3_open(file.c_str(), &d.db), SQLITE_OK);
        exec(d.db, "CREATE VIRTUAL TABLE r USING rtree(id, minx, maxx, miny, maxy)");
        const PackedRtree tree = packRtree(boxes, rtreeNodeSize(d.db, "r"));
        const std::vector<BulkTable> tables = rtreeTables("r", tree);
        ASSERT_EQ(tables.size(), 3u);
        ASSERT_GT(tables[0].rows, 10u);
        std::string err;
        ASSERT_TRUE(closeAndBulkLoad(d.release(), file.string(), tables, err)) << err;
    }
    Db d;
    ASSERT_EQ(sqlite3_open(file.c_str(), &d.db), SQLITE_OK);
    EXPECT_EQ(single(d.db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(single(d.db, "SELECT rtreecheck('r')"), "ok");
    const double x1 = 2000, x2 = 3500, y1 = 4000, y2 = 6000;
    std::vector<std::int64_t> want, got;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const FloatBox& b = boxes[i];
        if (b.maxx >= x1 && b.minx <= x2 && b.maxy >= y1 && b.miny <= y2) want.push_back(std::int64_t(i) + 1);
    }
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  d.db, "SELECT id FROM r WHERE maxx >= ?1 AND minx <= ?2 AND maxy >= ?3 AND miny <= ?4 ORDER BY id",
                  -1, &s, nullptr),
              SQLITE_OK);
    int parameter = 0;
    for (const double v : {x1, x2, y1, y2}) sqlite3_bind_double(s, ++parameter, v);
    while (sqlite3_step(s) == SQLITE_ROW) got.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    EXPECT_GT(want.size(), 50u);
    EXPECT_EQ(got, want);
}

// Databases and tables that cannot be loaded this way, and rows that cannot be: the call
// fails with a reason and the file is as SQLite left it.
TEST(SqliteBulk, RefusesWhatItCannotLoadAndLeavesTheFile) {
    const std::vector<Row> good = {{1, {TextColumn{"a"}}}, {2, {TextColumn{"b"}}}};
    // Enough pages written before the rowids go wrong that some have reached the file.
    std::vector<Row> descending;
    for (std::int64_t i = 1; i <= 1000; ++i) descending.push_back(rowOfPayload(i, 3000));
    descending.push_back({999, {TextColumn{"c"}}});
    struct Refusal {
        std::string name, setup, table;
        const std::vector<Row>* rows;
        std::string message;
        std::function<void(sqlite3*)> before = nullptr;   // on the connection before any table
    };
    const std::vector<Refusal> refusals = {
        {"no such table", "", "nope", &good, "there is no table \"nope\""},
        {"an index", "CREATE TABLE t(id INTEGER PRIMARY KEY, c1); CREATE INDEX ti ON t(c1)", "t", &good,
         "has an index"},
        {"a root with children",
         "CREATE TABLE t(id INTEGER PRIMARY KEY, c1); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
         "WHERE i < 300) INSERT INTO t (c1) SELECT randomblob(100) FROM n",
         "t", &good, "already holds more rows than one page"},
        {"a root row with overflow pages",
         "CREATE TABLE t(id INTEGER PRIMARY KEY, c1); INSERT INTO t (c1) VALUES (zeroblob(5000))", "t", &good,
         "holds a row too large to replace"},
        {"a table without rowids", "CREATE TABLE w(k TEXT PRIMARY KEY, v) WITHOUT ROWID", "w", &good,
         "is not a table of rowids"},
        {"a virtual table", "CREATE VIRTUAL TABLE v USING rtree(id, a, b)", "v", &good, "keeps no rows of its own"},
        {"WAL", "PRAGMA journal_mode = WAL", "t", &good, "WAL mode"},
        {"auto_vacuum", "PRAGMA auto_vacuum = FULL", "t", &good, "auto_vacuum"},
        {"UTF-16", "PRAGMA encoding = 'UTF-16le'", "t", &good, "not UTF-8"},
        {"reserved bytes", "", "t", &good, "reserves bytes",
         [](sqlite3* db) {
             int reserve = 8;
             sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
         }},
        {"a transaction open", "", "t", &good, "transaction open"},
        {"rowids going down", "", "t", &descending, "do not increase at row 1001"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const fs::path file = freshFile("refused");
        Db d;
        openTestDb(d, file, 4096, r.setup, r.before);
        exec(d.db, "INSERT INTO t (c1) VALUES ('kept')");
        if (r.name == "a transaction open") exec(d.db, "BEGIN; INSERT INTO t (c1) VALUES ('uncommitted')");
        if (r.name == "WAL") exec(d.db, "PRAGMA wal_checkpoint(TRUNCATE)");
        const std::string before = fileBytes(file);
        std::string err;
        EXPECT_FALSE(closeAndBulkLoad(d.release(), file.string(), {tableOf(r.table, *r.rows)}, err));
        EXPECT_NE(err.find(r.message), std::string::npos) << err;
        EXPECT_EQ(fileBytes(file), before);
        Db after;
        ASSERT_EQ(sqlite3_open(file.c_str(), &after.db), SQLITE_OK);
        EXPECT_EQ(single(after.db, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(single(after.db, "SELECT count(*) FROM t WHERE c1 = 'kept'"), "1");
    }
}

}  // namespace
}  // namespace dl::gis
