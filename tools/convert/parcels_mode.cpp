/*
 * Gathers closed parcels from one or more drawings and either lists them as CSV or writes the
 * legal description of the parcels with one name. parcelsOfFiles is the shared path: it checks the
 * tolerance, loads the inputs, builds a model for each drawing and collects that drawing's
 * parcels, printing notes as it goes. runParcels and runLegal consume its result and write their
 * text atomically. A result's failed and incomplete flags carry into the exit status even when
 * output was written.
 */
#include "tools/convert/parcels_mode.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>

#include "core/bytes.h"
#include "core/decimals.h"
#include "core/drawing_files.h"
#include "core/text.h"
#include "survey/legal.h"
#include "core/files.h"
#include "export/loss.h"
#include "tools/convert/complain.h"
#include "tools/convert/inputs.h"

namespace dl {
namespace {

// Used to match parcel names without regard to case; the cast to unsigned char keeps toupper
// defined for bytes above 127.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Names the layers for a message, falling back to the number when a layer is absent or unnamed:
// layers 3 and 7, with only 3 named LOTS, give "LOTS, 7".
std::string layerNames(const Model& m, const std::vector<int>& layers) {
    std::string s;
    for (const int n : layers) {
        const auto it = m.layers.find(n);
        s += (s.empty() ? "" : ", ") + (it != m.layers.end() && !it->second.name.empty() ? it->second.name : std::to_string(n));
    }
    return s;
}

// The parcels of one drawing, its notes printed; false when it holds none.
bool parcelsOfDrawing(const std::string& stem, const Model& m, Toggles toggles, const ParcelArgs& args, double tolerance,
                      std::vector<Parcel>& out, bool& usage) {
    if (m.ents.empty()) {   // an empty or junk file: no layer to name, nothing to close
        complain(stem + ": not written \u2014 " + kNothingToDraw);
        return false;
    }
    ParcelOptions o;
    o.tolerance = tolerance;
    std::string err;
    // A bad --layers value is a usage error: setting usage makes the caller stop the whole run
    // instead of moving to the next drawing.
    if (args.layers) {
        const auto chosen = parcelLayersByName(m, *args.layers, err);
        if (!chosen) {
            complain(stem + ": --layers: " + err);
            usage = true;
            return false;
        }
        o.layers = *chosen;
    } else {
        o.layers = defaultParcelLayers(m);
        if (o.layers.empty()) {
            complain(stem + ": no layer is named for boundaries, lots, parcels, rights of way or easements; name them with --layers");
            return false;
        }
    }
    // Notes are printed whether or not any parcel was found.
    const ParcelResult r = findParcels(m, assembleModel(m, toggles), o);
    for (const std::string& note : r.notes) complain(stem + ": " + note);
    if (r.parcels.empty()) {
        complain(stem + ": no closed outline on " + layerNames(m, o.layers) + ": no parcels");
        return false;
    }
    // Each parcel is taken by value so its drawing can be stamped before it is moved into out.
    for (Parcel p : r.parcels) {
        p.drawing = stem;
        out.push_back(std::move(p));
    }
    return true;
}

// Walks the files from the end, so the last CRD named is the one read; with none the list is
// empty.
std::vector<SurveyPoint> surveyPointsOf(const Inputs& in) {
    for (auto f = in.files.rbegin(); f != in.files.rend(); ++f)
        if (fileExtension(f->name) == "CRD") return readSurveyPoints(Bytes(f->bytes));
    return {};
}

}  // namespace

std::optional<ParcelInputs> parcelsOfFiles(const std::vector<std::string>& files, Toggles toggles, const ParcelArgs& args) {
    // Feet; used when --tolerance is not given.
    double tolerance = 0.01;
    // A value that is not a positive number becomes 0 and fails the first test; "0.5" passes only
    // if it also lies between kMinTolerance and kMaxTolerance.
    if (args.tolerance && (!(tolerance = positiveNumber(*args.tolerance).value_or(0)) || tolerance < kMinTolerance ||
                           tolerance > kMaxTolerance)) {
        complain("--tolerance takes feet, a number from 0.0001 to 100, not \"" + *args.tolerance + "\"");
        return std::nullopt;
    }
    std::string err;
    const auto in = loadDrawingInputs(files, err);
    if (!in) {
        complain(err);
        return std::nullopt;
    }
    ParcelInputs out;
    out.points = surveyPointsOf(*in);
    const CrdPoints* crd = in->crd ? &*in->crd : nullptr;
    bool usage = false;
    for (const DrawingFiles& d : in->drawings) {
        // The path is recorded before the model is built, so a drawing that then fails still has
        // its entry.
        out.pl1Paths.push_back(in->files[*d.pl1].path);
        try {
            const Model m = buildModel(pl1Of(*in, d), pl2Of(*in, d), crd);
            // Lost records only mark the run incomplete; parcels are still sought in that drawing.
            if (sayWhatWasLost(d.stem, m)) out.incomplete = true;
            if (!parcelsOfDrawing(d.stem, m, toggles, args, tolerance, out.parcels, usage)) out.failed = true;
        } catch (const std::exception& e) {
            complain(d.stem + ": " + e.what());
            out.failed = true;
        }
        // A usage error drops every parcel gathered so far.
        if (usage) return std::nullopt;
    }
    return out;
}

std::string parcelsCsv(const std::vector<Parcel>& parcels) {
    std::string s = "drawing,name,area sf,area ac,perimeter ft,courses,centroid N,centroid E\n";
    // Centroid N is the y coordinate and E the x; courses counts the parcel's sides.
    for (const Parcel& p : parcels)
        s += csvField(p.drawing) + "," + csvField(p.name) + "," + fixedDecimals(p.area, 2) + "," +
             fixedDecimals(p.area / kSquareFeetPerAcre, 4) + "," + fixedDecimals(p.perimeter, 2) + "," +
             std::to_string(p.courses.size()) + "," + fixedDecimals(p.centroid.y, 2) + "," + fixedDecimals(p.centroid.x, 2) + "\n";
    return s;
}

ExitStatus runParcels(const std::string& out, const std::vector<std::string>& files, Toggles toggles, const ParcelArgs& args) {
    const auto found = parcelsOfFiles(files, toggles, args);
    if (!found) return ExitStatus::UsageOrIo;
    // With no parcel anywhere the file is not written at all.
    if (found->parcels.empty()) {
        complain(out + " not written: no closed outline in any drawing");
        return ExitStatus::DrawingFailed;
    }
    std::string err;
    if (!writeFileAtomically(out, asBytes(parcelsCsv(found->parcels)), err)) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    std::cout << out << ": " << found->parcels.size() << (found->parcels.size() == 1 ? " parcel\n" : " parcels\n");
    // A written file can still end in a nonzero status when some drawing failed or lost records.
    return found->status();
}

ExitStatus runLegal(const std::optional<std::string>& out, const std::vector<std::string>& files, Toggles toggles,
                    const ParcelArgs& args) {
    LegalOptions o;
    o.counterclockwise = args.counterclockwise;
    if (args.begin) {
        const auto n = positiveNumber(*args.begin);
        // Only whole numbers up to a million are accepted: "3" gives 3, "2.5" is rejected.
        if (!n || *n != std::floor(*n) || *n > 1e6) {
            complain("--begin takes the number of a corner (1, 2, ...), not \"" + *args.begin + "\"");
            return ExitStatus::UsageOrIo;
        }
        o.begin = std::size_t(*n);
    }
    const auto found = parcelsOfFiles(files, toggles, args);
    if (!found) return ExitStatus::UsageOrIo;
    std::string text;
    for (const Parcel& p : found->parcels) {
        // Every parcel with this name, from any drawing, is described; descriptions are separated
        // by a newline.
        if (upper(p.name) != upper(*args.legal)) continue;
        if (o.begin > p.courses.size()) {
            complain("--begin " + *args.begin + ": " + p.name + " has " + std::to_string(p.courses.size()) + " corners");
            return ExitStatus::UsageOrIo;
        }
        text += (text.empty() ? "" : "\n") + legalDescription(p, o);
    }
    if (text.empty()) {
        complain("no parcel named \"" + *args.legal + "\"" + (out ? "; " + *out + " not written" : ""));
        return ExitStatus::DrawingFailed;
    }
    // Without an output file the text goes to standard output.
    if (!out) {
        std::cout << text;
        return found->status();
    }
    std::string err;
    if (!writeFileAtomically(*out, asBytes(text), err)) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    std::cout << *out << ": the legal description of " << *args.legal << "\n";
    return found->status();
}

}  // namespace dl
