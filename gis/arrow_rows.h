// The features of a GDAL layer read through its Arrow stream, GDAL's columnar reading: a
// batch of rows at a time, each row's fid, one text field and its geometry in well-known
// binary, without building a feature object a row. Reading a large GeoPackage back this
// way takes about a third of the time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class OGRLayer;

namespace dl::gis {

struct ArrowRow {
    std::optional<std::int64_t> fid;                  // none when the stream gives no fid
    std::optional<std::string_view> text;             // none when null or not in the stream
    std::span<const unsigned char> wkb;               // empty for no geometry
};

// Gives each row of `layer` (its filter and ignored fields applied), in its order, to
// `visit`, which returns false to stop. False with `err` set when GDAL gives no stream, a
// batch fails, or the stream holds no geometry column.
bool forEachArrowRow(OGRLayer& layer, const char* textField, const std::function<bool(const ArrowRow&)>& visit,
                     std::string& err);

}  // namespace dl::gis
