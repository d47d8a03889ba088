#include "gis/write.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "core/parallel.h"
#include "gis/arrow_rows.h"
#include "gis/database.h"
#include "gis/geopackage.h"
#include "gis/layers.h"

namespace dl::gis {

QuietGdal::QuietGdal(const char* onlyDriver) {
    static std::once_flag all, geoPackage;
    if (onlyDriver && std::string_view(onlyDriver) == "GPKG") std::call_once(geoPackage, RegisterOGRGeoPackage);
    else std::call_once(all, GDALAllRegister);
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
}

QuietGdal::~QuietGdal() { CPLPopErrorHandler(); }

std::string QuietGdal::lastError() {
    const char* m = CPLGetLastErrorMsg();
    return m && *m ? m : "GDAL gave no reason";
}

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

OGRFieldType ogrType(FieldType t) {
    switch (t) {
        case FieldType::Integer: return OFTInteger64;
        case FieldType::Real: return OFTReal;
        case FieldType::String: return OFTString;
    }
    return OFTString;
}

// The fields of the one layer of a one-layer output: "kind", then every layer's fields
// once each.
std::vector<Field> unionOfFields() {
    std::vector<Field> all = {{"kind", FieldType::String}};
    for (LayerKind k : kLayerKinds)
        for (const Field& f : fieldsOf(k)) {
            bool seen = false;
            for (const Field& a : all) seen = seen || std::string(a.name) == f.name;
            if (!seen) all.push_back(f);
        }
    return all;
}

OGRwkbGeometryType geometryTypeOf(LayerKind k, const GisFormat& f) {
    if (f.oneLayer) return wkbUnknown;
    switch (k) {
        case LayerKind::Lines: return wkbLineString;
        case LayerKind::Curves: return f.circularArcs ? wkbCircularString : wkbLineString;
        default: return wkbPoint;
    }
}

std::unique_ptr<OGRGeometry> geometryOf(std::span<const Pt> pts, bool circular) {
    if (pts.size() == 1) return std::make_unique<OGRPoint>(pts[0].x, pts[0].y);
    std::unique_ptr<OGRSimpleCurve> c;
    if (circular) c = std::make_unique<OGRCircularString>();
    else c = std::make_unique<OGRLineString>();
    c->setNumPoints(int(pts.size()), FALSE);
    for (int i = 0; i < int(pts.size()); ++i) c->setPoint(i, pts[i].x, pts[i].y);
    return c;
}

void setValue(OGRFeature& out, int index, const Value& v) {
    if (index < 0) return;
    if (std::holds_alternative<long long>(v)) out.SetField(index, GIntBig(std::get<long long>(v)));
    else if (std::holds_alternative<double>(v)) out.SetField(index, std::get<double>(v));
    else if (const auto* t = std::get_if<std::string_view>(&v)) out.SetField(index, std::string(*t).c_str());
    else out.SetFieldNull(index);
}

// Where a field of ours is in a layer: some drivers put fields of their own first (KML's
// Name and Description), and Shapefiles cut names to ten characters.
int fieldIndex(const OGRFeatureDefn& d, const std::string& name) {
    const int i = d.GetFieldIndex(name.c_str());
    return i >= 0 ? i : d.GetFieldIndex(name.substr(0, 10).c_str());
}

// The vertices of a geometry read back: a point's, a line string's or a circular
// string's, as GDAL holds them or in well-known binary; none for any other geometry.
struct Vertices {
    const OGRPoint* point = nullptr;
    const OGRSimpleCurve* curve = nullptr;
    const unsigned char* xy = nullptr;   // well-known binary: x and y as 64-bit floats in turn
    bool bigEndian = false;
    std::size_t count = 0;               // of the well-known binary's vertices

    std::size_t size() const { return point ? 1 : curve ? std::size_t(curve->getNumPoints()) : count; }
    Pt operator[](std::size_t i) const {
        if (point) return {point->getX(), point->getY()};
        if (curve) return {curve->getX(int(i)), curve->getY(int(i))};
        return {number(xy + 16 * i), number(xy + 16 * i + 8)};
    }
    double number(const unsigned char* at) const {
        unsigned char b[8];
        for (int k = 0; k < 8; ++k) b[k] = at[bigEndian == (std::endian::native == std::endian::little) ? 7 - k : k];
        return std::bit_cast<double>(b);
    }
};

Vertices verticesOf(const OGRGeometry* g) {
    if (!g) return {};
    const auto type = wkbFlatten(g->getGeometryType());
    if (type == wkbPoint) return {g->toPoint(), nullptr};
    if (type == wkbLineString || type == wkbCircularString) return {nullptr, g->toSimpleCurve()};
    return {};
}

// The vertices of a geometry in well-known binary, read as its standard lays it out: the
// byte order (1 little-endian, 0 big), the type as a 32-bit number (a point 1, a line
// string 2, a circular string 8), for a line the number of vertices, then x and y of each.
// None for another type, a third dimension, or bytes that fall short.
Vertices wkbVertices(std::span<const unsigned char> wkb) {
    if (wkb.size() < 5 || wkb[0] > 1) return {};
    Vertices v;
    v.bigEndian = wkb[0] == 0;
    const auto uint32At = [&](std::size_t at) {
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k) n |= std::uint32_t(wkb[at + std::size_t(k)]) << (v.bigEndian ? 8 * (3 - k) : 8 * k);
        return n;
    };
    const std::uint32_t type = uint32At(1);
    std::size_t at = 5;
    if (type == 1) {
        v.count = 1;
    } else if (type == 2 || type == 8) {
        if (wkb.size() < 9) return {};
        v.count = uint32At(5), at = 9;
    } else {
        return {};
    }
    if ((wkb.size() - at) / 16 < v.count || wkb.size() - at != 16 * v.count) return {};
    v.xy = wkb.data() + at;
    return v;
}

}  // namespace

std::string layerNameFor(LayerKind k, const GisFormat& f) { return f.oneLayer ? "draftlens" : layerName(k); }

namespace {

// The features of each of the output's layers by its name, in the order they are written
// and read back: one layer a kind, or every kind one after another in the one layer of
// GeoJSON and KML. Empty layers are written too.
std::map<std::string, std::vector<const Feature*>> outputLayers(const FeatureList& features, const GisFormat& f) {
    auto grouped = featuresByLayer(features);
    std::map<std::string, std::vector<const Feature*>> layers;
    for (std::size_t i = 0; i < grouped.size(); ++i) {
        std::vector<const Feature*>& layer = layers[layerNameFor(kLayerKinds[i], f)];
        if (layer.empty()) layer = std::move(grouped[i]);
        else layer.insert(layer.end(), grouped[i].begin(), grouped[i].end());
    }
    return layers;
}

}  // namespace

std::optional<GisFormat> gisFormatOf(const std::string& out, std::string& err) {
    if (isDatabaseOutput(out)) return GisFormat{"PostgreSQL", "PostgreSQL", "PostGIS", true, false, false, false, true};
    if (endsWith(out, ".gpkg")) return GisFormat{"GPKG", "GPKG", "GeoPackage", true, false, false, false, false, true};
    if (endsWith(out, ".geojson") || endsWith(out, ".json")) return GisFormat{"GeoJSON", "GeoJSON", "GeoJSON", false, true, true, false};
    if (endsWith(out, ".kml")) return GisFormat{"KML", "LIBKML", "KML", false, false, true, false};
    if (endsWith(out, "/")) return GisFormat{"ESRI Shapefile", "ESRI Shapefile", "Shapefile", false, false, false, true};
    err = endsWith(out, ".shp")
              ? "a Shapefile holds one layer: give a folder, -o DIR/, for lines.shp, curves.shp, texts.shp, symbols.shp and points.shp"
              : "-o " + out + ": --gis writes OUT.gpkg, OUT.geojson, OUT.kml or a folder of Shapefiles (DIR/)";
    return std::nullopt;
}

OGRLayer* createLayer(GDALDataset& ds, LayerKind k, const GisFormat& f, const OGRSpatialReference* srs,
                      std::string& err) {
    CPLStringList options;
    if (std::string(f.driver) == "GeoJSON") {
        options.SetNameValue("RFC7946", "YES");
        // 10^-9 degrees is a tenth of a millimetre, well inside what is checked.
        options.SetNameValue("COORDINATE_PRECISION", "9");
    }
    if (f.database) options.SetNameValue("GEOMETRY_NAME", "geom");
    OGRLayer* layer = ds.CreateLayer(layerNameFor(k, f).c_str(), const_cast<OGRSpatialReference*>(srs),
                                     geometryTypeOf(k, f), options.List());
    if (!layer) {
        err = QuietGdal::lastError();
        return nullptr;
    }
    for (const Field& field : f.oneLayer ? unionOfFields() : fieldsOf(k)) {
        OGRFieldDefn def(field.name, ogrType(field.type));
        if (layer->CreateField(&def) != OGRERR_NONE) {
            err = QuietGdal::lastError();
            return nullptr;
        }
    }
    return layer;
}

bool insertFeature(OGRLayer& layer, const FeatureList& list, const Feature& feature, const GisFormat& f,
                   std::string& err) {
    OGRFeature out(layer.GetLayerDefn());
    const std::vector<Field>& fields = fieldsOf(feature.kind);
    for (std::size_t i = 0; i < fields.size(); ++i)
        setValue(out, fieldIndex(*out.GetDefnRef(), fields[i].name), list.value(feature, i));
    if (f.oneLayer) out.SetField(out.GetFieldIndex("kind"), layerName(feature.kind));
    out.SetGeometryDirectly(geometryOf(list.pts(feature), feature.circular).release());
    if (layer.CreateFeature(&out) != OGRERR_NONE) {
        err = QuietGdal::lastError();
        return false;
    }
    return true;
}

bool writeFeatures(const std::string& path, const GisFormat& f, const Crs* crs, const FeatureList& features,
                   std::string& err) {
    if (f.direct) return writeGeoPackage(path, crs, f.circularArcs, features, err);
    QuietGdal quiet;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(f.driver);
    if (!driver) {
        err = std::string("this GDAL has no ") + f.what + " driver";
        return false;
    }
    DatasetPtr ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) {
        err = "cannot write " + path + ": " + QuietGdal::lastError();
        return false;
    }
    const auto srs = gisOrderSrs(crs);
    const auto layers = outputLayers(features, f);
    const bool transaction = ds->StartTransaction() == OGRERR_NONE;
    // A layer is made and filled before the next is made: some drivers (KML) write one
    // layer's features together.
    for (LayerKind k : kLayerKinds) {
        if (f.oneLayer && k != LayerKind::Lines) break;
        OGRLayer* layer = createLayer(*ds, k, f, srs.get(), err);
        if (!layer) {
            err = "cannot write " + path + ": " + err;
            return false;
        }
        for (const Feature* feature : layers.at(layerNameFor(k, f))) {
            if (!insertFeature(*layer, features, *feature, f, err)) {
                err = "cannot write " + path + ": " + err;
                return false;
            }
        }
    }
    if (transaction && ds->CommitTransaction() != OGRERR_NONE) {
        err = "cannot write " + path + ": " + QuietGdal::lastError();
        return false;
    }
    ds->FlushCache();
    if (CPLGetLastErrorType() >= CE_Failure) {
        err = "cannot write " + path + ": " + QuietGdal::lastError();
        return false;
    }
    ds.reset();   // closing writes what the driver still holds
    if (CPLGetLastErrorType() >= CE_Failure) {
        err = "cannot write " + path + ": " + QuietGdal::lastError();
        return false;
    }
    return true;
}

std::unique_ptr<OGRSpatialReference> gisOrderSrs(const Crs* crs) {
    std::unique_ptr<OGRSpatialReference> srs(crs ? crs->srs->Clone() : nullptr);
    if (srs) srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

namespace {

// Compares a feature read back (its drawing field, none when it has none, and its
// vertices) with the one meant, numbered `number` in messages; what does not match is
// added to `issues`.
void compareFeature(const std::string& name, std::size_t number, std::optional<std::string_view> drawing,
                    const Vertices& got, const FeatureList& list, const Feature& want,
                    const std::function<double(Pt meant, Pt got)>& feetBetween, double toleranceFeet,
                    std::vector<std::string>& issues) {
    const std::span<const Pt> wantPts = list.pts(want);
    if (drawing != std::get<std::string_view>(list.value(want, 0)))
        issues.push_back(name + " feature " + std::to_string(number) + ": its drawing field does not read back");
    if (got.size() != wantPts.size() || got.size() == 0) {
        issues.push_back(name + " feature " + std::to_string(number) + ": " + std::to_string(got.size()) +
                         " vertices read back, " + std::to_string(wantPts.size()) + " written");
        return;
    }
    for (std::size_t v = 0; v < got.size(); ++v) {
        const double off = feetBetween(wantPts[v], got[v]);
        if (!(off <= toleranceFeet)) {
            char buf[160];
            std::snprintf(buf, sizeof buf, " feature %zu vertex %zu lies %.4f ft from where it was written", number,
                          v + 1, off);
            issues.push_back(name + buf);
            return;
        }
    }
}

// Compares the features of `layer` in its order with those meant, numbered from
// `firstNumber` + 1 in messages; what does not match is added to `issues`. The number of
// features read.
std::size_t compareFeatures(OGRLayer& layer, const std::string& name, const FeatureList& list,
                            std::span<const Feature* const> meant,
                            std::size_t firstNumber, const std::function<double(Pt meant, Pt got)>& feetBetween,
                            double toleranceFeet, std::vector<std::string>& issues) {
    layer.ResetReading();
    const int drawing = fieldIndex(*layer.GetLayerDefn(), "drawing");
    std::size_t i = 0;
    for (auto& got : layer) {
        if (i < meant.size()) {
            const std::optional<std::string_view> text =
                drawing >= 0 ? std::optional<std::string_view>(got->GetFieldAsString(drawing)) : std::nullopt;
            compareFeature(name, firstNumber + i + 1, text, verticesOf(got->GetGeometryRef()), list, *meant[i],
                           feetBetween, toleranceFeet, issues);
        }
        ++i;
        if (issues.size() > 20) break;
    }
    return i;
}

// The same through the layer's Arrow stream, the geometry in well-known binary. None with
// `err` set when GDAL cannot stream the layer.
std::optional<std::size_t> compareStreamed(OGRLayer& layer, const std::string& name, const FeatureList& list,
                                           std::span<const Feature* const> meant, std::size_t firstNumber,
                                           const std::function<double(Pt meant, Pt got)>& feetBetween,
                                           double toleranceFeet, std::vector<std::string>& issues, std::string& err) {
    std::size_t i = 0;
    const bool streamed = forEachArrowRow(layer, "drawing", [&](const ArrowRow& row) {
        if (i < meant.size())
            compareFeature(name, firstNumber + i + 1, row.text, wkbVertices(row.wkb), list, *meant[i], feetBetween,
                           toleranceFeet, issues);
        ++i;
        return issues.size() <= 20;
    }, err);
    if (!streamed) return std::nullopt;
    return i;
}

// Has GDAL read only the fields the check compares: the drawing (and its geometry).
// Building every other field of every feature would double what reading back costs.
void readOnlyWhatIsChecked(OGRLayer& layer) {
    std::vector<std::string> names;
    const OGRFeatureDefn* defn = layer.GetLayerDefn();
    for (int i = 0; i < defn->GetFieldCount(); ++i)
        if (std::string(defn->GetFieldDefn(i)->GetNameRef()) != "drawing") names.push_back(defn->GetFieldDefn(i)->GetNameRef());
    std::vector<const char*> ignored;
    for (const std::string& n : names) ignored.push_back(n.c_str());
    ignored.push_back(nullptr);
    layer.SetIgnoredFields(ignored.data());
}

std::string countIssue(const std::string& name, std::size_t read, std::size_t written) {
    return "layer " + name + ": " + std::to_string(read) + " features read back, " + std::to_string(written) + " written";
}

// A piece of a layer to read back: the features meant from `first` on, `count` of them,
// the last piece of its layer taking whatever follows.
struct Piece {
    std::string layer;
    std::size_t first = 0, count = 0;
    bool last = true;
    std::vector<std::string> issues;
    std::size_t read = 0;
    bool missing = false;
};

// The layers of a GeoPackage of ours cut into pieces by fid (numbered 1 up in the order
// written), about as many as there are cores, each read through a dataset of its own on a
// thread of its own: GDAL's datasets are not shared between threads.
std::vector<std::string> verifyInPieces(const std::string& path, const GisFormat& f, const FeatureList& features,
                                        const std::map<std::string, std::vector<const Feature*>>& meant,
                                        const std::function<double(Pt meant, Pt got)>& feetBetween,
                                        double toleranceFeet) {
    const std::size_t threads = coreCount();
    std::size_t total = 0;
    for (const auto& [name, list] : meant) total += list.size();
    const std::size_t pieceSize = std::max<std::size_t>(1, (total + threads - 1) / threads);
    std::vector<Piece> pieces;
    for (const auto& [name, list] : meant) {
        std::size_t first = 0;
        do {
            const std::size_t count = std::min(pieceSize, list.size() - first);
            Piece piece;
            piece.layer = name, piece.first = first, piece.count = count, piece.last = first + count >= list.size();
            pieces.push_back(std::move(piece));
            first += count;
        } while (first < list.size());
    }
    const char* drivers[] = {f.reader, nullptr};
    const auto open = [&] {
        return DatasetPtr(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    };
    QuietGdal quiet(f.reader);
    DatasetPtr own = open();
    if (!own) return {"GDAL cannot read " + path + " back: " + QuietGdal::lastError()};
    std::atomic<std::size_t> next{0};
    const auto readPieces = [&](GDALDataset* ds) {
        for (std::size_t p; (p = next++) < pieces.size();) {
            Piece& piece = pieces[p];
            OGRLayer* layer = ds ? ds->GetLayerByName(piece.layer.c_str()) : nullptr;
            if (!layer) {
                piece.missing = true;
                continue;
            }
            readOnlyWhatIsChecked(*layer);
            std::string where;
            if (piece.first > 0) where = "fid > " + std::to_string(piece.first);
            if (!piece.last)
                where += (where.empty() ? "" : " AND ") + std::string("fid <= ") + std::to_string(piece.first + piece.count);
            if (layer->SetAttributeFilter(where.empty() ? nullptr : where.c_str()) != OGRERR_NONE) {
                piece.issues.push_back("layer " + piece.layer + " cannot be read back: " + QuietGdal::lastError());
                continue;
            }
            const std::span<const Feature* const> slice =
                std::span(meant.at(piece.layer)).subspan(piece.first, piece.count);
            std::string err;
            const auto read = compareStreamed(*layer, piece.layer, features, slice, piece.first, feetBetween,
                                              toleranceFeet, piece.issues, err);
            if (!read) piece.issues.push_back("layer " + piece.layer + " cannot be read back: " + err);
            piece.read = read.value_or(0);
        }
    };
    const std::thread::id caller = std::this_thread::get_id();
    onWorkers(workersFor(pieces.size(), unsigned(threads)), [&] {
        if (std::this_thread::get_id() == caller) return readPieces(own.get());
        QuietGdal quietHere(f.reader);   // GDAL's error handlers are each thread's own
        const DatasetPtr ds = open();
        readPieces(ds.get());
    });

    std::vector<std::string> issues;
    std::size_t read = 0;
    bool missing = false;
    for (const Piece& piece : pieces) {
        issues.insert(issues.end(), piece.issues.begin(), piece.issues.end());
        read += piece.read;
        missing = missing || piece.missing;
        if (!piece.last) continue;
        if (missing) issues.push_back("layer " + piece.layer + " is missing");
        else if (read != meant.at(piece.layer).size()) issues.push_back(countIssue(piece.layer, read, meant.at(piece.layer).size()));
        read = 0, missing = false;
    }
    if (issues.size() > 21) issues.resize(21);
    return issues;
}

}  // namespace

void verifyLayer(OGRLayer& layer, const std::string& name, const FeatureList& list,
                 const std::vector<const Feature*>& meant, const std::function<double(Pt meant, Pt got)>& feetBetween,
                 double toleranceFeet, std::vector<std::string>& issues) {
    const std::size_t read = compareFeatures(layer, name, list, meant, 0, feetBetween, toleranceFeet, issues);
    if (issues.size() > 20) return;
    if (read != meant.size()) issues.push_back(countIssue(name, read, meant.size()));
}

std::vector<std::string> verifyFeatures(const std::string& path, const GisFormat& f,
                                        const FeatureList& features,
                                        const std::function<double(Pt meant, Pt got)>& feetBetween,
                                        double toleranceFeet) {
    const auto meant = outputLayers(features, f);
    if (f.direct) return verifyInPieces(path, f, features, meant, feetBetween, toleranceFeet);
    QuietGdal quiet;
    std::vector<std::string> issues;
    const char* drivers[] = {f.reader, nullptr};
    DatasetPtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    if (!ds) return {"GDAL cannot read " + path + " back: " + QuietGdal::lastError()};
    for (const auto& [name, list] : meant) {
        OGRLayer* layer = f.oneLayer && ds->GetLayerCount() == 1 ? ds->GetLayer(0) : ds->GetLayerByName(name.c_str());
        if (!layer) {
            issues.push_back("layer " + name + " is missing");
            continue;
        }
        readOnlyWhatIsChecked(*layer);
        verifyLayer(*layer, name, features, list, feetBetween, toleranceFeet, issues);
        if (issues.size() > 20) break;
    }
    return issues;
}

}  // namespace dl::gis
