/*
 * Writes one or more drawings to a GIS output: the output's name picks the format, the drawings
 * must share one coordinate system, an optional control-point fit places a single drawing, and
 * each drawing's placed box is checked against that system's area of use. The output's system is
 * then chosen, and a reprojection is built when it differs from the drawings' system. Every point
 * is moved by the control fit first and the reprojection second, and the result is written. A
 * database output is written in place; any other output is written in a hidden folder beside it,
 * read back and renamed into place. Refusals travel through one `err` string that each step sets
 * and the caller checks in order, while `notes` gathers the control report and the transformation
 * used.
 */
#include "gis/gis_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <numbers>
#include <system_error>

#include <ogr_spatialref.h>

#include "gis/database.h"
#include "gis/features.h"
#include "gis/write.h"

namespace dl::gis {
namespace {

namespace fs = std::filesystem;

// The international foot, used to turn metres into feet for the read-back tolerance.
constexpr double kFootMetres = 0.3048;
// A vertex read back may lie this far from the one meant, in feet, before the read-back reports
// it.
constexpr double kVertexToleranceFeet = 0.001;
// The length of one degree of arc on a sphere of radius 6378137 m, about 111319.49 m.
constexpr double kMetresPerDegree = 6378137 * std::numbers::pi / 180;

// The status is left at its default of Refused, so only the message and the notes are set.
GisResult refused(std::string message, std::string notes = {}) {
    GisResult r;
    r.message = std::move(message);
    r.notes = std::move(notes);
    return r;
}

bool sameCrs(const Crs& a, const Crs& b) { return a.srs->IsSame(b.srs.get()) != 0; }

// The system every drawing shares, or a refusal.
std::optional<Crs> commonCrs(const std::vector<GisDrawing>& drawings, std::string& err) {
    // The first drawing that has a system becomes the reference; when none has one, the result is
    // none with `err` left empty, and the output has no system.
    const GisDrawing* with = nullptr;
    for (const GisDrawing& d : drawings) {
        if (d.crs && !with) with = &d;
    }
    if (!with) return std::nullopt;
    for (const GisDrawing& d : drawings) {
        // A drawing without a system is refused as soon as any other drawing has one.
        if (!d.crs) err = d.name + " has no coordinate system: give --crs, or put " + d.name + ".prj beside it";
        else if (!sameCrs(*d.crs, *with->crs))
            err = d.name + " and " + with->name + " are in different coordinate systems (" + d.crs->label() + ", " +
                  with->crs->label() + "): write them to separate outputs";
        if (!err.empty()) return std::nullopt;
    }
    return with->crs;
}

// Takes the box of the four corners after the fit, because a turn moves the corners off the axes;
// a quarter turn with no scale or shift takes (0,0)-(2,1) to (-1,0)-(0,2).
Extents placedBox(const Extents& b, const Similarity* tf) {
    if (!tf || b.empty()) return b;
    Extents out;
    for (const Pt p : {Pt{b.minx, b.miny}, Pt{b.maxx, b.miny}, Pt{b.minx, b.maxy}, Pt{b.maxx, b.maxy}}) {
        widen(out, tf->apply(p));
    }
    return out;
}

// Gives one count per kind in kLayerKinds order, zeros included, each written as the number and
// the layer's name and separated by commas.
std::string countsText(const FeatureList& features) {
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
    // A bare file name has no parent, so the folder is made in the current directory.
    if (parent.empty()) parent = ".";
    // The folder sits beside the output, so the later rename stays within one filesystem; mkdtemp
    // replaces the Xs in place.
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
    // A file is renamed over the output, and that replaces any file already there.
    if (!folder) {
        fs::rename(written, out, ec);
    } else if (!fs::exists(out, ec)) {
        fs::rename(written, out, ec);
    } else {
        // Otherwise each written file is moved into the existing folder, over any file of the same
        // name; the moves stop at the first failure.
        for (const auto& entry : fs::directory_iterator(written, ec)) {
            fs::rename(entry.path(), out / entry.path().filename(), ec);
            if (ec) break;
        }
    }
    if (ec) err = "cannot write " + out.string() + ": " + ec.message();
    return !ec;
}

}  // namespace

// Without a system the distance is plain, in the drawing's own units. In degrees, the east offset
// is scaled by the cosine of a's latitude: 0.001° of longitude at 60° gives 0.0005 × 111319.49 ≈
// 55.66 m, or about 182.6 ft.
double feetBetween(const Crs* crs, Pt a, Pt b) {
    if (!crs) return std::hypot(a.x - b.x, a.y - b.y);
    if (crs->geographic) {
        const double east = (a.x - b.x) * std::cos(a.y * std::numbers::pi / 180);
        return std::hypot(east, a.y - b.y) * kMetresPerDegree / kFootMetres;
    }
    // A projected system's unit is turned into metres and then into international feet.
    return std::hypot(a.x - b.x, a.y - b.y) * crs->unitMetres / kFootMetres;
}

namespace {

// The control-point fit, its report added to `notes`; a refusal in `err`.
std::optional<ControlFit> fitControl(const GisOptions& o, std::size_t drawings, std::string& notes, std::string& err) {
    // A fit places one drawing only, so any other count of drawings is refused.
    if (drawings != 1) {
        err = "--control georeferences one drawing; the inputs hold " + std::to_string(drawings);
        return std::nullopt;
    }
    auto fit = fitSimilarity(*o.control, err);
    if (!fit) {
        err = "--control: " + err;
        return std::nullopt;
    }
    notes += fitReport(*o.control, *fit);
    // With two points a similarity fits exactly and the residuals say nothing, so the tolerance is
    // only checked with three or more.
    if (o.control->size() > 2 && fit->largest > o.toleranceFeet) {
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "a control point's residual, %.3f, exceeds the tolerance of %.3f \xE2\x80\x94 look for a"
                      " blunder among the control points, or give --tolerance",
                      fit->largest, o.toleranceFeet);
        err = buf;
        return std::nullopt;
    }
    return fit;
}

// The longitudes and latitudes the drawings span, each checked against the system's area
// of use; false with `err` set when one lies outside it.
bool whereOnEarth(const Crs& source, const std::vector<GisDrawing>& drawings, Toggles t, const Similarity* control,
                  std::optional<LonLatBox>& area, std::string& err) {
    // Each drawing's shown box, placed by the control fit, must lie within the source system's
    // area of use; drawings with nothing shown are skipped.
    for (const GisDrawing& d : drawings) {
        const Extents box = placedBox(shownBox(*d.model, t), control);
        if (box.empty()) continue;
        LonLatBox ll;
        if (std::string why = refusalOutsideArea(source, box.minx, box.miny, box.maxx, box.maxy, &ll); !why.empty()) {
            err = d.name + ": " + why;
            return false;
        }
        // The area is the union of the boxes: west and south take the smaller value, east and
        // north the larger.
        area = area ? LonLatBox{std::min(area->west, ll.west), std::min(area->south, ll.south),
                                std::max(area->east, ll.east), std::max(area->north, ll.north)}
                    : ll;
    }
    return true;
}

// The output's system: WGS 84 for GeoJSON and KML, else --to, else the drawing's.
std::optional<Crs> outputCrs(const GisFormat& format, const std::optional<Crs>& to, const std::optional<Crs>& source,
                             std::string& err) {
    std::optional<Crs> target = to;
    // GeoJSON and KML always come out in WGS 84, so a different --to is refused, and the output
    // needs a source system to reproject from.
    if (format.wgs84) {
        const Crs w = wgs84();
        if (target && !sameCrs(*target, w)) {
            err = std::string(format.what) + " is written in WGS 84 longitude and latitude; --to " + target->given +
                  " does not go with it";
            return std::nullopt;
        }
        if (!source) {
            err = std::string(format.what) +
                  " is in WGS 84 longitude and latitude: it needs the drawing's coordinate system (--crs, or NAME.prj"
                  " beside the drawing)";
            return std::nullopt;
        }
        return w;
    }
    // `err` is set here but a value is still returned; the caller checks `err` and refuses.
    if (target && !source) err = "--to needs the drawing's coordinate system (--crs, or NAME.prj beside the drawing)";
    return target ? target : source;
}

// Turns the rotation fields of texts and symbols with the control fit.
void turnRotation(FeatureList& list, const Feature& f, double degrees) {
    // The rotation field is found by name among the kind's fields; only double values are turned.
    // The degrees are added without wrapping, so 350 turned by 20 becomes 370.
    const std::vector<Field>& fields = fieldsOf(f.kind);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (std::string(fields[i].name) == "rotation") {
            const Value v = list.value(f, i);
            if (const auto* r = std::get_if<double>(&v)) list.setValue(f, i, *r + degrees);
        }
}

// Every drawing's features in the output's coordinates, in the drawings' order (the
// writers take each layer's features in turn). None with `err` set when a position cannot
// be transformed.
std::optional<FeatureList> placedFeatures(const std::vector<GisDrawing>& drawings, Toggles t,
                                                   bool circularArcs, const Similarity* control,
                                                   const Reprojection* reprojection, std::string& err) {
    FeatureList features;
    // The fit's rotation in radians, turned into degrees to match the rotation fields.
    const double turn = control ? control->rotation() * 180 / std::numbers::pi : 0;
    for (const GisDrawing& d : drawings) {
        FeatureList collected = collectFeatures(d.name, *d.model, t, d.points, circularArcs);
        for (const Feature& f : collected) {
            for (Pt& p : collected.pts(f)) {
                // The control fit comes first because it takes drawing coordinates into the source
                // system, which is what the reprojection expects.
                if (control) p = control->apply(p);
                if (!reprojection) continue;
                const auto q = reprojection->apply(p);
                if (!q) {
                    err = d.name + ": a position cannot be transformed";
                    return std::nullopt;
                }
                p = *q;
            }
            // A text's or symbol's angle turns with the fit, but a reprojection leaves it as it
            // is.
            if (control) turnRotation(collected, f, turn);
        }
        // Moved whole: a drawing's features are many, and copying them costs.
        if (features.empty()) features = std::move(collected);
        else features.append(collected);
    }
    return features;
}

// The line that tells what was written, the connection of a database with its password
// hidden.
std::string writtenLine(const std::string& out, const GisFormat& format, const Crs* crs,
                        const FeatureList& features, std::size_t drawings, bool verified) {
    // The line gives the number of drawings, the output with its passwords masked, the format and
    // system, the counts per layer, and whether the read-back matched.
    return "gis: " + std::to_string(drawings) + (drawings == 1 ? " drawing" : " drawings") + " \xE2\x86\x92 " +
           maskedPasswords(out) + " (" + format.what +
           (crs ? ", " + crs->label() : std::string(", no coordinate system")) + "): " + countsText(features) +
           (verified ? "; verified" : "; not verified");
}

// Writes the features into a database, each drawing replacing its rows in a transaction
// of its own, and reads them back.
GisResult writeIntoDatabase(const std::string& out, const GisFormat& format, const Crs* crs,
                            const FeatureList& features, const std::vector<GisDrawing>& drawings,
                            std::string notes) {
    std::vector<std::string> names;
    // Each drawing's name goes with the write, so only that drawing's rows are replaced.
    for (const GisDrawing& d : drawings) names.push_back(d.name);
    std::string err;
    if (!writeToDatabase(out, format, crs, names, features, err)) return refused(err, std::move(notes));
    GisResult r;
    r.notes = std::move(notes);
    // Vertices are compared in feet in the output's system, with the fixed per-vertex tolerance.
    r.issues = verifyInDatabase(out, format, names, features, [&](Pt a, Pt b) { return feetBetween(crs, a, b); },
                                kVertexToleranceFeet);
    // A refusal returns before this point, so a write that reads back with issues is NotVerified
    // rather than Refused.
    r.status = r.issues.empty() ? GisResult::Status::Written : GisResult::Status::NotVerified;
    r.message = writtenLine(out, format, crs, features, drawings.size(), r.issues.empty());
    return r;
}

// Writes the features in a hidden folder beside the output, reads them back, and renames
// them into place.
GisResult writeAsideAndRename(const std::string& out, const GisFormat& format, const Crs* crs,
                              const FeatureList& features, std::size_t drawings, std::string notes) {
    std::string err;
    // For a folder format, `out` names a file inside the folder, so the folder itself is what gets
    // written and moved.
    const fs::path outPath = format.folder ? fs::path(out).parent_path() : fs::path(out);
    const auto temp = temporaryFolderFor(outPath, err);
    if (!temp) return refused(err, notes);
    // A path that ends in a separator has no file name, so "out" is used instead.
    const fs::path path = *temp / (outPath.filename().empty() ? fs::path("out") : outPath.filename());
    GisResult r;
    r.notes = std::move(notes);
    if (writeFeatures(path.string(), format, crs, features, err)) {
        r.issues = verifyFeatures(path.string(), format, features, [&](Pt a, Pt b) { return feetBetween(crs, a, b); },
                                  kVertexToleranceFeet);
        // `err` is empty only when both the write and the move succeeded; a failed write keeps its
        // own reason.
        if (moveIntoPlace(path, outPath, format.folder, err)) err.clear();
    }
    std::error_code ec;
    // The temporary folder is removed on success and on failure alike, so nothing is left beside
    // the output.
    fs::remove_all(*temp, ec);
    if (!err.empty()) return refused(err, r.notes);
    r.status = r.issues.empty() ? GisResult::Status::Written : GisResult::Status::NotVerified;
    r.message = writtenLine(out, format, crs, features, drawings, r.issues.empty());
    return r;
}

}  // namespace

GisResult writeGisOutput(const std::string& out, const std::vector<GisDrawing>& drawings, const GisOptions& o) {
    std::string err, notes;
    const auto format = gisFormatOf(out, err);
    if (!format) return refused(err);
    const std::optional<Crs> source = commonCrs(drawings, err);
    // `err` is checked here, not the optional, because none without an error means no drawing has
    // a system.
    if (!err.empty()) return refused(err);
    if (source) {
        if (std::string why = refusalAsDrawingCrs(*source); !why.empty()) return refused(why);
    }
    std::optional<ControlFit> fit;
    // The fit is assigned inside the condition, so a failed fit refuses the output, with the
    // report gathered so far in the notes.
    if (o.control && !(fit = fitControl(o, drawings.size(), notes, err))) return refused(err, notes);
    const Similarity* control = fit ? &fit->tf : nullptr;
    std::optional<LonLatBox> area;
    if (source && !whereOnEarth(*source, drawings, o.toggles, control, area, err)) return refused(err, notes);

    const std::optional<Crs> target = outputCrs(*format, o.target, source, err);
    if (!err.empty()) return refused(err, notes);
    std::unique_ptr<Reprojection> reprojection;
    // `target` always holds a value when `source` does, since outputCrs then returns the target,
    // the source or WGS 84.
    if (source && !sameCrs(*source, *target)) {
        reprojection = Reprojection::make(*source, *target, o.accuracyMetres, area, err);
        if (!reprojection) return refused(err, notes);
        char buf[64];
        std::snprintf(buf, sizeof buf, " (accuracy %g m)", reprojection->accuracyMetres());
        notes += "transformation: " + reprojection->description() + buf + "\n";
    }

    // A circle on the ground is no circle in degrees of longitude and latitude: there arcs
    // are densified.
    GisFormat layout = *format;
    // Arcs are kept only when the format can hold them and the output is not in degrees.
    layout.circularArcs = format->circularArcs && !(target && target->geographic);
    const auto features = placedFeatures(drawings, o.toggles, layout.circularArcs, control, reprojection.get(), err);
    if (!features) return refused(err, notes);
    GisResult r = layout.database
                      ? writeIntoDatabase(out, layout, target ? &*target : nullptr, *features, drawings, notes)
                      : writeAsideAndRename(out, layout, target ? &*target : nullptr, *features, drawings.size(), notes);
    // The transformation is recorded only when the output was written, whether verified or not.
    if (reprojection && r.status != GisResult::Status::Refused) {
        r.operation = reprojection->description();
        r.accuracyMetres = reprojection->accuracyMetres();
    }
    return r;
}

std::string refusalAsDrawingPlace(const Crs& c, const Model& m, Toggles t) {
    if (std::string why = refusalAsDrawingCrs(c); !why.empty()) return why;
    const Extents box = shownBox(m, t);
    // A drawing that shows nothing has no box to check, so only the system itself can refuse it.
    return box.empty() ? std::string() : refusalOutsideArea(c, box.minx, box.miny, box.maxx, box.maxy);
}

}  // namespace dl::gis
