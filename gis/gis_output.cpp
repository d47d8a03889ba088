#include "gis/gis_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <system_error>

#include <ogr_spatialref.h>

#include "gis/features.h"
#include "gis/write.h"

namespace dl::gis {
namespace {

namespace fs = std::filesystem;

constexpr double kFootMetres = 0.3048;
constexpr double kVertexToleranceFeet = 0.001;
constexpr double kMetresPerDegree = 6378137 * std::numbers::pi / 180;

GisResult refused(std::string message, std::string notes = {}) {
    GisResult r;
    r.message = std::move(message);
    r.notes = std::move(notes);
    return r;
}

bool sameCrs(const Crs& a, const Crs& b) { return a.srs->IsSame(b.srs.get()) != 0; }

// The system every drawing shares, or a refusal.
std::optional<Crs> commonCrs(const std::vector<GisDrawing>& drawings, std::string& err) {
    const GisDrawing* with = nullptr;
    for (const GisDrawing& d : drawings) {
        if (d.crs && !with) with = &d;
    }
    if (!with) return std::nullopt;
    for (const GisDrawing& d : drawings) {
        if (!d.crs) err = d.name + " has no coordinate system: give --crs, or put " + d.name + ".prj beside it";
        else if (!sameCrs(*d.crs, *with->crs))
            err = d.name + " and " + with->name + " are in different coordinate systems (" + d.crs->label() + ", " +
                  with->crs->label() + "): write them to separate outputs";
        if (!err.empty()) return std::nullopt;
    }
    return with->crs;
}

Extents placedBox(const Extents& b, const Similarity* tf) {
    if (!tf || b.empty()) return b;
    Extents out;
    for (const Pt p : {Pt{b.minx, b.miny}, Pt{b.maxx, b.miny}, Pt{b.minx, b.maxy}, Pt{b.maxx, b.maxy}}) {
        const Pt q = tf->apply(p);
        out.minx = std::min(out.minx, q.x), out.miny = std::min(out.miny, q.y);
        out.maxx = std::max(out.maxx, q.x), out.maxy = std::max(out.maxy, q.y);
    }
    return out;
}

std::string countsText(const std::vector<Feature>& features) {
    std::string s;
    for (LayerKind k : kLayerKinds) {
        std::size_t n = 0;
        for (const Feature& f : features) n += f.kind == k;
        s += (s.empty() ? "" : ", ") + std::to_string(n) + " " + layerName(k);
    }
    return s;
}

// A folder beside the output for writing it whole before it is renamed into place.
std::optional<fs::path> temporaryFolderFor(const fs::path& out, std::string& err) {
    fs::path parent = out.parent_path();
    if (parent.empty()) parent = ".";
    std::string pattern = (parent / ".draftlens-gis-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        err = "cannot write " + out.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return fs::path(pattern);
}

// Moves what was written into place: a file over the output, a folder's files into it.
bool moveIntoPlace(const fs::path& written, const fs::path& out, bool folder, std::string& err) {
    std::error_code ec;
    if (!folder) {
        fs::rename(written, out, ec);
    } else if (!fs::exists(out, ec)) {
        fs::rename(written, out, ec);
    } else {
        for (const auto& entry : fs::directory_iterator(written, ec)) {
            fs::rename(entry.path(), out / entry.path().filename(), ec);
            if (ec) break;
        }
    }
    if (ec) err = "cannot write " + out.string() + ": " + ec.message();
    return !ec;
}

}  // namespace

double feetBetween(const Crs* crs, Pt a, Pt b) {
    if (!crs) return std::hypot(a.x - b.x, a.y - b.y);
    if (crs->geographic) {
        const double east = (a.x - b.x) * std::cos(a.y * std::numbers::pi / 180);
        return std::hypot(east, a.y - b.y) * kMetresPerDegree / kFootMetres;
    }
    return std::hypot(a.x - b.x, a.y - b.y) * crs->unitMetres / kFootMetres;
}

GisResult writeGisOutput(const std::string& out, const std::vector<GisDrawing>& drawings, const GisOptions& o) {
    std::string err;
    const auto format = gisFormatOf(out, err);
    if (!format) return refused(err);
    const std::optional<Crs> source = commonCrs(drawings, err);
    if (!err.empty()) return refused(err);
    if (source) {
        if (std::string why = refusalAsDrawingCrs(*source); !why.empty()) return refused(why);
    }

    // Control points: fitted, reported, and refused beyond the tolerance.
    std::string notes;
    std::optional<ControlFit> fit;
    if (o.control) {
        if (drawings.size() != 1) return refused("--control georeferences one drawing; the inputs hold " +
                                                 std::to_string(drawings.size()));
        fit = fitSimilarity(*o.control, err);
        if (!fit) return refused("--control: " + err);
        notes += fitReport(*o.control, *fit);
        if (o.control->size() > 2 && fit->largest > o.toleranceFeet) {
            char buf[200];
            std::snprintf(buf, sizeof buf,
                          "a control point's residual, %.3f, exceeds the tolerance of %.3f \xE2\x80\x94 look for a"
                          " blunder among the control points, or give --tolerance",
                          fit->largest, o.toleranceFeet);
            return refused(buf, notes);
        }
    }
    const Similarity* control = fit ? &fit->tf : nullptr;

    // Where the drawings lie on the earth, when their system is known.
    std::optional<LonLatBox> area;
    if (source) {
        for (const GisDrawing& d : drawings) {
            const Extents box = placedBox(shownBox(*d.model, o.toggles), control);
            if (box.empty()) continue;
            LonLatBox ll;
            if (std::string why = refusalOutsideArea(*source, box.minx, box.miny, box.maxx, box.maxy, &ll); !why.empty())
                return refused(d.name + ": " + why, notes);
            area = area ? LonLatBox{std::min(area->west, ll.west), std::min(area->south, ll.south),
                                    std::max(area->east, ll.east), std::max(area->north, ll.north)}
                        : ll;
        }
    }

    // The output's system and the way there.
    std::optional<Crs> target = o.target;
    if (format->wgs84) {
        const Crs w = wgs84();
        if (target && !sameCrs(*target, w))
            return refused(std::string(format->what) + " is written in WGS 84 longitude and latitude; --to " +
                           target->given + " does not go with it", notes);
        target = w;
        if (!source)
            return refused(std::string(format->what) +
                               " is in WGS 84 longitude and latitude: it needs the drawing's coordinate system"
                               " (--crs, or NAME.prj beside the drawing)",
                           notes);
    }
    if (target && !source) return refused("--to needs the drawing's coordinate system (--crs, or NAME.prj beside the drawing)");
    if (!target) target = source;
    std::unique_ptr<Reprojection> reprojection;
    if (source && !sameCrs(*source, *target)) {
        reprojection = Reprojection::make(*source, *target, o.accuracyMetres, area, err);
        if (!reprojection) return refused(err, notes);
        char buf[64];
        std::snprintf(buf, sizeof buf, " (accuracy %g m)", reprojection->accuracyMetres());
        notes += "transformation: " + reprojection->description() + buf + "\n";
    }

    // The features, placed in the output's coordinates.
    std::vector<Feature> features;
    const double turnDegrees = control ? control->rotation() * 180 / std::numbers::pi : 0;
    // A circle on the ground is no circle in degrees of longitude and latitude: arcs in a
    // geographic system are densified.
    GisFormat written = *format;
    written.circularArcs = format->circularArcs && !(target && target->geographic);
    for (const GisDrawing& d : drawings) {
        for (Feature& f : collectFeatures(d.name, *d.model, o.toggles, d.points, written.circularArcs)) {
            for (Pt& p : f.pts) {
                if (control) p = control->apply(p);
                if (reprojection) {
                    const auto q = reprojection->apply(p);
                    if (!q) return refused(d.name + ": a position cannot be transformed to " + target->label(), notes);
                    p = *q;
                }
            }
            if (control && (f.kind == LayerKind::Texts || f.kind == LayerKind::Symbols)) {
                const std::vector<Field>& fields = fieldsOf(f.kind);
                for (std::size_t i = 0; i < fields.size() && i < f.values.size(); ++i)
                    if (std::string(fields[i].name) == "rotation")
                        if (auto* r = std::get_if<double>(&f.values[i])) *r += turnDegrees;
            }
            features.push_back(std::move(f));
        }
    }

    // Layer by layer: some drivers (KML) write one layer's features together.
    std::stable_sort(features.begin(), features.end(),
                     [](const Feature& a, const Feature& b) { return int(a.kind) < int(b.kind); });

    // Written whole beside the output, read back, then renamed into place.
    const fs::path outPath = format->folder ? fs::path(out).parent_path() : fs::path(out);
    const auto temp = temporaryFolderFor(outPath, err);
    if (!temp) return refused(err, notes);
    const fs::path path = *temp / (outPath.filename().empty() ? fs::path("out") : outPath.filename());
    const Crs* outCrs = target ? &*target : nullptr;
    GisResult r;
    r.notes = notes;
    if (!writeFeatures(path.string(), written, outCrs, features, err)) {
        std::error_code ec;
        fs::remove_all(*temp, ec);
        return refused(err, notes);
    }
    r.issues = verifyFeatures(path.string(), written, features,
                              [&](Pt a, Pt b) { return feetBetween(outCrs, a, b); }, kVertexToleranceFeet);
    const bool moved = moveIntoPlace(path, outPath, format->folder, err);
    std::error_code ec;
    fs::remove_all(*temp, ec);
    if (!moved) return refused(err, notes);
    const std::size_t n = drawings.size();
    r.status = r.issues.empty() ? GisResult::Status::Written : GisResult::Status::NotVerified;
    r.message = "gis: " + std::to_string(n) + (n == 1 ? " drawing" : " drawings") + " \xE2\x86\x92 " + out + " (" +
                format->what + (outCrs ? ", " + outCrs->label() : std::string(", no coordinate system")) + "): " +
                countsText(features) + (r.issues.empty() ? "; verified" : "; not verified");
    return r;
}

}  // namespace dl::gis
