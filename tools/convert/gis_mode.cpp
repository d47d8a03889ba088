#include "tools/convert/gis_mode.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "gis/database.h"
#include "gis/gis_output.h"
#include "gis/prj.h"
#include "archive/manifest.h"
#include "export/loss.h"
#include "tools/convert/complain.h"
#include "tools/convert/inputs.h"

namespace dl {
namespace {

// A database output's connection may carry a password: no message shows it.
// A database connection may carry a password: never shown.
void complainMasked(const std::string& msg) { complain(gis::maskedPasswords(msg)); }

std::string textOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The points of the last CRD file named, with their elevations and descriptions.
std::vector<SurveyPoint> surveyPointsOf(const Inputs& in) {
    for (auto f = in.files.rbegin(); f != in.files.rend(); ++f)
        if (fileExtension(f->name) == "CRD") return readSurveyPoints(Bytes(f->bytes));
    return {};
}

// Ctrl+C, a kill or a hang-up while the output is being written would leave its hidden
// folder behind: they wait until the output is renamed into place or removed, then end
// the program as they would have.
gis::GisResult writeWithoutInterruption(const std::string& out, const std::vector<gis::GisDrawing>& drawings,
                                        const gis::GisOptions& o) {
    sigset_t held, before;
    sigemptyset(&held);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    gis::GisResult r = gis::writeGisOutput(out, drawings, o);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return r;
}

// The options every --gis run takes: --accuracy, --tolerance, --crs (into `given`) and
// --to; false, with the complaint made, when one does not read.
bool readGisOptions(const GisArgs& args, Toggles toggles, gis::GisOptions& o, std::optional<gis::Crs>& given) {
    std::string err;
    o.toggles = toggles;
    if (args.accuracy && !(o.accuracyMetres = positiveNumber(*args.accuracy).value_or(0))) {
        complainMasked("--accuracy takes metres, a positive number, not \"" + *args.accuracy + "\"");
        return false;
    }
    if (args.tolerance && !(o.toleranceFeet = positiveNumber(*args.tolerance).value_or(0))) {
        complainMasked("--tolerance takes feet, a positive number, not \"" + *args.tolerance + "\"");
        return false;
    }
    if (args.crs && !(given = gis::parseCrs(*args.crs, err))) {
        complainMasked("--crs: " + err);
        return false;
    }
    if (args.to && !(o.target = gis::parseCrs(*args.to, err))) {
        complainMasked("--to: " + err);
        return false;
    }
    return true;
}

// A drawing's system in a folder tree: --crs, else its NAME.prj, else none. False with
// `err` set when its NAME.prj does not read.
bool treeDrawingCrs(const TreeDrawing& d, const std::optional<gis::Crs>& given, std::optional<gis::Crs>& crs,
                    std::string& err) {
    crs = given;
    if (given) return true;
    if (const auto prj = gis::prjBeside(d.pl1)) return (crs = gis::readPrj(*prj, err)).has_value();
    return true;
}

// The ending of each drawing's output in a folder tree, from --format.
std::optional<std::string> treeEnding(const std::optional<std::string>& format) {
    const std::string f = format.value_or("gpkg");
    if (f == "gpkg" || f == "geojson" || f == "kml") return "." + f;
    if (f == "shp") return "/";
    return std::nullopt;
}

// The options column of a GIS row: what, besides the inputs and the system, shapes it.
std::string treeOptions(Toggles toggles, const GisArgs& args, const std::string& ending) {
    std::string s = "gis " + (ending == "/" ? std::string("shp") : ending.substr(1));
    if (const std::string t = manifestOptions(toggles); !t.empty()) s += " " + t;
    if (args.to) s += " to=" + *args.to;
    if (args.accuracy) s += " accuracy=" + *args.accuracy;
    return s;
}

// One drawing of the tree written as GIS layers, as --gis writes one: built, its
// system checked, reprojected, read back; the row says what became of it.
void writeTreeDrawing(const TreeInput& in, const std::string& output, const gis::GisOptions& o,
                      const std::optional<gis::Crs>& given, ManifestRow& row) {
    const auto fail = [&](std::string why) {
        row.status = kStatusFailed;
        row.issue = std::move(why);
    };
    Model m;
    try {
        m = buildModel(in.pl1, in.pl2, in.points, in.build);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    DrawingOutcome outcome;
    outcome.loss = lossOf(m, assembleModel(m, in.toggles));
    outcome.loss.leftOut = 0;   // what the DXF leaves out; the GIS layers have their own reader
    row.entities = outcome.loss.entities, row.skipped = outcome.loss.skipped, row.cut = outcome.loss.cut;
    if (m.ents.empty()) return fail(std::string("not written \u2014 ") + kNothingToDraw);
    std::string err;
    gis::GisDrawing g{in.drawing.stem, &m, std::nullopt, readSurveyPoints(in.crd)};
    if (!treeDrawingCrs(in.drawing, given, g.crs, err)) return fail(err);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(output).parent_path(), ec);
    const gis::GisResult r = gis::writeGisOutput(output, {g}, o);
    if (r.status == gis::GisResult::Status::Refused) return fail(r.message);
    if (!r.issues.empty()) outcome.failure = r.issues.front(), outcome.detail = r.issues.front();
    row.issue = outcome.detail;
    row.operation = r.operation;
    if (r.accuracyMetres) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", *r.accuracyMetres);
        row.accuracy = buf;
    }
    judgeWritten(row, outcome);
}

}  // namespace

ExitStatus runGisTree(const std::string& outDir, const std::vector<std::string>& roots, Toggles toggles,
                      const GisArgs& args, TreeArgs tree, const std::optional<std::string>& format) {
    gis::GisOptions o;
    std::optional<gis::Crs> given;
    if (!readGisOptions(args, toggles, o, given)) return ExitStatus::UsageOrIo;
    if (args.control) {
        complainMasked("--control georeferences one drawing; it does not go with -r");
        return ExitStatus::UsageOrIo;
    }
    const auto ending = treeEnding(format);
    if (!ending) {
        complainMasked("--format with --gis -r takes gpkg, geojson, kml or shp, not \"" + *format + "\"");
        return ExitStatus::UsageOrIo;
    }
    TreeWriter w;
    w.ending = *ending;
    w.options = treeOptions(toggles, args, *ending);
    w.crsOf = [given](const TreeDrawing& d) {
        std::optional<gis::Crs> crs;
        std::string err;
        if (!treeDrawingCrs(d, given, crs, err) || !crs) return std::string();
        return crs->given.find('[') == std::string::npos ? crs->label() : crs->name;   // WKT: its name alone
    };
    w.write = [o, given](const TreeInput& in, const std::string& output, ManifestRow& row) {
        writeTreeDrawing(in, output, o, given, row);
    };
    tree.writer = std::move(w);
    return runTree(outDir, roots, toggles, tree);
}

ExitStatus runGis(const std::string& out, const std::vector<std::string>& files, Toggles toggles, const GisArgs& args) {
    std::string err;
    gis::GisOptions o;
    std::optional<gis::Crs> given;
    if (!readGisOptions(args, toggles, o, given)) return ExitStatus::UsageOrIo;
    const auto in = loadDrawingInputs(files, err);
    if (!in) {
        complainMasked(err);
        return ExitStatus::UsageOrIo;
    }
    if (args.control) {
        const auto bytes = readWholeFile(*args.control, err);
        if (!bytes) {
            complainMasked(err);
            return ExitStatus::UsageOrIo;
        }
        const auto pointOf = [&](int number) -> std::optional<Pt> {
            if (!in->crd) return std::nullopt;
            const auto it = in->crd->find(number);
            return it == in->crd->end() ? std::nullopt : std::optional<Pt>(it->second);
        };
        if (!(o.control = gis::parseControlFile(textOf(*bytes), pointOf, err))) {
            complainMasked(*args.control + ": " + err);
            return ExitStatus::UsageOrIo;
        }
    }

    // Each drawing built, with its system: --crs, else its NAME.prj.
    const CrdPoints* crd = in->crd ? &*in->crd : nullptr;
    const std::vector<SurveyPoint> points = surveyPointsOf(*in);
    std::vector<Model> models;
    models.reserve(in->drawings.size());
    std::vector<gis::GisDrawing> drawings;
    bool failed = false, incomplete = false;
    for (const DrawingFiles& d : in->drawings) {
        try {
            models.push_back(buildModel(pl1Of(*in, d), pl2Of(*in, d), crd));
        } catch (const std::exception& e) {
            complainMasked(d.stem + ": " + e.what());
            failed = true;
            continue;
        }
        if (models.back().ents.empty()) {   // an empty or junk file: a layer of nothing is no output
            complainMasked(d.stem + ": not written \u2014 " + kNothingToDraw);
            failed = true;
            continue;
        }
        if (sayWhatWasLost(d.stem, models.back())) incomplete = true;
        gis::GisDrawing g{d.stem, &models.back(), given, points};
        if (const auto prj = args.crs ? std::nullopt : gis::prjBeside(in->files[*d.pl1].path)) {
            if (!(g.crs = gis::readPrj(*prj, err))) {
                complainMasked(err);
                return ExitStatus::UsageOrIo;
            }
        }
        drawings.push_back(std::move(g));
    }
    if (drawings.empty()) return ExitStatus::DrawingFailed;

    const gis::GisResult r = writeWithoutInterruption(out, drawings, o);
    std::cerr << gis::maskedPasswords(r.notes);
    if (r.status == gis::GisResult::Status::Refused) {
        complainMasked(r.message);
        return ExitStatus::UsageOrIo;
    }
    for (const std::string& issue : r.issues) complainMasked(out + ": " + issue);
    std::cout << gis::maskedPasswords(r.message) << "\n";
    if (failed) return ExitStatus::DrawingFailed;
    return r.issues.empty() && !incomplete ? ExitStatus::Ok : ExitStatus::VerifyIssues;
}

}  // namespace dl
