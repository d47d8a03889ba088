// The GDAL side of writing and reading the layers, shared by the files (write.cpp) and
// the database (database.cpp). Not for use outside gis/.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "gis/write.h"

namespace dl::gis {

// GDAL reports through a handler of its own: while one of these lives, its messages are
// kept quiet and taken as our errors. It also has GDAL's drivers registered: `onlyDriver`
// alone where that is all the caller needs and it is one GDAL can register alone (a
// GeoPackage read back: registering every driver costs more than reading a small file),
// else all of them.
struct QuietGdal {
    explicit QuietGdal(const char* onlyDriver = nullptr);
    ~QuietGdal();
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
    static std::string lastError();
};

struct DatasetCloser {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

// The layer's name in an output: one per kind, or the one layer.
std::string layerNameFor(LayerKind k, const GisFormat& f);

// The system as GDAL writes it, in GIS axis order; none for none.
std::unique_ptr<OGRSpatialReference> gisOrderSrs(const Crs* crs);

// A new layer of a kind with its fields; none with `err` set (GDAL's reason).
OGRLayer* createLayer(GDALDataset& ds, LayerKind k, const GisFormat& f, const OGRSpatialReference* srs,
                      std::string& err);

// One feature added to its layer; false with `err` set (GDAL's reason).
bool insertFeature(OGRLayer& layer, const FeatureList& list, const Feature& feature, const GisFormat& f,
                   std::string& err);

// Reads the features of `layer` in its order and compares them with those meant: the
// number, each one's drawing and each vertex. What does not match is added to `issues`.
void verifyLayer(OGRLayer& layer, const std::string& name, const FeatureList& list,
                 const std::vector<const Feature*>& meant, const std::function<double(Pt meant, Pt got)>& feetBetween,
                 double toleranceFeet, std::vector<std::string>& issues);

}  // namespace dl::gis
