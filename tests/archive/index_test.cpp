// The archive index over a small generated folder tree: two folders with a CRD file each,
// a drawing nested a level deeper with a placed title sheet, and a drawing whose PL1
// cannot be read. Texts are found with their world positions, drawings by the ground they
// cover; an update builds only what changed and forgets what is gone; plain text is
// looked for as typed, punctuation and all; databases that are not ours (or ours changed
// by other hands), damaged ones, queries the full-text syntax rejects and searches past
// their bounds end in clear errors.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "archive/index.h"
#include "core/pool.h"
#include "tests/archive/index_drawings.h"
#include "tests/export/test_drawings.h"
#include "tools/convert/index_mode.h"
#include "tools/dev/sample/site_plan.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

constexpr double kE = 512340.25, kN = 687650.5;   // where the test site plan lies (test_drawings.cpp)

void writeFile(const fs::path& p, const fx::Buf& b) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    ASSERT_TRUE(out.good()) << p;
}

fx::Buf readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One value of a query, read straight from the database file; `param` is bound to ?1.
double sqlValue(const std::string& db, const std::string& sql, const std::string& param = "") {
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    if (sqlite3_bind_parameter_count(s) > 0) sqlite3_bind_text(s, 1, param.c_str(), -1, SQLITE_TRANSIENT);
    const double v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, 0) : NAN;
    sqlite3_finalize(s);
    sqlite3_close(h);
    return v;
}

void sqlExec(const std::string& db, const char* sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
}

// Words of the full-text index that the text of their row does not hold, or whose row is
// gone: what a text removed from its table but not from the index leaves behind.
double staleSearchWords(const std::string& db) {
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h, "CREATE VIRTUAL TABLE temp.words USING fts5vocab(main, text_search, instance)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(h);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h,
                                 "SELECT count(*) FROM temp.words w LEFT JOIN texts t ON t.id = w.doc "
                                 "WHERE t.id IS NULL OR instr(lower(t.text), w.term) = 0",
                                 -1, &s, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(h);
    const double v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, 0) : NAN;
    sqlite3_finalize(s);
    sqlite3_close(h);
    return v;
}

class IndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(::testing::TempDir()) / (std::string("dl_index_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        root = (dir / "plans").string();
        db = (dir / "archive.db").string();
        test::writeDrawing(mkdir("north"), "LOT7", test::sitePlan());
        writeFile(fs::path(root) / "north/NORTH.CRD", test::crdPointPlan().crd);   // 3 points
        const auto plat = sample::makeSitePlan({});
        test::writeDrawing(mkdir("north/1994"), "PLAT", {plat.pl1, plat.pl2, plat.crd});
        platPoints = static_cast<double>(readSurveyPoints(plat.crd).size());
        test::writeDrawing(mkdir("south"), "PARCEL", test::crdPointPlan());
        test::writeDrawing(mkdir("south"), "BROKEN", test::unreadablePlan());
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string mkdir(const std::string& rel) {
        fs::create_directories(fs::path(root) / rel);
        return (fs::path(root) / rel).string();
    }
    std::string path(const std::string& rel) const { return root + "/" + rel; }

    IndexStats index(const std::vector<std::string>& roots) {
        std::vector<std::string> problems;
        const std::vector<TreeDrawing> found = findDrawings(roots, problems);
        IndexDb idx(db, IndexDb::Mode::Update);
        return updateIndex(idx, found);
    }
    IndexStats index() { return index({root}); }

    std::vector<TextHit> search(const std::string& query, int limit = 100,
                                QuerySyntax syntax = QuerySyntax::Plain) const {
        return searchText(IndexDb(db, IndexDb::Mode::Read), query, limit, syntax);
    }
    std::vector<TextHit> match(const std::string& query, int limit = 100) const {
        return search(query, limit, QuerySyntax::FullText);
    }
    std::vector<std::string> near(double north, double east, double radius) const {
        std::vector<std::string> paths;
        for (const NearHit& h : drawingsNear(IndexDb(db, IndexDb::Mode::Read), north, east, radius)) paths.push_back(h.path);
        return paths;
    }
    std::int64_t pointsOf(const std::string& rel) const {
        const std::string sql =
            "SELECT count(*) FROM drawing_points p JOIN drawings d ON d.id = p.drawing WHERE d.rel = '" + rel + "'";
        return sqlValue(db, sql.c_str());
    }

    fs::path dir;
    std::string root, db;
    double platPoints = 0;
};

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST_F(IndexTest, FindsTextsWithTheirWorldPositions) {
    const IndexStats st = index();
    EXPECT_EQ(st.found, 4);
    EXPECT_EQ(st.added, 3);
    ASSERT_EQ(st.failed, 1);
    EXPECT_EQ(st.failures[0].path, path("south/BROKEN.PL1"));
    EXPECT_FALSE(st.failures[0].message.empty());

    // "LOT 7" is a pooled text of the site plan and a lot label of the generated plat.
    const std::vector<TextHit> lots = match("\"LOT 7\"");
    ASSERT_EQ(lots.size(), 2u);
    const auto lot7 = std::find_if(lots.begin(), lots.end(), [&](const TextHit& h) { return h.path == path("north/LOT7.PL1"); });
    ASSERT_NE(lot7, lots.end());
    EXPECT_EQ(lot7->text, "LOT 7");
    EXPECT_NEAR(lot7->x, kE + 3, 1e-6);
    EXPECT_NEAR(lot7->y, kN + 3, 1e-6);

    // The caret reads as the degree sign, and the words around it are found.
    const std::vector<TextHit> bearing = match("45 AND 30");
    ASSERT_EQ(bearing.size(), 1u);
    EXPECT_EQ(bearing[0].text, "N 45\u00B030'15\" E");

    // A title-sheet text stands where the placed sheet puts it, on the plat's ground.
    const std::vector<TextHit> sheet = search("SHEET");
    ASSERT_EQ(sheet.size(), 1u);
    EXPECT_EQ(sheet[0].path, path("north/1994/PLAT.PL1"));
    EXPECT_GT(sheet[0].x, 1000);
    EXPECT_TRUE(has(near(sheet[0].y, sheet[0].x, 0), path("north/1994/PLAT.PL1")));

    // Best match first: texts holding both words rank above those holding one.
    const std::vector<TextHit> either = match("LOT OR 7");
    ASSERT_GE(either.size(), 3u);
    EXPECT_EQ(either[0].text, "LOT 7");
    EXPECT_EQ(either[1].text, "LOT 7");
    EXPECT_EQ(search("LOT", 3).size(), 3u);   // the limit holds
}

TEST_F(IndexTest, NearMeasuresFromThePointToTheDrawingsExtents) {
    index();
    const std::string lot7 = path("north/LOT7.PL1");
    const auto bound = [&](const std::string& col) {
        return sqlValue(db, "SELECT " + col + " FROM drawings WHERE rel = ?1", "north/LOT7.PL1");
    };
    const double minx = bound("minx"), miny = bound("miny"), maxx = bound("maxx"), maxy = bound("maxy");
    ASSERT_LT(minx, maxx);
    ASSERT_LT(miny, maxy);
    ASSERT_LT(std::abs(minx - kE) + std::abs(maxx - kE), 2000);   // the site plan's ground, in world feet
    struct Case {
        const char* what;
        double north, east, radius;
        bool found;
    } cases[] = {
        {"inside, radius 0", (miny + maxy) / 2, (minx + maxx) / 2, 0, true},
        {"10 ft east, radius 10.5", (miny + maxy) / 2, maxx + 10, 10.5, true},
        {"10 ft east, radius 9.5", (miny + maxy) / 2, maxx + 10, 9.5, false},
        {"5 ft off the NE corner, radius 5.01", maxy + 4, maxx + 3, 5.01, true},
        {"5 ft off the NE corner, radius 4.99", maxy + 4, maxx + 3, 4.99, false},
        {"5 ft off the SW corner, radius 5.01", miny - 3, minx - 4, 5.01, true},
        {"far away", 0, 0, 1000, false},
    };
    for (const Case& c : cases) EXPECT_EQ(has(near(c.north, c.east, c.radius), lot7), c.found) << c.what;

    // Nearest first: from inside the plat, the plat, then the two drawings at the far site.
    const std::vector<TextHit> plat = search("SHEET");
    ASSERT_EQ(plat.size(), 1u);
    const std::vector<std::string> all = near(plat[0].y, plat[0].x, 2e6);
    ASSERT_EQ(all.size(), 3u);   // the failed drawing has no extents
    EXPECT_EQ(all[0], path("north/1994/PLAT.PL1"));
    const std::vector<NearHit> hits = drawingsNear(IndexDb(db, IndexDb::Mode::Read), plat[0].y, plat[0].x, 2e6);
    EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(), [](const NearHit& a, const NearHit& b) { return a.distance < b.distance; }));
}

TEST_F(IndexTest, UpdateBuildsOnlyWhatChangedAndForgetsWhatIsGone) {
    index();
    EXPECT_EQ(pointsOf("north/LOT7.PL1"), 3);
    EXPECT_EQ(pointsOf("north/1994/PLAT.PL1"), platPoints);
    EXPECT_EQ(pointsOf("south/BROKEN.PL1"), 3);   // the folder's points, though the drawing failed

    struct Step {
        const char* what;
        std::function<void()> change;
        int built, added, updated, unchanged, failed, removed;
    } steps[] = {
        {"nothing changed", [] {}, 0, 0, 0, 3, 1, 0},
        {"one PL1 changed",
         [&] {
             fx::Pl1Builder b;
             b.add(3, fx::refLineRec(1, 3));
             writeFile(path("south/PARCEL.PL1"), b.build());
         },
         1, 0, 1, 2, 1, 0},
        {"a folder's CRD changed", [&] { writeFile(path("north/NORTH.CRD"), fx::crdFile({{"    9", kN, kE, 1, "X"}})); },
         1, 0, 1, 2, 1, 0},
        {"the damaged drawing mended", [&] { writeFile(path("south/BROKEN.PL1"), test::tinyCoordinatePlan().pl1); },
         1, 0, 1, 3, 0, 0},
        {"a drawing and its folder removed", [&] { fs::remove_all(path("north/1994")); }, 0, 0, 0, 3, 0, 1},
        {"a new drawing", [&] { test::writeDrawing(path("north"), "EXTRA", test::tinyCoordinatePlan()); },
         1, 1, 0, 3, 0, 0},
    };
    for (const Step& s : steps) {
        s.change();
        const IndexStats st = index();
        EXPECT_EQ(st.built, s.built) << s.what;
        EXPECT_EQ(st.added, s.added) << s.what;
        EXPECT_EQ(st.updated, s.updated) << s.what;
        EXPECT_EQ(st.unchanged, s.unchanged) << s.what;
        EXPECT_EQ(st.failed, s.failed) << s.what;
        EXPECT_EQ(st.removed, s.removed) << s.what;
        EXPECT_EQ(st.found, st.added + st.updated + st.unchanged + st.failed) << s.what;
    }
    EXPECT_EQ(pointsOf("north/LOT7.PL1"), 1);   // the new CRD's one point
    EXPECT_TRUE(search("SHEET").empty());
    EXPECT_TRUE(near(8000, 12000, 5000).empty());   // the plat's site
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM point_files"), 2);
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM texts WHERE drawing NOT IN (SELECT id FROM drawings)"), 0);
    // The full-text index and the R*Tree agree with the rows after all these changes.
    sqlExec(db, "INSERT INTO text_search(text_search) VALUES ('integrity-check')");
    EXPECT_EQ(staleSearchWords(db), 0);
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM drawing_extents WHERE id NOT IN (SELECT id FROM drawings)"), 0);

    // The index holds the folders of its last run: leaving one out forgets its drawings.
    const IndexStats onlyNorth = index({path("north")});
    EXPECT_EQ(onlyNorth.removed, 2);
    EXPECT_EQ(onlyNorth.updated, 2);   // the same files, now below another folder
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM drawings"), 2);
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM drawings WHERE path NOT LIKE '%/north/%'"), 0);
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM point_files"), 1);
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM points"), 1);
}

TEST_F(IndexTest, RefusesFilesThatAreNotAnIndexOfOurs) {
    const std::string foreign = (dir / "foreign.db").string();
    sqlExec(foreign, "CREATE TABLE drawings(x); INSERT INTO drawings VALUES (42);");
    const std::string text = (dir / "notes.txt").string();
    writeFile(text, fx::Buf(2000, 'x'));
    const std::string newer = (dir / "newer.db").string();
    index();
    fs::copy_file(db, newer);
    sqlExec(newer, "PRAGMA user_version = 99");
    const std::string empty = (dir / "empty.db").string();
    writeFile(empty, {});
    // Our index changed by other hands: anything beside or in place of what we make.
    const auto changed = [&](const char* name, const char* sql) {
        const std::string file = (dir / name).string();
        fs::copy_file(db, file);
        sqlExec(file, sql);
        return file;
    };
    const std::string view = changed("view.db", "CREATE VIEW extra AS SELECT 1");
    const std::string trigger = changed("trigger.db", "CREATE TRIGGER t AFTER INSERT ON texts BEGIN DELETE FROM points; END");
    const std::string column = changed("column.db", "ALTER TABLE texts ADD COLUMN note TEXT");
    const std::string swapped = changed("swapped.db",
                                        "DROP TABLE point_files; CREATE VIEW point_files(id, path, size, sha256) AS "
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                        "SELECT i, 'p', 0, '' FROM n");

    struct Case {
        std::string file;
        IndexDb::Mode mode;
        const char* says;
    } cases[] = {
        {foreign, IndexDb::Mode::Read, "another program's SQLite database"},
        {foreign, IndexDb::Mode::Update, "another program's SQLite database"},
        {text, IndexDb::Mode::Read, "not an SQLite database"},
        {text, IndexDb::Mode::Update, "not an SQLite database"},
        {newer, IndexDb::Mode::Update, "schema 99"},
        {view, IndexDb::Mode::Read, "not an archive index (its tables"},
        {trigger, IndexDb::Mode::Update, "not an archive index (its tables"},
        {column, IndexDb::Mode::Update, "not an archive index (its tables"},
        {swapped, IndexDb::Mode::Read, "not an archive index (its tables"},
        {(dir / "missing.db").string(), IndexDb::Mode::Read, "no such archive index"},
        {empty, IndexDb::Mode::Read, "an empty database"},
        {dir.string(), IndexDb::Mode::Update, "a folder"},
    };
    for (const Case& c : cases) {
        const fx::Buf before = fs::is_regular_file(c.file) ? readBytes(c.file) : fx::Buf{};
        try {
            IndexDb idx(c.file, c.mode);
            ADD_FAILURE() << c.file << " was opened";
        } catch (const IndexError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(c.file, 0), 0u) << e.what();
        }
        if (fs::is_regular_file(c.file)) {
            EXPECT_EQ(readBytes(c.file), before) << c.file << " was changed";
        }
    }
    EXPECT_FALSE(fs::exists(dir / "missing.db"));
    // An empty file is where a new index may be made.
    EXPECT_NO_THROW(IndexDb(empty, IndexDb::Mode::Update));
    EXPECT_NO_THROW(IndexDb(empty, IndexDb::Mode::Read));
}

TEST_F(IndexTest, DamagedIndexGivesErrorsNotCrashes) {
    index();
    fx::Buf bytes = readBytes(db);
    ASSERT_GT(bytes.size(), 8192u);
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    writeFile(db, bytes);
    EXPECT_THROW(search("LOT"), IndexError);
    EXPECT_THROW(near(kN, kE, 100), IndexError);
    EXPECT_THROW(indexedDrawingCount(IndexDb(db, IndexDb::Mode::Read)), IndexError);
    EXPECT_THROW(index(), IndexError);
}

// A hit names its drawing below the indexed folder, and the drawing's files are the ones
// the index read, as long as they are still there.
TEST_F(IndexTest, HitsLeadBackToTheFilesTheIndexRead) {
    index();
    EXPECT_EQ(indexedDrawingCount(IndexDb(db, IndexDb::Mode::Read)), 4);   // the failed one too
    const std::vector<TextHit> lots = match("\"LOT 7\"");
    const auto lot = std::find_if(lots.begin(), lots.end(), [&](const TextHit& h) { return h.path == path("north/LOT7.PL1"); });
    ASSERT_NE(lot, lots.end());
    EXPECT_EQ(lot->rel, "north/LOT7.PL1");
    const std::vector<NearHit> near = drawingsNear(IndexDb(db, IndexDb::Mode::Read), lot->y, lot->x, 0);
    EXPECT_TRUE(std::any_of(near.begin(), near.end(), [&](const NearHit& h) {
        return h.path == path("north/LOT7.PL1") && h.rel == "north/LOT7.PL1";
    }));

    const auto files = [&](const std::string& pl1, std::string& why) {
        return indexedDrawing(IndexDb(db, IndexDb::Mode::Read), pl1, why);
    };
    std::string why;
    const std::optional<TreeDrawing> d = files(path("north/LOT7.PL1"), why);
    ASSERT_TRUE(d) << why;
    EXPECT_EQ(d->pl1, path("north/LOT7.PL1"));
    EXPECT_EQ(d->pl2, path("north/LOT7.PL2"));
    EXPECT_EQ(d->crd, path("north/NORTH.CRD"));   // the folder's CRD, not one named after the drawing
    EXPECT_EQ(d->rel, "north/LOT7.PL1");
    const std::optional<TreeDrawing> parcel = files(path("south/PARCEL.PL1"), why);
    ASSERT_TRUE(parcel) << why;
    EXPECT_EQ(parcel->pl2, "");   // it was indexed without one

    struct Case {
        const char* what;
        std::string pl1, removed, says;
    } cases[] = {
        {"not indexed", path("north/OTHER.PL1"), "", path("north/OTHER.PL1") + ": not in the archive index"},
        {"the CRD gone", path("north/LOT7.PL1"), path("north/NORTH.CRD"), path("north/NORTH.CRD") + ": no longer"},
        {"the PL2 gone", path("north/LOT7.PL1"), path("north/LOT7.PL2"), path("north/LOT7.PL2") + ": no longer"},
        {"the PL1 gone", path("north/LOT7.PL1"), path("north/LOT7.PL1"), path("north/LOT7.PL1") + ": no longer"},
    };
    for (const Case& c : cases) {
        if (!c.removed.empty()) {
            ASSERT_TRUE(fs::remove(c.removed)) << c.removed;
        }
        why.clear();
        EXPECT_FALSE(files(c.pl1, why)) << c.what;
        EXPECT_EQ(why.rfind(c.says, 0), 0u) << c.what << ": " << why;
    }
}

TEST_F(IndexTest, QueriesAreBoundNeverPastedIntoSql) {
    index();
    struct Case {
        const char* query;
        bool rejected;
    } cases[] = {
        {"x'); DROP TABLE drawings; --", true},        // FTS5 syntax rejects the quote
        {"\"x'); DROP TABLE drawings; --\"", false},   // as a phrase: just words, none found
        {"LOT \"7", true},
        {"LOT AND", true},
        {"nosuch: LOT", true},
        {"lo*", false},
    };
    for (const Case& c : cases) {
        if (c.rejected) {
            EXPECT_THROW(match(c.query), QueryError) << c.query;
            EXPECT_NO_THROW(search(c.query)) << c.query;   // as plain text, any text is a search
        } else {
            EXPECT_NO_THROW(match(c.query)) << c.query;
        }
    }
    EXPECT_TRUE(match("\"x'); DROP TABLE drawings; --\"").empty());
    EXPECT_TRUE(search("x'); DROP TABLE drawings; --").empty());
    EXPECT_FALSE(match("lo*").empty());
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM drawings"), 4);
}

// Plain text as surveyors type it off a drawing: each word as a word, with its
// punctuation, a trailing '*' as a prefix, the caret as the degree sign; nothing typed is
// syntax. Each query finds the texts that hold it and passes over look-alikes.
TEST_F(IndexTest, PlainTextIsLookedForAsTyped) {
    test::writeDrawing(mkdir("texts"), "PUNCT", test::punctuatedPlan());
    index({path("texts")});
    const std::string deg = "\u00B0";
    struct Case {
        std::string query;
        std::vector<std::string> found;   // sorted
    } cases[] = {
        {"O'BRIEN", {"O'BRIEN"}},
        {"o'brien", {"O'BRIEN"}},
        {"O'BRI*", {"O'BRIEN"}},
        {"BRI*", {"O BRIEN", "O'BRIEN"}},
        {"LOT 7-A", {"LOT 7-A"}},
        {"7-a", {"LOT 7-A"}},
        {"lot 7", {"LOT 7 A", "LOT 7-A"}},
        {"10.5", {"10.5"}},
        {"S.89", {"S.89" + deg + "12'E"}},
        {"S.89^12'E", {"S.89" + deg + "12'E"}},
        {"s.89" + deg + "12'e", {"S.89" + deg + "12'E"}},
        {"EASEMENT (PRIVATE)", {"EASEMENT (PRIVATE)"}},
        {"(private", {"EASEMENT (PRIVATE)"}},
        {"45^30", {"N 45" + deg + "30'15\" E"}},
        {"15\"", {"15\" CMP", "N 45" + deg + "30'15\" E"}},
        {deg, {"N 45" + deg + "30'15\" E", "S.89" + deg + "12'E"}},   // no letter or digit: every text read
        {"^", {"N 45" + deg + "30'15\" E", "S.89" + deg + "12'E"}},
        {"\"LOT 7-A\"", {}},            // quotes are looked for too
        {"LOT OR 7-A", {}},             // and OR is a word
        {"NEAR(O BRIEN)", {}},
        {"x'); DROP TABLE drawings; --", {}},
        {"*", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (const TextHit& h : search(c.query)) found.push_back(h.text);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << c.query;
    }
}

// A search has bounds: a text of too many terms is refused before it runs, and one that
// runs past its time budget is given up; both said in words.
TEST_F(IndexTest, SearchesAreBoundedInTermsAndTime) {
    index();
    std::string prefixes;
    for (int i = 0; i < 1000; ++i) prefixes += "L* ";
    for (const QuerySyntax syntax : {QuerySyntax::Plain, QuerySyntax::FullText}) {
        try {
            search(prefixes, 100, syntax);
            ADD_FAILURE() << "1000 terms searched";
        } catch (const QueryError& e) {
            EXPECT_NE(std::string(e.what()).find("1000 terms; at most 32"), std::string::npos) << e.what();
        }
    }
    std::string most;
    for (int i = 0; i < kMaxSearchTerms; ++i) most += "LOT ";
    EXPECT_NO_THROW(search(most));

    IndexDb idx(db, IndexDb::Mode::Read);
    idx.setSearchTimeBudget(std::chrono::milliseconds(0));
    try {
        searchText(idx, "\u00B0", 10);   // reads every text
        ADD_FAILURE() << "searched past the budget";
    } catch (const QueryError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("the search took too long", 0), 0u) << e.what();
    }
}

// A drawing of nothing is indexed, and lies nowhere: a place search finds it at no point.
TEST_F(IndexTest, ADrawingWithoutEntitiesHasNoPlace) {
    test::writeDrawing(mkdir("south"), "EMPTY", test::emptyPlan());
    const IndexStats st = index();
    EXPECT_EQ(st.added, 4);
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM drawings WHERE stem = 'EMPTY' AND entities = 0 AND minx IS NULL"), 1);
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM drawing_extents"), 3);   // LOT7, PLAT, PARCEL
    for (const auto& [north, east] : {std::pair{0.0, 0.0}, {kN, kE}})
        EXPECT_FALSE(has(near(north, east, 1e7), path("south/EMPTY.PL1")));
}

// The command-line modes: what they print and the statuses they end with.
class IndexModeTest : public IndexTest {
protected:
    struct Run {
        ExitStatus status;
        std::string out, err;
    };
    template <typename F>
    Run capture(F f) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const ExitStatus st = f();
        std::string out = ::testing::internal::GetCapturedStdout();
        return {st, out, ::testing::internal::GetCapturedStderr()};
    }
    Run command(std::vector<std::string> args) {
        std::string usage;
        const Run r = capture([&] { return runIndexCommand(args, usage).value_or(ExitStatus::VerifyIssues); });
        return {r.status, r.out, r.err + usage};
    }
};

TEST_F(IndexModeTest, IndexSearchAndNearPrintWhatTheyFind) {
    Run r = command({"--index", db, root});
    EXPECT_EQ(r.status, ExitStatus::DrawingFailed);
    EXPECT_EQ(r.out, "index: 4 drawings (3 added, 0 updated, 0 unchanged, 0 removed, 1 failed) in " + db + "\n");
    EXPECT_NE(r.err.find(path("south/BROKEN.PL1") + ": "), std::string::npos) << r.err;

    r = command({"--search", "--match", db, "\"LOT", "7\"", "NOT", "SF"});
    EXPECT_EQ(r.status, ExitStatus::Ok);
    EXPECT_NE(r.out.find(path("north/LOT7.PL1") + "\tLOT 7\t512343.25\t687653.50\n"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
    EXPECT_EQ(command({"--search", db, "\"LOT", "7\""}).out, "");   // plain text: the quotes are searched for

    // Each drawing with its distance, nearest first: 0.00 inside its extents.
    r = command({"--near", db, "687653.5", "+512343.25", "0"});
    EXPECT_EQ(r.status, ExitStatus::Ok) << r.err;
    EXPECT_NE(r.out.find(path("north/LOT7.PL1") + "\t0.00\n"), std::string::npos) << r.out;
    const double maxy = sqlValue(db, "SELECT maxy FROM drawings WHERE rel = ?1", "north/LOT7.PL1");
    char north[64];
    std::snprintf(north, sizeof north, "%.6f", maxy + 12.25);
    r = command({"--near", db, north, "512343.25", "20"});
    EXPECT_NE(r.out.find(path("north/LOT7.PL1") + "\t12.25\n"), std::string::npos) << r.out;
    EXPECT_EQ(command({"--near", db, "-5", "-5", "1"}).out, "");   // a coordinate may begin with '-'
}

TEST_F(IndexModeTest, MistakesEndWithAMessageAndStatus2) {
    command({"--index", db, root});
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--index", db, root, path("nowhere")}, "nowhere: not a folder"},
        {{"--index", db}, "--index needs"},
        {{"--search", (dir / "missing.db").string(), "LOT"}, "no such archive index"},
        {{"--search", "--match", db, "LOT \"7"}, "the search text is not a valid query ("},
        {{"--search", "--match", db}, "--search needs"},
        {{"--search", db, "  "}, "needs some text"},
        {{"--search", root, "LOT"}, "a folder"},
        {{"--near", db, "abc", "1", "1"}, "NORTH must be a number"},
        {{"--near", db, "1", "nan", "1"}, "EAST must be a number"},
        {{"--near", db, "1", "1", "1e999"}, "RADIUS must be a number"},
        {{"--near", db, "1", "1", "-5"}, "RADIUS must be 0 or more"},
        {{"--near", db, "1", "1", ""}, "RADIUS must be a number"},
        {{"--near", db, "1", "1"}, "--near needs"},
    };
    for (const Case& c : cases) {
        const Run r = command(c.args);
        EXPECT_EQ(r.status, ExitStatus::UsageOrIo) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.says;
    }
    EXPECT_EQ(sqlValue(db, "SELECT count(*) FROM drawings"), 4);   // the missing folder emptied nothing
    std::string usage;
    EXPECT_FALSE(runIndexCommand({"--summary", "A.PL1"}, usage).has_value());
    EXPECT_EQ(usage, "");
}

}  // namespace
}  // namespace dl
