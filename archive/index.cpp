#include "archive/index.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "archive/index_schema.h"
#include "archive/index_sql.h"
#include "core/drawn_texts.h"
#include "core/files.h"
#include "core/model.h"
#include "core/pool.h"
#include "core/sha256.h"

namespace dl {
namespace {

using index_sql::exec;
using index_sql::pragmaValue;
using index_sql::SqlError;
using index_sql::Stmt;
using index_sql::Transaction;

std::int64_t lastRowId(const IndexDb& db) { return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db.handle())); }

// ---------------------------------------------------------------------------------------
// Input files and what the index knows of them.

struct FileFacts {
    std::int64_t size = 0;
    std::string sha256;
    bool operator==(const FileFacts&) const = default;
};


FileFacts factsOf(const std::vector<std::uint8_t>& bytes) {
    return {static_cast<std::int64_t>(bytes.size()), sha256Hex(bytes)};
}

// The CRD files of a run: the facts of each once hashed, and the bytes and points of the
// one last used (a folder's drawings mostly come one after another).
class CrdFiles {
public:
    // The facts of the CRD at `path`, or none with `err` set.
    std::optional<FileFacts> facts(const std::string& path, std::string& err) {
        auto it = facts_.find(path);
        if (it != facts_.end()) {
            err = it->second.second;
            return it->second.first;
        }
        std::optional<FileFacts> f;
        if (load(path, err)) f = factsOf(bytes_);
        facts_.emplace(path, std::make_pair(f, err));
        return f;
    }
    // The points of the CRD at `path` (read again if another CRD was used since).
    const std::vector<SurveyPoint>* points(const std::string& path, std::string& err) {
        if (path != loaded_ && !load(path, err)) return nullptr;
        if (!parsed_) {
            points_ = readSurveyPoints(bytes_);
            parsed_ = true;
        }
        return &points_;
    }
    std::map<std::string, std::int64_t> pointFileIds;   // CRD files written or checked this run

private:
    bool load(const std::string& path, std::string& err) {
        loaded_.clear();
        parsed_ = false;
        auto bytes = readFileBytes(path, err);
        if (!bytes) return false;
        bytes_ = std::move(*bytes);
        loaded_ = path;
        return true;
    }
    std::map<std::string, std::pair<std::optional<FileFacts>, std::string>> facts_;
    std::string loaded_;
    std::vector<std::uint8_t> bytes_;
    bool parsed_ = false;
    std::vector<SurveyPoint> points_;
};

// The row of a drawing as indexed.
struct IndexedRow {
    std::int64_t id = 0;
    std::string rel;
    FileFacts pl1;
    std::optional<FileFacts> pl2, crd;
    std::optional<std::string> crdPath;
    std::optional<std::string> error;
};

std::optional<FileFacts> factsColumns(const Stmt& s, int sizeCol, int shaCol) {
    if (s.isNull(sizeCol) || s.isNull(shaCol)) return std::nullopt;
    return FileFacts{s.int64(sizeCol), s.text(shaCol)};
}

std::optional<IndexedRow> indexedRow(const IndexDb& db, const std::string& path) {
    Stmt s(db,
           "SELECT id, rel, pl1_size, pl1_sha256, pl2_size, pl2_sha256, crd_path, crd_size, crd_sha256, error "
           "FROM drawings WHERE path = ?1");
    s.bind(1, path);
    if (!s.step()) return std::nullopt;
    IndexedRow r;
    r.id = s.int64(0);
    r.rel = s.text(1);
    r.pl1 = {s.int64(2), s.text(3)};
    r.pl2 = factsColumns(s, 4, 5);
    r.crdPath = s.optText(6);
    r.crd = factsColumns(s, 7, 8);
    r.error = s.optText(9);
    return r;
}

// ---------------------------------------------------------------------------------------
// Writing a drawing.

// What a built drawing puts in the index.
struct DrawingContent {
    std::int64_t records = 0, entities = 0, layers = 0, skipped = 0;
    std::string kinds;   // JSON object
    bool sheet = false;
    std::optional<Extents> box;
    std::vector<TextHit> texts;   // path and rel unused
};

// A drawing text as users read it: each caret is the degree sign, in UTF-8.
std::string shownText(std::string s) {
    std::replace(s.begin(), s.end(), '^', static_cast<char>(0xB0));
    return latin1ToUtf8(s);
}

bool finiteBox(const Extents& b) {
    return !b.empty() && std::isfinite(b.minx) && std::isfinite(b.miny) && std::isfinite(b.maxx) && std::isfinite(b.maxy);
}

DrawingContent contentOf(const Model& m) {
    DrawingContent c;
    c.records = m.nrec;
    c.entities = static_cast<std::int64_t>(m.ents.size());
    c.layers = static_cast<std::int64_t>(groupByLayer(m.ents).size());
    for (const auto& [reason, n] : m.skip) c.skipped += n;
    c.kinds = "{";
    for (const auto& [kind, n] : kindCounts(m.ents)) {
        if (c.kinds.size() > 1) c.kinds += ", ";
        c.kinds += std::string("\"") + kind + "\": " + std::to_string(n);   // kind names are plain words
    }
    c.kinds += "}";
    c.sheet = m.sheetTf.has_value();

    // What the window shows with stitches and the sheet on: the sheet's texts stand at
    // their places in the world. A sheet that could not be placed stays in sheet units,
    // so the box of the drawing leaves it out of the ground the drawing covers.
    const Toggles shown{true, true};
    const std::vector<Entity> list = assembleModel(m, shown);
    const Extents box = drawingBox(list, sheetPlaced(m, shown));
    // A drawing without entities has no ground: whatever its assembled list holds besides
    // (a sheet frame about the origin) stands nowhere in particular; nor has one whose only
    // content is a sheet in sheet units.
    const bool onGround = sheetPlaced(m, shown) || std::any_of(m.ents.begin(), m.ents.end(), [](const Entity& e) {
                              return e.layer != kSheetLayer;
                          });
    if (!m.ents.empty() && onGround && finiteBox(box)) c.box = box;
    for (const PlacedText& t : letteringOf(list)) c.texts.push_back({"", "", shownText(t.text.s), t.text.x, t.text.y});
    return c;
}

void dropContent(const IndexDb& db, std::int64_t id) {
    Stmt unindex(db,
                 "INSERT INTO text_search(text_search, rowid, text) "
                 "SELECT 'delete', id, text FROM texts WHERE drawing = ?1");
    unindex.bind(1, id).run();
    Stmt texts(db, "DELETE FROM texts WHERE drawing = ?1");
    texts.bind(1, id).run();
    Stmt box(db, "DELETE FROM drawing_extents WHERE id = ?1");
    box.bind(1, id).run();
}

void dropDrawing(const IndexDb& db, std::int64_t id) {
    dropContent(db, id);
    Stmt row(db, "DELETE FROM drawings WHERE id = ?1");
    row.bind(1, id).run();
}

// The id of the CRD file's row, written (with its points) when it is new or changed.
std::int64_t pointFileId(const IndexDb& db, CrdFiles& crds, const std::string& path, const FileFacts& facts) {
    if (auto it = crds.pointFileIds.find(path); it != crds.pointFileIds.end()) return it->second;
    std::optional<std::int64_t> id;
    bool current = false;
    {
        Stmt s(db, "SELECT id, size, sha256 FROM point_files WHERE path = ?1");
        s.bind(1, path);
        if (s.step()) {
            id = s.int64(0);
            current = FileFacts{s.int64(1), s.text(2)} == facts;
        }
    }
    if (!current) {
        std::string err;
        const std::vector<SurveyPoint>* pts = crds.points(path, err);
        if (!pts) throw IndexError(path + ": cannot be read — " + err);
        if (id) {
            Stmt upd(db, "UPDATE point_files SET size = ?2, sha256 = ?3 WHERE id = ?1");
            upd.bind(1, *id).bind(2, facts.size).bind(3, facts.sha256).run();
            Stmt del(db, "DELETE FROM points WHERE file = ?1");
            del.bind(1, *id).run();
        } else {
            Stmt ins(db, "INSERT INTO point_files(path, size, sha256) VALUES (?1, ?2, ?3)");
            ins.bind(1, path).bind(2, facts.size).bind(3, facts.sha256).run();
            id = lastRowId(db);
        }
        Stmt ins(db, "INSERT INTO points(file, number, north, east, elev, description) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        for (const SurveyPoint& p : *pts) {
            ins.bind(1, *id).bind(2, std::int64_t{p.number}).bind(3, p.p.y).bind(4, p.p.x).bind(5, p.z);
            ins.bind(6, latin1ToUtf8(p.desc)).run();
        }
    }
    crds.pointFileIds.emplace(path, *id);
    return *id;
}

struct DrawingInputs {
    std::vector<std::uint8_t> pl1, pl2;
    FileFacts pl1Facts;
    std::optional<FileFacts> pl2Facts, crdFacts;
};

// Writes the drawing's row and content; returns its id.
void writeDrawing(const IndexDb& db, CrdFiles& crds, const TreeDrawing& d, const DrawingInputs& in,
                  const std::optional<IndexedRow>& old, const std::optional<DrawingContent>& content,
                  const std::string& error) {
    Transaction tx(db);
    std::optional<std::int64_t> pointFile;
    if (in.crdFacts) pointFile = pointFileId(db, crds, d.crd, *in.crdFacts);
    if (old) dropContent(db, old->id);

    Stmt row(db, old ? "UPDATE drawings SET path = ?1, rel = ?2, stem = ?3, pl1_size = ?4, pl1_sha256 = ?5, "
                       "pl2_size = ?6, pl2_sha256 = ?7, crd_path = ?8, crd_size = ?9, crd_sha256 = ?10, "
                       "point_file = ?11, error = ?12, records = ?13, entities = ?14, layers = ?15, kinds = ?16, "
                       "skipped = ?17, texts = ?18, sheet = ?19, minx = ?20, miny = ?21, maxx = ?22, maxy = ?23 "
                       "WHERE id = ?24"
                     : "INSERT INTO drawings(path, rel, stem, pl1_size, pl1_sha256, pl2_size, pl2_sha256, crd_path, "
                       "crd_size, crd_sha256, point_file, error, records, entities, layers, kinds, skipped, texts, "
                       "sheet, minx, miny, maxx, maxy) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                       "?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23)");
    row.bind(1, d.pl1).bind(2, d.rel).bind(3, d.stem).bind(4, in.pl1Facts.size).bind(5, in.pl1Facts.sha256);
    if (in.pl2Facts) row.bind(6, in.pl2Facts->size).bind(7, in.pl2Facts->sha256);
    if (in.crdFacts) row.bind(8, d.crd).bind(9, in.crdFacts->size).bind(10, in.crdFacts->sha256);
    row.bind(11, pointFile);
    if (content) {
        row.bind(13, content->records).bind(14, content->entities).bind(15, content->layers).bind(16, content->kinds);
        row.bind(17, content->skipped).bind(18, static_cast<std::int64_t>(content->texts.size()));
        row.bind(19, std::int64_t{content->sheet});
        if (content->box) row.bind(20, content->box->minx).bind(21, content->box->miny).bind(22, content->box->maxx).bind(23, content->box->maxy);
    } else {
        row.bind(12, error);
    }
    if (old) row.bind(24, old->id);
    row.run();
    const std::int64_t id = old ? old->id : lastRowId(db);

    if (content) {
        if (content->box) {
            Stmt box(db, "INSERT INTO drawing_extents(id, minx, maxx, miny, maxy) VALUES (?1, ?2, ?3, ?4, ?5)");
            box.bind(1, id).bind(2, content->box->minx).bind(3, content->box->maxx).bind(4, content->box->miny);
            box.bind(5, content->box->maxy).run();
        }
        Stmt text(db, "INSERT INTO texts(drawing, text, x, y) VALUES (?1, ?2, ?3, ?4)");
        Stmt search(db, "INSERT INTO text_search(rowid, text) VALUES (?1, ?2)");
        for (const TextHit& t : content->texts) {
            text.bind(1, id).bind(2, t.text).bind(3, t.x).bind(4, t.y).run();
            search.bind(1, lastRowId(db)).bind(2, t.text).run();
        }
    }
    tx.commit();
}

bool sameInputs(const IndexedRow& r, const TreeDrawing& d, const DrawingInputs& in) {
    const std::optional<std::string> crdPath = d.crd.empty() ? std::nullopt : std::optional(d.crd);
    return r.rel == d.rel && r.pl1 == in.pl1Facts && r.pl2 == in.pl2Facts && r.crd == in.crdFacts && r.crdPath == crdPath;
}

}  // namespace

// ---------------------------------------------------------------------------------------

namespace {

// Values longer than this are refused as they are read: no text, path or page of the
// index comes near it, and a hostile file could otherwise have a search hold gigabytes.
constexpr int kLargestValue = 1 << 24;

// One update at a time. Updates of the same index from two processes would each decide
// from rows that the other is changing (two rows for one path, two schemas made in one
// blank file), so an update holds a lock on the database file from before it opens it
// until it has closed it, on a byte that SQLite never locks (it locks the 512 bytes from
// 1 GiB on). Readers do not take it: they read what the running update has committed so
// far. It is a lock of the open file (an open-file-description lock), not of the process
// as SQLite's own are: SQLite drops every lock the process holds on the file whenever it
// unlocks it, so a process lock would be gone at the first commit. Like SQLite's, such a
// lock holds on network file systems too.
constexpr off_t kUpdateLockByte = 0x40000000 + 512;

// Whether the lock was taken (false: another process holds it); true too where the file
// system keeps no locks.
bool tryUpdateLock(int fd) {
#ifdef F_OFD_SETLK
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kUpdateLockByte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
#else
    // BSD locks are kept apart from SQLite's POSIX locks.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
#endif
    return errno != EACCES && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

int lockForUpdate(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;   // SQLite says why the file cannot be written
    const auto deadline = std::chrono::steady_clock::now() + kUpdateWait;
    while (!tryUpdateLock(fd)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            throw IndexError(path + ": the index is being updated by another process");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return fd;
}

// dl_holds(text, words): whether the text holds every word (folded, joined by spaces) as
// searches compare them (archive/index_query.h).
void holdsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* words = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!text || !words) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    std::vector<std::string> list;
    std::string_view rest(words, static_cast<std::size_t>(sqlite3_value_bytes(argv[1])));
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        if (space != 0) list.emplace_back(rest.substr(0, space));
        rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
    }
    const std::string folded = foldForSearch({text, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))});
    sqlite3_result_int(ctx, holdsAll(folded, list) ? 1 : 0);
}

}  // namespace

IndexDb::IndexDb(const std::string& path, Mode mode) : path_(path) {
    std::error_code ec;
    if (mode == Mode::Read && !std::filesystem::exists(path, ec))
        throw IndexError(path + ": no such archive index (make one with --index)");
    if (std::filesystem::is_directory(path, ec)) throw IndexError(path + ": a folder, not an archive index");
    if (mode == Mode::Update) updateLock_ = lockForUpdate(path);
    try {
        open(mode);
    } catch (...) {
        close();
        throw;
    }
}

IndexDb::~IndexDb() { close(); }

void IndexDb::close() {
    sqlite3_close(db_);
    db_ = nullptr;
    if (updateLock_ >= 0) ::close(updateLock_);
    updateLock_ = -1;
}

void IndexDb::open(Mode mode) {
    // A reader opens the file for writing too (where it may) but runs no statement that
    // writes (query_only). An update that was killed or interrupted leaves its rollback
    // journal beside the file, and the first reader to come rolls the file back to the
    // last drawing committed; a connection opened read-only could not, and would fail
    // until the next update. The journal stays a rollback journal, not a write-ahead log:
    // a write-ahead log needs shared memory beside the file, which network file systems
    // and read-only folders (an index shared from a server) cannot give its readers.
    const int flags = mode == Mode::Read ? SQLITE_OPEN_READWRITE : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        throw IndexError(path_ + ": cannot be opened — " + msg);
    }
    // The file may come from anywhere: its schema is not trusted to run functions,
    // statements that could corrupt it are refused, triggers and views do not run (the
    // index has none of the first, and reads none of the second itself), and no value
    // read may be larger than kLargestValue.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kLargestValue);
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_create_function_v2(db_, "dl_holds", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                               holdsFunction, nullptr, nullptr, nullptr);
    if (mode == Mode::Read) exec(*this, "PRAGMA query_only = ON");

    std::int64_t appId = 0;
    try {
        appId = pragmaValue(*this, "PRAGMA application_id");
    } catch (const SqlError& e) {
        if (e.code == SQLITE_NOTADB) throw IndexError(path_ + ": not an archive index (not an SQLite database)");
        if (sqlite3_extended_errcode(db_) == SQLITE_READONLY_ROLLBACK)
            throw IndexError(path_ + ": an update of the index was interrupted, and it cannot be rolled back "
                                     "without write access to the file and its folder");
        throw;
    }
    if (appId == kIndexApplicationId) {
        const std::int64_t version = pragmaValue(*this, "PRAGMA user_version");
        if (version != kIndexSchemaVersion)
            throw IndexError(path_ + ": an archive index of schema " + std::to_string(version) +
                             "; this program reads schema " + std::to_string(kIndexSchemaVersion));
        if (!index_schema::isOurs(*this))
            throw IndexError(path_ + ": not an archive index (its tables are not the ones this program makes)");
        return;
    }
    const bool blank = appId == 0 && pragmaValue(*this, "SELECT count(*) FROM sqlite_schema") == 0;
    if (!blank) throw IndexError(path_ + ": not an archive index (another program's SQLite database)");
    if (mode == Mode::Read) throw IndexError(path_ + ": not an archive index (an empty database)");
    Transaction tx(*this);
    index_schema::create(*this);
    // Constants of this program, not values from outside: PRAGMA takes no parameters.
    exec(*this, ("PRAGMA application_id = " + std::to_string(kIndexApplicationId)).c_str());
    exec(*this, ("PRAGMA user_version = " + std::to_string(kIndexSchemaVersion)).c_str());
    tx.commit();
}

IndexStats updateIndex(IndexDb& db, const std::vector<TreeDrawing>& drawings) {
    IndexStats st;
    CrdFiles crds;
    std::set<std::string> seen;
    for (const TreeDrawing& d : drawings) {
        if (!seen.insert(d.pl1).second) continue;   // the same file given twice
        ++st.found;
        const std::optional<IndexedRow> old = indexedRow(db, d.pl1);

        DrawingInputs in;
        std::string err;
        bool readable = true;
        if (auto b = readFileBytes(d.pl1, err)) in.pl1 = std::move(*b), in.pl1Facts = factsOf(in.pl1);
        else readable = false, err = "cannot be read — " + err;
        if (readable && !d.pl2.empty()) {
            if (auto b = readFileBytes(d.pl2, err)) in.pl2 = std::move(*b), in.pl2Facts = factsOf(in.pl2);
            else readable = false, err = "its PL2 " + d.pl2 + " cannot be read — " + err;
        }
        if (readable && !d.crd.empty()) {
            in.crdFacts = crds.facts(d.crd, err);
            if (!in.crdFacts) readable = false, err = "its CRD " + d.crd + " cannot be read — " + err;
        }
        if (!readable) {
            // What the index held of it can no longer be vouched for.
            if (old) {
                Transaction tx(db);
                dropDrawing(db, old->id);
                tx.commit();
            }
            ++st.failed;
            st.failures.push_back({d.pl1, err});
            continue;
        }

        if (old && sameInputs(*old, d, in)) {
            if (old->error) {
                ++st.failed;
                st.failures.push_back({d.pl1, *old->error});
            } else {
                ++st.unchanged;
            }
            continue;
        }

        std::optional<DrawingContent> content;
        std::string error;
        ++st.built;
        try {
            std::optional<CrdPoints> crd;
            if (in.crdFacts) {
                const std::vector<SurveyPoint>* pts = crds.points(d.crd, err);
                if (!pts) throw std::runtime_error("its CRD " + d.crd + " cannot be read — " + err);
                crd.emplace();
                for (const SurveyPoint& p : *pts) crd->emplace(p.number, p.p);
            }
            content = contentOf(buildModel(in.pl1, in.pl2, crd ? &*crd : nullptr));
        } catch (const std::exception& e) {
            error = e.what();
        }
        writeDrawing(db, crds, d, in, old, content, error);
        if (!content) {
            ++st.failed;
            st.failures.push_back({d.pl1, error});
        } else {
            ++(old ? st.updated : st.added);
        }
    }

    // Drawings no longer under the folders, and CRD files no drawing uses.
    Transaction tx(db);
    std::vector<std::int64_t> gone;
    {
        Stmt all(db, "SELECT id, path FROM drawings");
        while (all.step())
            if (!seen.count(all.text(1))) gone.push_back(all.int64(0));
    }
    for (const std::int64_t id : gone) dropDrawing(db, id);
    st.removed = static_cast<int>(gone.size());
    exec(db, "DELETE FROM points WHERE file NOT IN (SELECT point_file FROM drawings WHERE point_file IS NOT NULL)");
    exec(db, "DELETE FROM point_files WHERE id NOT IN (SELECT point_file FROM drawings WHERE point_file IS NOT NULL)");
    tx.commit();
    return st;
}

int indexedDrawingCount(const IndexDb& db) { return static_cast<int>(pragmaValue(db, "SELECT count(*) FROM drawings")); }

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
