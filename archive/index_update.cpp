// Updating the archive index from a folder tree: each drawing's files read and hashed,
// unchanged drawings passed over, changed ones built and their texts, place and points
// written anew, drawings no longer there dropped.
#include "archive/index.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace dl
