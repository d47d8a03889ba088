#include "gis/database.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "gis/layers.h"

namespace dl::gis {
namespace {

const char* const kPostgres[] = {"PostgreSQL", nullptr};

// The connection in a message, its password hidden. A password runs to the next space, so
// the reason that follows is set off by a dash, not by a colon that would read as part of it.
std::string named(const std::string& connection) { return maskedPasswords(connection); }
std::string reason(std::string why) {
    while (!why.empty() && std::isspace(static_cast<unsigned char>(why.back()))) why.pop_back();
    return " \xE2\x80\x94 " + why;
}

DatasetPtr openDatabase(const std::string& connection, bool update, std::string& err) {
    const unsigned flags = GDAL_OF_VECTOR | (update ? GDAL_OF_UPDATE : GDAL_OF_READONLY);
    DatasetPtr ds(GDALDataset::Open(connection.c_str(), flags, kPostgres));
    if (!ds) err = "cannot open " + named(connection) + reason(QuietGdal::lastError());
    return ds;
}

// A text as an SQL string literal (standard conforming strings: a quote is doubled).
std::string literal(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string_view drawingOf(const FeatureList& list, const Feature& f) { return std::get<std::string_view>(list.value(f, 0)); }

// Runs a statement that returns no rows; false with `err` set when it fails.
bool execute(GDALDataset& ds, const std::string& sql, std::string& err) {
    CPLErrorReset();
    if (OGRLayer* rows = ds.ExecuteSQL(sql.c_str(), nullptr, nullptr)) ds.ReleaseResultSet(rows);
    if (CPLGetLastErrorType() >= CE_Failure) {
        err = QuietGdal::lastError();
        return false;
    }
    return true;
}

// An existing layer must take what is written: the fields of its kind, in the same system.
bool suits(OGRLayer& layer, LayerKind k, const OGRSpatialReference* srs, std::string& err) {
    for (const Field& field : fieldsOf(k))
        if (layer.GetLayerDefn()->GetFieldIndex(field.name) < 0) {
            err = std::string("the database's table ") + layer.GetName() + " has no field " + field.name +
                  ": it was not written by draftlens-convert";
            return false;
        }
    const OGRSpatialReference* has = layer.GetSpatialRef();
    if ((has == nullptr) != (srs == nullptr) || (has && !has->IsSame(srs))) {
        err = std::string("the database's table ") + layer.GetName() + " is in " +
              (has && has->GetName() ? has->GetName() : "no coordinate system") + ", not in " +
              (srs && srs->GetName() ? srs->GetName() : "no coordinate system") +
              ": write to another database or schema";
        return false;
    }
    return true;
}

// The layers, each found or made (with an index on its drawing field, by which a drawing's
// rows are replaced). Made ones are made at once, so that the deletes find their tables.
bool layersOf(GDALDataset& ds, const GisFormat& f, const OGRSpatialReference* srs, std::vector<OGRLayer*>& layers,
              std::string& err) {
    for (LayerKind k : kLayerKinds) {
        const std::string name = layerNameFor(k, f);
        OGRLayer* layer = ds.GetLayerByName(name.c_str());
        if (layer && !suits(*layer, k, srs, err)) return false;
        if (!layer) {
            if (!(layer = createLayer(ds, k, f, srs, err))) return false;
            if (layer->SyncToDisk() != OGRERR_NONE) return err = QuietGdal::lastError(), false;
            if (!execute(ds, "CREATE INDEX IF NOT EXISTS " + name + "_drawing ON " + name + " (drawing)", err))
                return false;
        }
        layers.push_back(layer);
    }
    return true;
}

// One drawing's rows replaced in every layer, in one transaction.
bool replaceDrawing(GDALDataset& ds, const GisFormat& f, const std::vector<OGRLayer*>& layers,
                    const std::string& drawing, const FeatureList& features, std::string& err) {
    if (ds.StartTransaction() != OGRERR_NONE) return err = QuietGdal::lastError(), false;
    bool ok = true;
    for (std::size_t i = 0; ok && i < layers.size(); ++i) {
        const LayerKind k = kLayerKinds[i];
        ok = execute(ds, std::string("DELETE FROM ") + layers[i]->GetName() + " WHERE drawing = " + literal(drawing), err);
        for (const Feature& feature : features)
            if (ok && feature.kind == k && drawingOf(features, feature) == drawing)
                ok = insertFeature(*layers[i], features, feature, f, err);
    }
    if (ok && ds.CommitTransaction() != OGRERR_NONE) ok = (err = QuietGdal::lastError(), false);
    if (!ok) ds.RollbackTransaction();
    return ok;
}

}  // namespace

bool isDatabaseOutput(const std::string& out) {
    return out.size() > 3 && (out[0] == 'P' || out[0] == 'p') && (out[1] == 'G' || out[1] == 'g') && out[2] == ':';
}

std::string maskedPasswords(const std::string& text) {
    std::string s = text;
    const auto lower = [&](std::size_t i) { return char(std::tolower(static_cast<unsigned char>(s[i]))); };
    const auto at = [&](std::size_t i, std::string_view word) {
        if (i + word.size() > s.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (lower(i + k) != word[k]) return false;
        return true;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::size_t from = std::string::npos, to = 0;
        if (at(i, "password")) {   // password=secret, password = 'it''s'
            std::size_t j = i + 8;
            while (j < s.size() && s[j] == ' ') ++j;
            if (j >= s.size() || s[j] != '=') continue;
            for (++j; j < s.size() && s[j] == ' ';) ++j;
            from = to = j;
            if (to < s.size() && s[to] == '\'') {
                for (++to; to < s.size() && s[to] != '\''; ++to)
                    if (s[to] == '\\') ++to;
                to = std::min(to + 1, s.size());
            } else {
                while (to < s.size() && !std::isspace(static_cast<unsigned char>(s[to])) && s[to] != '&' && s[to] != '"') ++to;
            }
        } else if (at(i, "://")) {   // postgresql://user:secret@host
            const std::size_t end = s.find_first_of("@/ ", i + 3);
            const std::size_t colon = s.find(':', i + 3);
            if (end == std::string::npos || s[end] != '@' || colon > end) continue;
            from = colon + 1, to = end;
        }
        if (from == std::string::npos || to <= from) continue;
        s.replace(from, to - from, "***");
        i = from + 2;
    }
    return s;
}

bool writeToDatabase(const std::string& connection, const GisFormat& f, const Crs* crs,
                     const std::vector<std::string>& drawings, const FeatureList& features,
                     std::string& err) {
    QuietGdal quiet;
    DatasetPtr ds = openDatabase(connection, true, err);
    if (!ds) return false;
    const auto srs = gisOrderSrs(crs);
    std::vector<OGRLayer*> layers;
    if (!layersOf(*ds, f, srs.get(), layers, err)) {
        err = "cannot write to " + named(connection) + reason(err);
        return false;
    }
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        if (!replaceDrawing(*ds, f, layers, drawings[i], features, err)) {
            err = drawings[i] + ": cannot write to " + named(connection) + reason(err) +
                  (i == 0 ? std::string() : "; the drawings before it are written");
            return false;
        }
    }
    return true;
}

std::vector<std::string> verifyInDatabase(const std::string& connection, const GisFormat& f,
                                          const std::vector<std::string>& drawings,
                                          const FeatureList& features,
                                          const std::function<double(Pt meant, Pt got)>& feetBetween,
                                          double toleranceFeet) {
    QuietGdal quiet;
    std::string err;
    DatasetPtr ds = openDatabase(connection, false, err);
    if (!ds) return {err};
    std::vector<std::string> issues;
    for (const std::string& drawing : drawings) {
        for (LayerKind k : kLayerKinds) {
            const std::string name = layerNameFor(k, f);
            OGRLayer* table = ds->GetLayerByName(name.c_str());
            if (!table) {
                issues.push_back("table " + name + " is missing");
                continue;
            }
            std::vector<const Feature*> meant;
            for (const Feature& feature : features)
                if (feature.kind == k && drawingOf(features, feature) == drawing) meant.push_back(&feature);
            const std::string fid = *table->GetFIDColumn() ? table->GetFIDColumn() : "ctid";
            const std::string sql =
                "SELECT * FROM " + name + " WHERE drawing = " + literal(drawing) + " ORDER BY " + fid;
            OGRLayer* rows = ds->ExecuteSQL(sql.c_str(), nullptr, nullptr);
            if (!rows) {
                issues.push_back(drawing + ": the table " + name + " cannot be read back: " + QuietGdal::lastError());
                continue;
            }
            verifyLayer(*rows, drawing + " in " + name, features, meant, feetBetween, toleranceFeet, issues);
            ds->ReleaseResultSet(rows);
            if (issues.size() > 20) return issues;
        }
    }
    return issues;
}

}  // namespace dl::gis
