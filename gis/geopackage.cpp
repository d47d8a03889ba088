#include "gis/geopackage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <numbers>
#include <system_error>

#include "core/memory.h"
#include "gis/packed_rtree.h"
#include "gis/sqlite_bulk.h"
#include "gis/sqlite_handles.h"

namespace dl::gis {
namespace {

// "GPKG" as the file's application id, and version 1.2.
constexpr int kApplicationId = 0x47504B47;
constexpr int kUserVersion = 10200;
// The id of a system of our own, one without an EPSG code, as GDAL numbers them.
constexpr int kOwnSrsId = 100000;
constexpr int kUndefinedCartesian = -1;

// The metadata tables the encoding requires of a GeoPackage of features, as its annex
// defines them.
constexpr const char* kMetadataTables = R"(
CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL,srs_id INTEGER NOT NULL PRIMARY KEY,organization TEXT NOT NULL,organization_coordsys_id INTEGER NOT NULL,definition  TEXT NOT NULL,description TEXT);
CREATE TABLE gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY,data_type TEXT NOT NULL,identifier TEXT UNIQUE,description TEXT DEFAULT '',last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),min_x DOUBLE, min_y DOUBLE,max_x DOUBLE, max_y DOUBLE,srs_id INTEGER,CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
CREATE TABLE gpkg_geometry_columns (table_name TEXT NOT NULL,column_name TEXT NOT NULL,geometry_type_name TEXT NOT NULL,srs_id INTEGER NOT NULL,z TINYINT NOT NULL,m TINYINT NOT NULL,CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),CONSTRAINT uk_gc_table_name UNIQUE (table_name),CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));
CREATE TABLE gpkg_extensions (table_name TEXT,column_name TEXT,extension_name TEXT NOT NULL,definition TEXT NOT NULL,scope TEXT NOT NULL,CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name));
INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined Cartesian SRS',-1,'NONE',-1,'undefined','undefined Cartesian coordinate reference system');
INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined geographic SRS',0,'NONE',0,'undefined','undefined geographic coordinate reference system');
)";

// The row every GeoPackage holds for WGS 84 longitude and latitude, its definition in
// WKT1 as EPSG states it (written as text: asking PROJ's database for it costs more than
// the rest of a small file).
constexpr const char* kWgs84Wkt1 =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],)"
    R"(AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,)"
    R"(AUTHORITY["EPSG","9122"]],AXIS["Latitude",NORTH],AXIS["Longitude",EAST],AUTHORITY["EPSG","4326"]])";

constexpr const char* kGeometryColumn = "geom";

// The triggers of the spatial index extension that keep rtree_<t>_<c> in step with edits
// made later by other programs; the ST_ functions are those every GeoPackage reader that
// writes provides. The rows and the index are written past SQLite, so these fire only on
// later edits.
std::string rtreeTriggers(const std::string& t, const std::string& c) {
    const std::string r = "rtree_" + t + "_" + c;
    const std::string T = quotedName(t), C = quotedName(c), R = quotedName(r);
    const std::string values = " VALUES (NEW.\"fid\",ST_MinX(NEW." + C + "), ST_MaxX(NEW." + C + "),ST_MinY(NEW." + C +
                               "), ST_MaxY(NEW." + C + "))";
    const std::string present = "NOT NULL AND NOT ST_IsEmpty(NEW." + C + ")";
    const std::string absent = "ISNULL OR ST_IsEmpty(NEW." + C + ")";
    const auto name = [&](const char* what) { return quotedName(r + "_" + what); };
    return "CREATE TRIGGER " + name("insert") + " AFTER INSERT ON " + T + " WHEN (new." + C + " " + present +
           ") BEGIN INSERT OR REPLACE INTO " + R + values + "; END;\n" +
           "CREATE TRIGGER " + name("update1") + " AFTER UPDATE OF " + C + " ON " + T +
           " WHEN OLD.\"fid\" = NEW.\"fid\" AND (NEW." + C + " " + present + ") BEGIN INSERT OR REPLACE INTO " + R +
           values + "; END;\n" +
           "CREATE TRIGGER " + name("update2") + " AFTER UPDATE OF " + C + " ON " + T +
           " WHEN OLD.\"fid\" = NEW.\"fid\" AND (NEW." + C + " " + absent + ") BEGIN DELETE FROM " + R +
           " WHERE id = OLD.\"fid\"; END;\n" +
           "CREATE TRIGGER " + name("update3") + " AFTER UPDATE ON " + T + " WHEN OLD.\"fid\" != NEW.\"fid\" AND (NEW." +
           C + " " + present + ") BEGIN DELETE FROM " + R + " WHERE id = OLD.\"fid\"; INSERT OR REPLACE INTO " + R +
           values + "; END;\n" +
           "CREATE TRIGGER " + name("update4") + " AFTER UPDATE ON " + T + " WHEN OLD.\"fid\" != NEW.\"fid\" AND (NEW." +
           C + " " + absent + ") BEGIN DELETE FROM " + R + " WHERE id IN (OLD.\"fid\", NEW.\"fid\"); END;\n" +
           "CREATE TRIGGER " + name("delete") + " AFTER DELETE ON " + T + " WHEN old." + C +
           " NOT NULL BEGIN DELETE FROM " + R + " WHERE id = OLD.\"fid\"; END;\n";
}

bool exec(sqlite3* db, const std::string& sql, std::string& err) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    err = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

const char* sqlType(FieldType t) {
    switch (t) {
        case FieldType::Integer: return "INTEGER";
        case FieldType::Real: return "REAL";
        case FieldType::String: return "TEXT";
    }
    return "TEXT";
}

const char* geometryTypeName(LayerKind k, bool circularArcs) {
    switch (k) {
        case LayerKind::Lines: return "LINESTRING";
        case LayerKind::Curves: return circularArcs ? "CIRCULARSTRING" : "LINESTRING";
        default: return "POINT";
    }
}

// The box of the arc from a through m to b: its three points and the extreme points of
// the circle (east, north, west, south) that the arc passes.
Extents arcEnvelope(Pt a, Pt m, Pt b) {
    Extents box;
    widen(box, a), widen(box, m), widen(box, b);
    const double d = 2 * (a.x * (m.y - b.y) + m.x * (b.y - a.y) + b.x * (a.y - m.y));
    if (d == 0) return box;   // the three points in a line: no circle
    const double a2 = a.x * a.x + a.y * a.y, m2 = m.x * m.x + m.y * m.y, b2 = b.x * b.x + b.y * b.y;
    const Pt c{(a2 * (m.y - b.y) + m2 * (b.y - a.y) + b2 * (a.y - m.y)) / d,
               (a2 * (b.x - m.x) + m2 * (a.x - b.x) + b2 * (m.x - a.x)) / d};
    const double r = std::hypot(a.x - c.x, a.y - c.y);
    if (!std::isfinite(r)) return box;
    // Turning left from a to m to b goes counter-clockwise round the centre.
    const bool ccw = (m.x - a.x) * (b.y - m.y) - (m.y - a.y) * (b.x - m.x) > 0;
    const double from = std::atan2((ccw ? a : b).y - c.y, (ccw ? a : b).x - c.x);
    const double to = std::atan2((ccw ? b : a).y - c.y, (ccw ? b : a).x - c.x);
    const double tau = 2 * std::numbers::pi;
    const auto ccwFrom = [&](double angle) { return std::fmod(std::fmod(angle - from, tau) + tau, tau); };
    const double sweep = ccwFrom(to);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const double angle = quarter * std::numbers::pi / 2;
        if (ccwFrom(angle) < sweep) widen(box, Pt{c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
    }
    return box;
}

// Little-endian numbers, as the header's flags state them.
template <typename T>
void putLittleEndian(std::string& out, T v) {
    auto bits = std::bit_cast<std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>>(v);
    char bytes[sizeof bits];
    for (std::size_t i = 0; i < sizeof bits; ++i, bits >>= 8) bytes[i] = char(bits & 0xFF);
    out.append(bytes, sizeof bits);
}

// A geometry in GeoPackage binary: "GP", version 0, flags (little-endian; an envelope
// [minx, maxx, miny, maxy] for lines and curves, none for a point), the srs_id, then the
// geometry as little-endian WKB: Point (1), LineString (2) or CircularString (8).
void encodeGeometry(std::span<const Pt> pts, bool circular, int srsId, const Extents& box, std::string& out) {
    out.clear();
    const bool point = pts.size() == 1;
    out += "GP";
    out += char(0);
    out += char(point ? 0x01 : 0x03);
    putLittleEndian(out, std::uint32_t(srsId));
    if (!point) {
        for (const double d : {box.minx, box.maxx, box.miny, box.maxy}) putLittleEndian(out, d);
    }
    out += char(1);
    putLittleEndian(out, std::uint32_t(point ? 1 : circular ? 8 : 2));
    if (!point) putLittleEndian(out, std::uint32_t(pts.size()));
    for (const Pt& p : pts) putLittleEndian(out, p.x), putLittleEndian(out, p.y);
}

void putValue(RecordWriter& out, const Value& v) {
    if (const auto* i = std::get_if<long long>(&v)) out.integer(*i);
    else if (const auto* d = std::get_if<double>(&v)) out.real(*d);
    else if (const auto* t = std::get_if<std::string_view>(&v)) out.text(*t);
    else out.null();
}

struct Output {
    sqlite3* db;
    const FeatureList& features;
    int srsId;
    bool circularArcs;
};

// The coordinate system's row; the standard rows are there already.
bool addSpatialRefSys(const Output& o, const Crs* crs, std::string& err) {
    const Statement s = prepare(o.db, "INSERT INTO gpkg_spatial_ref_sys VALUES (?,?,?,?,?,?)");
    const auto add = [&](const std::string& name, int id, const char* organization, const std::string& wkt,
                         const char* description) {
        sqlite3_bind_text(s.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s.get(), 2, id);
        sqlite3_bind_text(s.get(), 3, organization, -1, SQLITE_STATIC);
        sqlite3_bind_int(s.get(), 4, id);
        sqlite3_bind_text(s.get(), 5, wkt.c_str(), -1, SQLITE_TRANSIENT);
        if (description) sqlite3_bind_text(s.get(), 6, description, -1, SQLITE_STATIC);
        else sqlite3_bind_null(s.get(), 6);
        return stepAndReset(s.get());
    };
    bool ok = s && add("WGS 84 geodetic", 4326, "EPSG", kWgs84Wkt1,
                       "longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid");
    if (ok && crs && o.srsId != 4326) ok = add(crs->name, o.srsId, o.srsId == kOwnSrsId ? "NONE" : "EPSG", crs->wkt1(), nullptr);
    if (!ok) err = sqlite3_errmsg(o.db);
    return ok;
}

bool createFeatureTable(const Output& o, LayerKind k, std::string& err) {
    const std::string t = layerName(k);
    std::string sql = "CREATE TABLE " + quotedName(t) + " ( \"fid\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, " +
                      quotedName(kGeometryColumn) + " " + geometryTypeName(k, o.circularArcs);
    for (const Field& f : fieldsOf(k)) sql += std::string(", ") + quotedName(f.name) + " " + sqlType(f.type);
    return exec(o.db, sql + ");", err);
}

// The layer's rows in gpkg_contents (with its extent, none when empty),
// gpkg_geometry_columns and gpkg_extensions.
bool registerLayer(const Output& o, LayerKind k, const Extents& extent, std::string& err) {
    const std::string t = layerName(k);
    const Statement contents = prepare(o.db,
        "INSERT INTO gpkg_contents (table_name, data_type, identifier, description, min_x, min_y, max_x, max_y, srs_id)"
        " VALUES (?, 'features', ?, '', ?, ?, ?, ?, ?)");
    const Statement columns = prepare(o.db, "INSERT INTO gpkg_geometry_columns VALUES (?, ?, ?, ?, 0, 0)");
    const Statement extension = prepare(o.db, "INSERT INTO gpkg_extensions VALUES (?, ?, ?, ?, ?)");
    if (!contents || !columns || !extension) {
        err = sqlite3_errmsg(o.db);
        return false;
    }
    sqlite3_bind_text(contents.get(), 1, t.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(contents.get(), 2, t.c_str(), -1, SQLITE_TRANSIENT);
    const double corners[] = {extent.minx, extent.miny, extent.maxx, extent.maxy};
    for (int i = 0; i < 4; ++i) {
        if (extent.empty()) sqlite3_bind_null(contents.get(), 3 + i);
        else sqlite3_bind_double(contents.get(), 3 + i, corners[i]);
    }
    sqlite3_bind_int(contents.get(), 7, o.srsId);
    sqlite3_bind_text(columns.get(), 1, t.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(columns.get(), 2, kGeometryColumn, -1, SQLITE_STATIC);
    sqlite3_bind_text(columns.get(), 3, geometryTypeName(k, o.circularArcs), -1, SQLITE_STATIC);
    sqlite3_bind_int(columns.get(), 4, o.srsId);
    bool ok = stepAndReset(contents.get()) && stepAndReset(columns.get());
    const auto extend = [&](const char* name, const char* definition, const char* scope) {
        sqlite3_bind_text(extension.get(), 1, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(extension.get(), 2, kGeometryColumn, -1, SQLITE_STATIC);
        sqlite3_bind_text(extension.get(), 3, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(extension.get(), 4, definition, -1, SQLITE_STATIC);
        sqlite3_bind_text(extension.get(), 5, scope, -1, SQLITE_STATIC);
        return stepAndReset(extension.get());
    };
    if (ok && std::string(geometryTypeName(k, o.circularArcs)) == "CIRCULARSTRING")
        ok = extend("gpkg_geom_CIRCULARSTRING", "http://www.geopackage.org/spec120/#extension_geometry_types",
                    "read-write");
    ok = ok && extend("gpkg_rtree_index", "http://www.geopackage.org/spec120/#extension_rtree", "write-only");
    if (!ok) err = sqlite3_errmsg(o.db);
    return ok;
}

// What is written of a layer: its features in the order given (fid 1 up); the box of
// each for its spatial index and the box of all, found and packed on another thread while
// the tables are written.
struct Layer {
    LayerKind kind;
    std::vector<const Feature*> features;
    std::vector<FloatBox> boxes;
    Extents extent;
    std::string rtree;
    std::future<PackedRtree> packing;
    PackedRtree tree;
};

// The boxes of the layer's features and of all of them, and its spatial index packed from
// them into nodes of `nodeSize` bytes.
PackedRtree boxAndPack(const FeatureList& features, Layer& layer, std::size_t nodeSize) {
    reserveMapped(layer.boxes, layer.features.size(), layer.features.size());
    for (const Feature* f : layer.features) {
        const Extents box = envelopeOf(features, *f);
        widen(layer.extent, box);
        layer.boxes.push_back(roundedOutward(box));
    }
    return packRtree(layer.boxes, nodeSize);
}

// The layer's schema: its table, the spatial index's virtual table, the table's last fid
// (its rows are written straight into the file, past SQLite's counting) and the triggers
// that keep the index in step with edits made later. Its boxes are then found and packed.
bool createLayer(const Output& o, Layer& layer, std::string& err) {
    const std::string t = layerName(layer.kind);
    layer.rtree = "rtree_" + t + "_" + kGeometryColumn;
    if (!createFeatureTable(o, layer.kind, err) ||
        !exec(o.db, "CREATE VIRTUAL TABLE " + quotedName(layer.rtree) + " USING rtree(id, minx, maxx, miny, maxy)", err))
        return false;
    const std::size_t nodeSize = rtreeNodeSize(o.db, layer.rtree);
    if (nodeSize == 0) {
        err = "the spatial index " + layer.rtree + " has no root node";
        return false;
    }
    layer.packing = std::async(std::launch::async, [&o, &layer, nodeSize] { return boxAndPack(o.features, layer, nodeSize); });
    if (!layer.features.empty() &&
        !exec(o.db, "INSERT INTO sqlite_sequence (name, seq) VALUES ('" + t + "', " +
                        std::to_string(layer.features.size()) + ")", err))
        return false;
    return exec(o.db, rtreeTriggers(t, kGeometryColumn), err);
}

// The rows of a layer's table: the fid (the rowid), the geometry, then the fields.
BulkTable featureRows(const Output& o, const Layer& layer) {
    const std::size_t fields = fieldsOf(layer.kind).size();
    return {layerName(layer.kind), layer.features.size(),
            [&o, &layer, fields, blob = std::string()](std::size_t i, RecordWriter& out) mutable {
                const Feature& f = *layer.features[i];
                out.null();
                encodeGeometry(o.features.pts(f), f.circular, o.srsId, envelopeOf(o.features, f), blob);
                out.blob(blob.data(), blob.size());
                for (std::size_t c = 0; c < fields; ++c) putValue(out, o.features.value(f, c));
                return std::int64_t(i) + 1;
            }};
}

// The page size: large pages for a large output, which SQLite and GDAL then read in fewer
// and longer steps (a sixth faster); the usual 4 KiB for a small one, which would
// otherwise take 64 KiB for each of its twenty-odd tables.
int pageSizeFor(const FeatureList& features) { return features.size() > 10000 ? 65536 : 4096; }

// The settings of a connection to the file: it is new and written in a folder of its own,
// renamed into place only when it has been read back whole, so no journal is needed to
// undo a failure, nor a sync.
constexpr const char* kWriting = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY;";

// The schema and the small tables through SQLite; the layers' tables written straight
// into the file while their boxes are found and packed; then the layers registered with
// their extents, and their spatial indexes written in the same way.
bool writeAll(sqlite3* db, const std::string& path, const Crs* crs, bool circularArcs, const FeatureList& features,
              std::string& err) {
    const int srsId = !crs ? kUndefinedCartesian : crs->epsg() > 0 ? crs->epsg() : kOwnSrsId;
    const Output o{db, features, srsId, circularArcs};
    // The page size first, before the file has any; then the settings, so that not even
    // the header's numbers wait for the disk.
    if (!exec(db,
              "PRAGMA page_size = " + std::to_string(pageSizeFor(features)) + "; " + kWriting +
                  " BEGIN; PRAGMA application_id = " + std::to_string(kApplicationId) +
                  "; PRAGMA user_version = " + std::to_string(kUserVersion) + ";",
              err) ||
        !exec(db, kMetadataTables, err) || !addSpatialRefSys(o, crs, err)) {
        sqlite3_close_v2(db);
        return false;
    }
    auto grouped = featuresByLayer(features);
    std::vector<Layer> layers(std::size(kLayerKinds));
    bool ok = true;
    for (std::size_t i = 0; i < layers.size() && ok; ++i) {
        layers[i].kind = kLayerKinds[i];
        layers[i].features = std::move(grouped[i]);
        ok = createLayer(o, layers[i], err);
    }
    ok = ok && exec(db, "COMMIT;", err);
    std::vector<BulkTable> rows;
    for (const Layer& layer : layers)
        if (!layer.features.empty()) rows.push_back(featureRows(o, layer));
    if (!ok) sqlite3_close_v2(db);
    else ok = closeAndBulkLoad(db, path, rows, err);

    std::vector<BulkTable> indexes;
    for (Layer& layer : layers) {
        if (!layer.packing.valid()) continue;
        layer.tree = layer.packing.get();
        for (BulkTable& t : rtreeTables(layer.rtree, layer.tree)) indexes.push_back(std::move(t));
    }
    if (!ok) return false;
    sqlite3* again = nullptr;
    if (sqlite3_open_v2(path.c_str(), &again, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        err = again ? sqlite3_errmsg(again) : "out of memory";
        sqlite3_close_v2(again);
        return false;
    }
    const Output registering{again, features, srsId, circularArcs};
    ok = exec(again, std::string(kWriting) + " BEGIN;", err);
    for (const Layer& layer : layers) ok = ok && registerLayer(registering, layer.kind, layer.extent, err);
    ok = ok && exec(again, "COMMIT;", err);
    if (!ok) {
        sqlite3_close_v2(again);
        return false;
    }
    return closeAndBulkLoad(again, path, indexes, err);
}

}  // namespace

Extents envelopeOf(const FeatureList& list, const Feature& f) {
    const std::span<const Pt> pts = list.pts(f);
    if (f.circular && pts.size() == 3) return arcEnvelope(pts[0], pts[1], pts[2]);
    Extents box;
    for (const Pt& p : pts) widen(box, p);
    return box;
}

bool writeGeoPackage(const std::string& path, const Crs* crs, bool circularArcs, const FeatureList& features,
                     std::string& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        err = "cannot write " + path + ": it exists already";
        return false;
    }
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK;
    if (!ok) {
        err = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
    } else {
        ok = writeAll(db, path, crs, circularArcs, features, err);   // closes db
    }
    if (!ok) {
        fs::remove(path, ec);
        err = "cannot write " + path + ": " + err;
    }
    return ok;
}

}  // namespace dl::gis
