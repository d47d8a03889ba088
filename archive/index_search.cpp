// Searching the archive index: texts by words (plain or full-text syntax), drawings near
// a place, and the files of an indexed drawing; every search under a time budget.
#include "archive/index.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/index_query.h"
#include "archive/index_sql.h"

namespace dl {
namespace {

using index_sql::SqlError;
using index_sql::Stmt;

}  // namespace

namespace {

// A search's time budget: SQLite asks, every 100 steps of a statement's program, whether
// to go on, and stops it (SQLITE_INTERRUPT) once the budget is spent.
class SearchBudget {
public:
    explicit SearchBudget(const IndexDb& db)
        : db_(db.handle()), deadline_(std::chrono::steady_clock::now() + db.searchTimeBudget()) {
        sqlite3_progress_handler(db_, 100, &SearchBudget::spent, this);
    }
    ~SearchBudget() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    SearchBudget(const SearchBudget&) = delete;
    SearchBudget& operator=(const SearchBudget&) = delete;

private:
    static int spent(void* self) {
        return std::chrono::steady_clock::now() >= static_cast<SearchBudget*>(self)->deadline_ ? 1 : 0;
    }
    sqlite3* db_;
    std::chrono::steady_clock::time_point deadline_;
};

[[noreturn]] void tookTooLong(const IndexDb& db) {
    const auto ms = db.searchTimeBudget().count();
    throw QueryError("the search took too long (more than " + std::to_string(ms / 1000) + "." +
                     std::to_string(ms % 1000 / 100) + " s) and was given up; search for more or longer words");
}

// Every step of a search's statement, under its time budget: `row` takes each row.
template <typename Row>
void stepWithinBudget(const IndexDb& db, Stmt& s, Row row) {
    const SearchBudget budget(db);
    try {
        while (s.step()) row();
    } catch (const SqlError& e) {
        if (e.code == SQLITE_INTERRUPT) tookTooLong(db);
        throw;
    }
}

// The full-text index finds the candidates, best first; the words with punctuation are
// then looked for in each as typed (dl_holds).
constexpr const char* kMatchingTexts =
    "SELECT d.path, d.rel, t.text, t.x, t.y FROM text_search "
    "JOIN texts t ON t.id = text_search.rowid JOIN drawings d ON d.id = t.drawing "
    "WHERE text_search MATCH ?1 AND (?3 = '' OR dl_holds(t.text, ?3)) "
    "ORDER BY text_search.rank, d.path, t.id LIMIT ?2";
// Without a letter or digit to look up, every text is read.
constexpr const char* kHoldingTexts =
    "SELECT d.path, d.rel, t.text, t.x, t.y FROM texts t JOIN drawings d ON d.id = t.drawing "
    "WHERE dl_holds(t.text, ?3) ORDER BY d.path, t.id LIMIT ?2";

}  // namespace

std::vector<TextHit> searchText(const IndexDb& db, const std::string& query, int limit, QuerySyntax syntax) {
    const TextQuery q = translateQuery(query, syntax);
    std::string words;
    for (const std::string& w : q.literals) words += (words.empty() ? "" : " ") + w;
    Stmt s(db, q.match.empty() ? kHoldingTexts : kMatchingTexts);
    if (!q.match.empty()) s.bind(1, q.match);
    s.bind(2, std::int64_t{limit}).bind(3, words);
    std::vector<TextHit> hits;
    try {
        stepWithinBudget(db, s, [&] { hits.push_back({s.text(0), s.text(1), s.text(2), s.real(3), s.real(4)}); });
    } catch (const SqlError& e) {
        // A plain error while matching a full-text query is the query's: its syntax, or
        // a column it names. A plain-text search is always valid syntax.
        if (syntax != QuerySyntax::FullText || e.code != SQLITE_ERROR) throw;
        std::string why = sqlite3_errmsg(db.handle());
        if (why.rfind("fts5: ", 0) == 0) why.erase(0, 6);
        throw QueryError("the search text is not a valid query (" + why + ")");
    }
    return hits;
}

std::vector<NearHit> drawingsNear(const IndexDb& db, double north, double east, double radius) {
    std::vector<NearHit> hits;
    if (!std::isfinite(north) || !std::isfinite(east) || !std::isfinite(radius) || radius < 0) return hits;
    // The R*Tree keeps its boxes as 32-bit floats rounded outwards, so it never misses a
    // drawing; the exact distance comes from the drawing's own extents.
    Stmt s(db,
           "SELECT d.path, d.rel, d.minx, d.miny, d.maxx, d.maxy FROM drawing_extents e JOIN drawings d ON d.id = e.id "
           "WHERE e.maxx >= ?1 AND e.minx <= ?2 AND e.maxy >= ?3 AND e.miny <= ?4");
    s.bind(1, east - radius).bind(2, east + radius).bind(3, north - radius).bind(4, north + radius);
    stepWithinBudget(db, s, [&] {
        const double minx = s.real(2), miny = s.real(3), maxx = s.real(4), maxy = s.real(5);
        const double dx = std::max({minx - east, 0.0, east - maxx});
        const double dy = std::max({miny - north, 0.0, north - maxy});
        const double dist = std::hypot(dx, dy);
        if (dist <= radius) hits.push_back({s.text(0), s.text(1), dist});
    });
    std::sort(hits.begin(), hits.end(), [](const NearHit& a, const NearHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.path < b.path;
    });
    return hits;
}

std::optional<TreeDrawing> indexedDrawing(const IndexDb& db, const std::string& path, std::string& why) {
    Stmt s(db, "SELECT rel, pl2_size IS NOT NULL, crd_path FROM drawings WHERE path = ?1");
    s.bind(1, path);
    if (!s.step()) {
        why = path + ": not in the archive index";
        return std::nullopt;
    }
    const std::string rel = s.text(0);
    const bool hadPl2 = s.int64(1) != 0;
    const std::string crd = s.optText(2).value_or("");
    const auto gone = [&why](const std::string& file) {
        why = file + ": no longer where the archive index found it";
        return std::nullopt;
    };
    std::optional<TreeDrawing> d = drawingOf(path);
    if (!d) return gone(path);
    if (hadPl2 && d->pl2.empty()) return gone((std::filesystem::path(path).parent_path() / (d->stem + ".PL2")).string());
    std::error_code ec;
    if (!crd.empty() && !std::filesystem::is_regular_file(crd, ec)) return gone(crd);
    d->rel = rel;
    if (!hadPl2) d->pl2.clear();
    d->crd = crd;
    return d;
}

}  // namespace dl
