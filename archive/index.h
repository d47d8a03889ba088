// The archive index: an SQLite database that finds drawings by their texts and by the
// ground they cover, over the folders it was last made from.
//
// The database says it is ours with PRAGMA application_id (kIndexApplicationId) and gives
// its schema version in PRAGMA user_version (kIndexSchemaVersion); any other SQLite file
// is refused, never changed. Tables:
//
//   drawings         a row per drawing found under the folders: path (the PL1 as found:
//                    the folder as given, which the command line makes absolute, joined
//                    with the path below it), rel (the path below that folder), stem; size
//                    and SHA-256 of the PL1, the PL2 and the folder's CRD (NULL when the
//                    drawing has none), crd_path, point_file (its row in point_files);
//                    error (why the drawing could not be built, NULL when it was); the
//                    statistics records, entities, layers, kinds (JSON object of counts by
//                    kind), skipped, texts, sheet (1 when a title sheet is placed); and the
//                    extents minx, miny, maxx, maxy in world feet: the box of what the
//                    drawing shows with stitches and its placed sheet (a sheet that could
//                    not be placed stays out), so every text lies inside it; NULL when
//                    nothing lies in the world or the drawing has no entities
//   drawing_extents  R*Tree of the extents (id = drawings.id, minx, maxx, miny, maxy); no
//                    row for a drawing without extents, which no place search finds
//   texts            every text the drawing shows with its stitches and its placed sheet:
//                    drawing, text (UTF-8, the caret shown as the degree sign), x, y (the
//                    left end of the baseline, world feet)
//   text_search      FTS5 index over texts.text (external content, rowid = texts.id)
//   point_files      a row per CRD file the drawings use: path, size, sha256
//   points           its points: file, number, north, east, elev, description
//   drawing_points   view: the points of each drawing's folder (drawing, number, ...)
//
// Only what lies under the folders given is kept: an update drops the rows of drawings
// that are not found under them this time, and the CRD files no drawing uses any more.
// Every value reaches SQL as a bound parameter, the user's search text included.
//
// A database is used only when its schema is exactly the one this program makes (see
// archive/index_schema.h), and each search has a time budget.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/index_query.h"
#include "archive/tree.h"

struct sqlite3;

namespace dl {

inline constexpr std::int32_t kIndexApplicationId = 0x444C4958;   // "DLIX"
inline constexpr int kIndexSchemaVersion = 1;

// A database that cannot be opened or read, is not an index of ours, or fails on the way.
struct IndexError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A search that is refused or given up, what() saying why in the user's terms: a text
// without words or with too many terms, a full-text query its syntax rejects, a search
// past its time budget.
struct QueryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How long one search (of texts or of places) may run before it is given up.
inline constexpr std::chrono::milliseconds kSearchTimeBudget{5000};
// How long an update waits for another process's update of the same index to end.
inline constexpr std::chrono::milliseconds kUpdateWait{10000};

class IndexDb {
public:
    enum class Mode {
        Read,     // an existing index, read only (but for rolling back an interrupted update)
        Update,   // an existing index, or a new one made when the file is missing or empty;
                  // one process at a time (another waits up to kUpdateWait)
    };
    // Throws IndexError, with the path in the message, for a missing file (Read), a file
    // that is not an SQLite database, another program's database or another schema, and
    // (Update) an index that another process goes on updating for longer than kUpdateWait.
    IndexDb(const std::string& path, Mode mode);
    ~IndexDb();
    IndexDb(const IndexDb&) = delete;
    IndexDb& operator=(const IndexDb&) = delete;

    sqlite3* handle() const { return db_; }
    const std::string& path() const { return path_; }
    std::chrono::milliseconds searchTimeBudget() const { return budget_; }
    void setSearchTimeBudget(std::chrono::milliseconds b) { budget_ = b; }

private:
    void open(Mode mode);
    void close();

    sqlite3* db_ = nullptr;
    std::string path_;
    int updateLock_ = -1;   // the file descriptor holding the update lock (Update)
    std::chrono::milliseconds budget_ = kSearchTimeBudget;
};

struct IndexFailure {
    std::string path;      // the PL1 as found
    std::string message;
};

struct IndexStats {
    int found = 0;       // drawings under the folders = added + updated + unchanged + failed
    int added = 0;
    int updated = 0;
    int unchanged = 0;
    int failed = 0;      // could not be read or built (now, or unchanged since it failed)
    int removed = 0;     // rows dropped: drawings no longer found
    int built = 0;       // drawings whose files were built into a model this run
    std::vector<IndexFailure> failures;
};

// Brings the index up to date with the drawings found (findDrawings over the folders):
// every input file is hashed, and only a drawing that is new or whose PL1, PL2 or CRD
// differs from the indexed one is built again. Each drawing is written in a transaction
// of its own, so an interrupted run keeps the drawings done. A drawing that fails keeps
// a row with its error and its hashes, and is not tried again until a file changes.
// Throws IndexError when the database fails.
IndexStats updateIndex(IndexDb& db, const std::vector<TreeDrawing>& drawings);

// How many drawings the index holds, those that could not be built included. Throws
// IndexError when the database fails (a damaged one may first fail here).
int indexedDrawingCount(const IndexDb& db);

struct TextHit {
    std::string path;
    std::string rel;     // the PL1's path below the folder it was indexed from
    std::string text;    // UTF-8
    double x = 0, y = 0; // NaN when the text's position is not a number
};

// Texts matching the search text (archive/index_query.h), best match (bm25) first, then
// by path; at most `limit`. A text with no letter or digit is looked for in every text,
// by path. Throws QueryError for a refused or overlong search, IndexError when the
// database fails.
std::vector<TextHit> searchText(const IndexDb& db, const std::string& query, int limit,
                                QuerySyntax syntax = QuerySyntax::Plain);

struct NearHit {
    std::string path;
    std::string rel;
    double distance = 0;   // feet from the point to the drawing's extents; 0 inside them
};

// Drawings whose extents come within `radius` feet of the point (north, east), nearest
// first, then by path. Throws QueryError past the time budget, IndexError when the
// database fails.
std::vector<NearHit> drawingsNear(const IndexDb& db, double north, double east, double radius);

// The files to open an indexed drawing from, as the index read them: its PL1 (`path`),
// the PL2 that the folder rule pairs with it when the index had one, and the CRD file
// the index read (pl2 and crd empty when it had none). None, with `why` set to a message
// naming the file, when the drawing is not in the index or one of those files is no
// longer where the index found it. Throws IndexError when the database fails.
std::optional<TreeDrawing> indexedDrawing(const IndexDb& db, const std::string& path, std::string& why);

}  // namespace dl
