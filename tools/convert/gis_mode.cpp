#include "tools/convert/gis_mode.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cmath>
#include <iostream>

#include "gis/database.h"
#include "gis/gis_output.h"
#include "tools/convert/inputs.h"

namespace dl {
namespace {

// A database output's connection may carry a password: no message shows it.
void complain(const std::string& msg) { std::cerr << "draftlens-convert: " << gis::maskedPasswords(msg) << "\n"; }

std::optional<double> positiveNumber(const std::string& s) {
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || !(v > 0)) return std::nullopt;
    return v;
}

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

}  // namespace

ExitStatus runGis(const std::string& out, const std::vector<std::string>& files, Toggles toggles, const GisArgs& args) {
    std::string err;
    gis::GisOptions o;
    o.toggles = toggles;
    if (args.accuracy && !(o.accuracyMetres = positiveNumber(*args.accuracy).value_or(0))) {
        complain("--accuracy takes metres, a positive number, not \"" + *args.accuracy + "\"");
        return ExitStatus::UsageOrIo;
    }
    if (args.tolerance && !(o.toleranceFeet = positiveNumber(*args.tolerance).value_or(0))) {
        complain("--tolerance takes feet, a positive number, not \"" + *args.tolerance + "\"");
        return ExitStatus::UsageOrIo;
    }
    std::optional<gis::Crs> given;
    if (args.crs && !(given = gis::parseCrs(*args.crs, err))) {
        complain("--crs: " + err);
        return ExitStatus::UsageOrIo;
    }
    if (args.to && !(o.target = gis::parseCrs(*args.to, err))) {
        complain("--to: " + err);
        return ExitStatus::UsageOrIo;
    }
    const auto in = loadDrawingInputs(files, err);
    if (!in) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    if (args.control) {
        const auto bytes = readWholeFile(*args.control, err);
        if (!bytes) {
            complain(err);
            return ExitStatus::UsageOrIo;
        }
        const auto pointOf = [&](int number) -> std::optional<Pt> {
            if (!in->crd) return std::nullopt;
            const auto it = in->crd->find(number);
            return it == in->crd->end() ? std::nullopt : std::optional<Pt>(it->second);
        };
        if (!(o.control = gis::parseControlFile(textOf(*bytes), pointOf, err))) {
            complain(*args.control + ": " + err);
            return ExitStatus::UsageOrIo;
        }
    }

    // Each drawing built, with its system: --crs, else its NAME.prj.
    const CrdPoints* crd = in->crd ? &*in->crd : nullptr;
    const std::vector<SurveyPoint> points = surveyPointsOf(*in);
    std::vector<Model> models;
    models.reserve(in->drawings.size());
    std::vector<gis::GisDrawing> drawings;
    bool failed = false;
    for (const DrawingFiles& d : in->drawings) {
        try {
            models.push_back(buildModel(pl1Of(*in, d), pl2Of(*in, d), crd));
        } catch (const std::exception& e) {
            complain(d.stem + ": " + e.what());
            failed = true;
            continue;
        }
        if (models.back().ents.empty()) {   // an empty or junk file: a layer of nothing is no output
            complain(d.stem + ": not written \u2014 the drawing holds nothing to draw");
            failed = true;
            continue;
        }
        gis::GisDrawing g{d.stem, &models.back(), given, points};
        if (const auto prj = args.crs ? std::nullopt : prjBeside(*in, d)) {
            const auto bytes = readWholeFile(*prj, err);
            if (!bytes || !(g.crs = gis::parseCrs(textOf(*bytes), err))) {
                complain(*prj + ": " + err);
                return ExitStatus::UsageOrIo;
            }
        }
        drawings.push_back(std::move(g));
    }
    if (drawings.empty()) return ExitStatus::DrawingFailed;

    const gis::GisResult r = writeWithoutInterruption(out, drawings, o);
    std::cerr << gis::maskedPasswords(r.notes);
    if (r.status == gis::GisResult::Status::Refused) {
        complain(r.message);
        return ExitStatus::UsageOrIo;
    }
    for (const std::string& issue : r.issues) complain(out + ": " + issue);
    std::cout << gis::maskedPasswords(r.message) << "\n";
    if (failed) return ExitStatus::DrawingFailed;
    return r.issues.empty() ? ExitStatus::Ok : ExitStatus::VerifyIssues;
}

}  // namespace dl
