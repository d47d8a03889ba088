#include "gis/arrow_rows.h"

#include <ogr_recordbatch.h>
#include <ogrsf_frmts.h>

#include <cstring>
#include <vector>

namespace dl::gis {
namespace {

// The stream, the schema and a batch each own what GDAL gave them until released.
struct Stream {
    ArrowArrayStream s{};
    ~Stream() {
        if (s.release) s.release(&s);
    }
    std::string lastError() {
        const char* e = s.get_last_error ? s.get_last_error(&s) : nullptr;
        return e && *e ? e : "GDAL gave no reason";
    }
};

struct Schema {
    ArrowSchema s{};
    ~Schema() {
        if (s.release) s.release(&s);
    }
};

struct Batch {
    ArrowArray a{};
    ~Batch() {
        if (a.release) a.release(&a);
    }
};

// A column of the stream: where it is among the batch's children and how it is laid out
// (the Arrow C data interface's format: "l" 64-bit integers; "u" and "z" texts and bytes
// with 32-bit offsets, "U" and "Z" with 64-bit ones).
struct Column {
    std::int64_t child = -1;
    char format = 0;
    bool found() const { return child >= 0; }
};

Column columnNamed(const ArrowSchema& schema, const char* name, const char* formats) {
    for (std::int64_t i = 0; name && *name && i < schema.n_children; ++i) {
        const ArrowSchema& c = *schema.children[i];
        if (c.name && std::strcmp(c.name, name) == 0 && c.format && std::strlen(c.format) == 1 &&
            std::strchr(formats, c.format[0]))
            return {i, c.format[0]};
    }
    return {};
}

bool valid(const ArrowArray& a, std::int64_t i) {
    const auto* bits = static_cast<const std::uint8_t*>(a.buffers[0]);
    return !bits || (bits[i >> 3] >> (i & 7) & 1);
}

// The bytes of element `i` (the array's own offset added) of a text or binary column.
std::optional<std::span<const unsigned char>> bytesAt(const ArrowArray& a, char format, std::int64_t i) {
    i += a.offset;
    if (a.n_buffers < 3 || !valid(a, i)) return std::nullopt;
    const auto* data = static_cast<const unsigned char*>(a.buffers[2]);
    std::int64_t from, to;
    if (format == 'U' || format == 'Z') {
        const auto* offsets = static_cast<const std::int64_t*>(a.buffers[1]);
        from = offsets[i], to = offsets[i + 1];
    } else {
        const auto* offsets = static_cast<const std::int32_t*>(a.buffers[1]);
        from = offsets[i], to = offsets[i + 1];
    }
    if (to < from) return std::nullopt;
    return std::span<const unsigned char>(data + from, std::size_t(to - from));
}

std::optional<std::int64_t> integerAt(const ArrowArray& a, std::int64_t i) {
    i += a.offset;
    if (a.n_buffers < 2 || !valid(a, i)) return std::nullopt;
    return static_cast<const std::int64_t*>(a.buffers[1])[i];
}

}  // namespace

bool forEachArrowRow(OGRLayer& layer, const char* textField, const std::function<bool(const ArrowRow&)>& visit,
                     std::string& err) {
    // Batches of a few thousand rows: GDAL's default of 65,536 takes some ten megabytes of
    // new memory a batch, which costs more to map than the rows cost to read; small ones
    // reuse the memory the last one freed.
    const char* options[] = {"MAX_FEATURES_IN_BATCH=4096", nullptr};
    Stream stream;
    if (!layer.GetArrowStream(&stream.s, options)) {
        err = "GDAL gives no stream of the layer";
        return false;
    }
    Schema schema;
    if (stream.s.get_schema(&stream.s, &schema.s) != 0) {
        err = stream.lastError();
        return false;
    }
    const char* fidName = layer.GetFIDColumn();
    const Column fid = columnNamed(schema.s, fidName && *fidName ? fidName : "OGC_FID", "l");
    const Column text = columnNamed(schema.s, textField, "uU");
    const Column geometry = columnNamed(schema.s, layer.GetGeometryColumn(), "zZ");
    if (!geometry.found()) {
        err = "the stream of the layer holds no geometry";
        return false;
    }
    for (;;) {
        Batch batch;
        if (stream.s.get_next(&stream.s, &batch.a) != 0) {
            err = stream.lastError();
            return false;
        }
        if (!batch.a.release) return true;   // the end
        const ArrowArray& rows = batch.a;
        for (std::int64_t r = 0; r < rows.length; ++r) {
            const std::int64_t at = rows.offset + r;
            ArrowRow row;
            if (fid.found()) row.fid = integerAt(*rows.children[fid.child], at);
            if (text.found())
                if (const auto t = bytesAt(*rows.children[text.child], text.format, at))
                    row.text = std::string_view(reinterpret_cast<const char*>(t->data()), t->size());
            if (const auto g = bytesAt(*rows.children[geometry.child], geometry.format, at)) row.wkb = *g;
            if (!visit(row)) return true;
        }
    }
}

}  // namespace dl::gis
