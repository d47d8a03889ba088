/*
 * Turns the plotting options and a set of drawing inputs into one PDF, PNG or SVG file, or into
 * one file per drawing in a folder. runPlot checks every option through planOf before any input is
 * read. It then loads the drawings, and layOut builds each drawing's scene, request, layout and
 * coordinate system into a Plotted. render paints those jobs, and pdfOf georeferences the pages
 * whose system is known. Plotted keeps its scenes and systems in deques, so appending never moves
 * the elements that its jobs and system pointers refer to.
 */
#include "tools/convert/plot_mode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <iostream>

#include "core/pl1.h"
#include "gis/crs.h"
#include "gis/gis_output.h"
#include "gis/prj.h"
#include "plot/render.h"
#include "core/files.h"
#include "export/loss.h"
#include "tools/convert/complain.h"
#include "tools/convert/inputs.h"
#include "tools/convert/plot_georef.h"

namespace dl {
namespace {

enum class PlotFormat { Pdf, Png, Svg };

// Only ASCII capitals change; other bytes are kept as they are, so "PDF" and "Pdf" both become
// "pdf".
std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The match ignores case; any other name gives no format, which planOf reports as an error.
std::optional<PlotFormat> formatNamed(const std::string& name) {
    const std::string n = lowered(name);
    if (n == "pdf") return PlotFormat::Pdf;
    if (n == "png") return PlotFormat::Png;
    if (n == "svg") return PlotFormat::Svg;
    return std::nullopt;
}

// Any value other than Pdf or Png gives ".svg".
const char* extensionOf(PlotFormat f) { return f == PlotFormat::Pdf ? ".pdf" : f == PlotFormat::Png ? ".png" : ".svg"; }

// For the unknown-paper message: kSheetPaper first, then each named paper, separated by ", ".
std::string knownPapers() {
    std::string names(kSheetPaper);
    for (const Paper& p : namedPapers()) names += ", " + p.name;
    return names;
}

// 64 * 1024 = 65536 bytes; the limit is checked after the whole file has been read.
constexpr std::size_t kLargestPenFile = 64 * 1024;

// The pen table of a --pen-widths file.
std::optional<PenWidths> penWidthsFrom(const std::string& path, std::string& err) {
    const auto bytes = readWholeFile(path, err);
    // The comma expression sets err and then returns no table; the same pattern recurs throughout
    // this file.
    if (!bytes) return err = "--pen-widths: " + err, std::nullopt;
    if (bytes->size() > kLargestPenFile)
        return err = "--pen-widths " + path + ": larger than a pen table can be (64 KB)", std::nullopt;
    std::string why;
    const auto pens = parsePenWidths(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), why);
    if (!pens) err = "--pen-widths " + path + ": " + why;
    return pens;
}

// Everything the options say, checked before any file is read.
struct PlotPlan {
    PlotFormat format = PlotFormat::Pdf;
    // Set when the output names a folder; a folder with no --format keeps the Pdf default.
    bool toFolder = false;
    PlotRequest request;
    // Lets requestFor tell an explicit --scale from the default one in request.
    bool scaleGiven = false;
    PlotLook look;
    // Changed only by a --dpi given with PNG output.
    double dpi = kDefaultPngDpi;
    std::optional<gis::Crs> crs;   // --crs: every drawing's system
};

// The checks run in order, and the first failure sets err and returns nothing. The format must be
// settled first, because the --tile, --dpi and --crs checks depend on it.
std::optional<PlotPlan> planOf(const std::string& out, const PlotArgs& a, std::string& err) {
    PlotPlan plan;
    plan.toFolder = namesFolder(out);
    if (a.format) {
        const auto f = formatNamed(*a.format);
        if (!f) return err = "--format takes pdf, png or svg, not \"" + *a.format + "\"", std::nullopt;
        // --format is refused for single-file output, whose format comes from its extension
        // instead.
        if (!plan.toFolder) return err = "--format writes one file per drawing: give -o DIR/", std::nullopt;
        plan.format = *f;
    } else if (!plan.toFolder) {
        // The extension match ignores case: "site.PNG" gives Png, and "site.txt" gives the error
        // below.
        if (endsWithAnyCase(out, ".pdf")) plan.format = PlotFormat::Pdf;
        else if (endsWithAnyCase(out, ".png")) plan.format = PlotFormat::Png;
        else if (endsWithAnyCase(out, ".svg")) plan.format = PlotFormat::Svg;
        else return err = "--plot writes OUT.pdf, OUT.png, OUT.svg or, with --format, DIR/", std::nullopt;
    }
    if (a.paper) {
        // This only checks that the paper name is known; the request stores the name, not the
        // looked-up paper.
        if (!paperNamed(*a.paper, Model{}))
            return err = "unknown paper \"" + *a.paper + "\"; known: " + knownPapers(), std::nullopt;
        plan.request.paper = *a.paper;
    }
    if (a.scale) {
        const auto s = parsePlotScale(*a.scale);
        if (!s) return err = "--scale takes feet per inch (a positive number), fit or sheet, not \"" + *a.scale + "\"",
                       std::nullopt;
        plan.request.scale = *s;
        plan.scaleGiven = true;
    }
    // Both flags together are an error; with neither flag the orientation is Auto.
    if (a.landscape && a.portrait) return err = "give only one of --landscape and --portrait", std::nullopt;
    plan.request.orientation = a.landscape ? Orientation::Landscape
                               : a.portrait ? Orientation::Portrait
                                            : Orientation::Auto;
    if (a.margin) {
        const auto m = positiveNumber(*a.margin, true);
        if (!m) return err = "--margin takes inches (a number of 0 or more), not \"" + *a.margin + "\"", std::nullopt;
        plan.request.margin = *m;
    }
    if (a.tile && plan.format != PlotFormat::Pdf) return err = "--tile needs PDF output", std::nullopt;
    plan.request.tile = a.tile;
    if (a.dpi) {
        // The number is parsed first, but a non-PNG format is reported before a bad value; the
        // accepted range is 1 to 2400 inclusive, so 0.5 and 3000 are both refused.
        const auto d = positiveNumber(*a.dpi, false);
        if (plan.format != PlotFormat::Png) return err = "--dpi applies to PNG output", std::nullopt;
        if (!d || *d < 1 || *d > 2400) return err = "--dpi takes a resolution from 1 to 2400, not \"" + *a.dpi + "\"", std::nullopt;
        plan.dpi = *d;
    }
    if (a.crs) {
        // --crs is refused for non-PDF output; a parse failure keeps parseCrs's message after the
        // "--crs: " prefix, and a system refused as a drawing system is reported with its reason.
        if (plan.format != PlotFormat::Pdf) return err = "--crs georeferences PDF plots", std::nullopt;
        if (!(plan.crs = gis::parseCrs(*a.crs, err))) return err = "--crs: " + err, std::nullopt;
        if (std::string why = gis::refusalAsDrawingCrs(*plan.crs); !why.empty()) return err = "--crs: " + why, std::nullopt;
    }
    plan.look.color = a.color;
    if (a.penWidths) {
        // penWidthsFrom has already written a prefixed message into err, so this returns without
        // adding to it.
        const auto pens = penWidthsFrom(*a.penWidths, err);
        if (!pens) return std::nullopt;
        plan.look.pens = *pens;
    }
    return plan;
}

// The request for one drawing: without a stated scale, the placed sheet's own scale when
// the sheet is shown, otherwise fit.
PlotRequest requestFor(const PlotPlan& plan, const Scene& s) {
    // With --scale given, the plan's request is used unchanged. Otherwise the scale is Sheet when
    // the sheet toggle is on and the model has a sheetTf, and Fit in every other case.
    PlotRequest r = plan.request;
    if (!plan.scaleGiven) r.scale.kind = s.toggles.sheetOn && s.model->sheetTf ? PlotScale::Sheet : PlotScale::Fit;
    return r;
}

// The drawings that build, each with its scene and layout; failures are listed.
struct Plotted {
    // Appending to a deque leaves earlier elements in place, so the &s held by each job stays
    // valid as more drawings are added.
    std::deque<Scene> scenes;         // the jobs point into these
    std::vector<PlotJob> jobs;
    // jobs, names and crs grow together, so index i in each of them refers to the same drawing.
    std::vector<std::string> names;
    std::deque<gis::Crs> systems;     // the drawings' systems point into these
    std::vector<const gis::Crs*> crs; // each job's system, none when its PDF pages are not georeferenced
    bool failed = false;              // a drawing did not build, or has nothing to plot
    // Set when a layout error is not a drawing fault, or when the drawing's system is refused;
    // runPlot then writes nothing.
    bool refused = false;             // the request does not suit a drawing
    bool incomplete = false;          // a drawing lost records on the way in
};

// What to do when a plot does not fit on one page, for the note that says so.
const char* remedy(const PlotPlan& plan) {
    // With --tile already given there is nothing to suggest; PDF output points to --tile, and PNG
    // or SVG output to a larger paper or fit.
    if (plan.request.tile) return "";
    return plan.format == PlotFormat::Pdf ? " (--tile splits it)"
                                          : " (a larger paper or --scale fit puts it on one page; PDF with --tile "
                                            "splits it)";
}

// "row 1, column 1; row 1, column 2": the tiles a layout left out.
std::string tilesText(const std::vector<std::string>& labels) {
    // The labels are joined with "; "; an empty list gives an empty string.
    std::string out;
    for (const std::string& l : labels) out += (out.empty() ? "" : "; ") + l;
    return out;
}

// The drawing's coordinate system for a georeferenced PDF: --crs, else its NAME.prj; none
// without either. A system the drawing cannot be in, or one whose area of use the
// drawing lies outside, is refused (`why`): the plot would put it at the wrong place.
std::optional<gis::Crs> systemOf(const Inputs& in, const DrawingFiles& d, const PlotPlan& plan, const Scene& s,
                                 std::string& why) {
    // --crs takes precedence over the .prj; it was already checked against refusalAsDrawingCrs in
    // planOf, so only a system read from a .prj is checked here.
    std::optional<gis::Crs> crs = plan.crs;
    if (!crs) {
        const auto prj = gis::prjBeside(in.files[*d.pl1].path);
        // With no .prj the result is none and why stays empty, so the drawing is plotted without
        // georeferencing.
        if (!prj) return std::nullopt;
        if (!(crs = gis::readPrj(*prj, why))) return std::nullopt;
        if (std::string wrong = gis::refusalAsDrawingCrs(*crs); !wrong.empty()) return why = *prj + ": " + wrong, std::nullopt;
    }
    // The area-of-use check applies to both sources; an empty reason accepts the system.
    why = gis::refusalAsDrawingPlace(*crs, *s.model, s.toggles);
    return why.empty() ? crs : std::nullopt;
}

Plotted layOut(const Inputs& in, const PlotPlan& plan, Toggles toggles) {
    Plotted p;
    // Null when the inputs hold no CRD points.
    const CrdPoints* crd = in.crd ? &*in.crd : nullptr;
    for (const DrawingFiles& d : in.drawings) {
        Model m;
        // A model that throws while building marks the run as failed, and the loop moves on to the
        // next drawing.
        try {
            m = buildModel(pl1Of(in, d), pl2Of(in, d), crd);
        } catch (const std::exception& e) {
            std::cerr << d.stem << ": not plotted — " << e.what() << "\n";
            p.failed = true;
            continue;
        }
        // A drawing that lost records is still plotted; it only lowers the exit status to
        // VerifyIssues.
        if (sayWhatWasLost(d.stem, m)) p.incomplete = true;
        const Scene& s = p.scenes.emplace_back(sceneOf(std::move(m), toggles));
        const PlotRequest request = requestFor(plan, s);
        const std::optional<PlotContent> content = wholeDrawing(s, 0);
        // Empty content counts as a failure only when the scale is not Sheet; a sheet-scale plot
        // is laid out even with nothing drawn on it.
        if (!content && request.scale.kind != PlotScale::Sheet) {
            std::cerr << d.stem << ": not plotted — " << kNothingToDraw << "\n";
            p.failed = true;
            continue;
        }
        const PlotLayout layout = layoutFor(s, request, content.value_or(PlotContent{}));
        // A note is not fatal; it is printed with its remedy, and layout continues.
        if (!layout.note.empty()) std::cerr << d.stem << ": " << layout.note << remedy(plan) << "\n";
        if (!layout.error.empty()) {
            std::cerr << d.stem << ": " << layout.error << "\n";
            (layout.drawingFault ? p.failed : p.refused) = true;
            continue;
        }
        if (!layout.leftOut.empty())
            std::cerr << d.stem << ": " << layout.leftOut.size() << " empty sheets left out: " << tilesText(layout.leftOut)
                      << "\n";
        std::string why;
        // Only PDF output looks for a system; PNG and SVG always get none with an empty reason.
        const auto crs = plan.format == PlotFormat::Pdf ? systemOf(in, d, plan, s, why) : std::nullopt;
        if (!why.empty()) {
            std::cerr << d.stem << ": " << why << "\n";
            p.refused = true;
            continue;
        }
        // Each job gets either a pointer into systems or a null pointer, which keeps crs the same
        // length as jobs.
        p.crs.push_back(crs ? &p.systems.emplace_back(*crs) : nullptr);
        p.jobs.push_back({&s, QString::fromStdString(d.stem), layout});
        p.names.push_back(d.stem);
    }
    return p;
}

// A PDF, georeferenced on the pages of the drawings whose system is known.
std::optional<QByteArray> pdfOf(const PlotPlan& plan, const std::vector<PlotJob>& jobs,
                                const std::vector<const gis::Crs*>& crs, const std::vector<std::string>& names,
                                const QString& title, std::string& err) {
    // Every job is painted into one PDF first; georeferencing rewrites those bytes afterwards.
    const QByteArray painted = plotPdf(jobs, plan.look, title);
    std::vector<GeorefPages> drawings;
    bool any = false;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        drawings.push_back({&jobs[i].layout.pages, crs[i], names[i]});
        any = any || crs[i];
    }
    // When no job has a system, the painted bytes are returned as they are.
    if (!any) return painted;
    const auto pdf = georeferencedPdf(std::string_view(painted.constData(), std::size_t(painted.size())), drawings, err);
    // A failure to georeference returns nothing, with err set by georeferencedPdf.
    if (!pdf) return std::nullopt;
    return QByteArray(pdf->data(), qsizetype(pdf->size()));
}

std::optional<QByteArray> render(const PlotPlan& plan, const std::vector<PlotJob>& jobs,
                                 const std::vector<const gis::Crs*>& crs, const std::vector<std::string>& names,
                                 const QString& title, std::string& err) {
    switch (plan.format) {
        case PlotFormat::Pdf: return pdfOf(plan, jobs, crs, names, title, err);
        // SVG and PNG draw only the first job. runPlot ensures this is the only job, either by
        // requiring one drawing for single-file output or by passing one job at a time to a
        // folder.
        case PlotFormat::Svg: return plotSvg(jobs.front(), plan.look, title);
        case PlotFormat::Png: {
            QString why;
            auto png = plotPng(jobs.front(), plan.look, plan.dpi, why);
            if (!png) err = why.toStdString();
            return png;
        }
    }
    // Reached only for a value outside the three enumerators.
    return std::nullopt;
}

// A folder plot stops at the first file it cannot make; the files before it stay.
void stoppedAt(const std::string& path, std::size_t written) {
    // The message depends on the count: 0 gives "no file was written", 1 gives "1 file was written
    // before it", and 3 gives "3 files were written before it".
    complain("stopped at " + path + ": " +
             (written == 0 ? std::string("no file was written")
                           : std::to_string(written) + (written == 1 ? " file was" : " files were") +
                                 " written before it (listed above); the drawings after it were not plotted"));
}

bool writeOut(const std::string& path, const QByteArray& bytes) {
    std::string err;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // On failure the writer's message is shown through complain, and false is returned.
    if (!writeFileAtomically(path, std::span(data, std::size_t(bytes.size())), err)) {
        complain(err);
        return false;
    }
    return true;
}

// "; georeferenced in EPSG:2239 (NAD83 / Georgia East (ftUS))", naming each system once;
// empty when no page is georeferenced.
std::string georeferencedIn(const std::vector<const gis::Crs*>& crs) {
    std::vector<std::string> labels;
    for (const gis::Crs* c : crs)
        if (c && std::find(labels.begin(), labels.end(), c->label()) == labels.end()) labels.push_back(c->label());
    std::string s;
    for (const std::string& l : labels) s += (s.empty() ? "; georeferenced in " : ", ") + l;
    return s;
}

std::size_t pagesOf(const std::vector<PlotJob>& jobs) {
    std::size_t n = 0;
    for (const PlotJob& j : jobs) n += j.layout.pages.size();
    return n;
}

}  // namespace

// The order is options, inputs, the drawing count check, layout and then writing, so a usage error
// stops the run before any drawing is built.
ExitStatus runPlot(const std::string& out, const std::vector<std::string>& files, Toggles toggles,
                   const PlotArgs& args) {
    std::string err;
    const auto plan = planOf(out, args, err);
    if (!plan) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    const auto in = loadDrawingInputs(files, err);
    if (!in) {
        complain(err);
        return ExitStatus::UsageOrIo;
    }
    // Single-file PNG and SVG output needs exactly one drawing; a single PDF may hold any number
    // of drawings.
    if (!plan->toFolder && plan->format != PlotFormat::Pdf && in->drawings.size() != 1) {
        complain("-o " + out + " takes exactly one drawing; the inputs hold " + std::to_string(in->drawings.size()));
        return ExitStatus::UsageOrIo;
    }
    // Kept alive until runPlot returns, so it spans both layout and rendering.
    const OffscreenPainting painting("draftlens-convert");
    removeTemporaryFilesOnSignal();

    const Plotted p = layOut(*in, *plan, toggles);
    // A single refused drawing stops the whole run before any file is written, even when other
    // drawings were laid out.
    if (p.refused) return ExitStatus::UsageOrIo;   // nothing written: the options do not suit a drawing
    if (p.jobs.empty()) {
        complain("no drawing could be plotted");
        return ExitStatus::DrawingFailed;
    }
    // Precedence: any failed drawing gives DrawingFailed, then lost records give VerifyIssues, and
    // otherwise the status is Ok.
    const ExitStatus done = p.failed ? ExitStatus::DrawingFailed : p.incomplete ? ExitStatus::VerifyIssues : ExitStatus::Ok;
    if (plan->toFolder) {
        const auto folder = outputFolder(out, err);
        if (!folder) return complain(err), ExitStatus::UsageOrIo;
        const std::string& dir = *folder;
        for (std::size_t i = 0; i < p.jobs.size(); ++i) {
            const auto bytes =
                render(*plan, {p.jobs[i]}, {p.crs[i]}, {p.names[i]}, QString::fromStdString(p.names[i]), err);
            // The path is dir followed directly by the stem and the extension; with PNG output, a
            // stem of LOT7 gives dir + "LOT7.png".
            const std::string path = dir + p.names[i] + extensionOf(plan->format);
            if (!bytes) complain(p.names[i] + ": " + err);
            // The loop stops at the first file that cannot be rendered or written; files already
            // written stay in place.
            if (!bytes || !writeOut(path, *bytes)) return stoppedAt(path, i), ExitStatus::UsageOrIo;
            std::cout << path << ": " << bytes->size() << " bytes" << georeferencedIn({p.crs[i]}) << "\n";
        }
        return done;
    }
    std::string title;
    // The names are joined with ", " to form the document title.
    for (const std::string& n : p.names) title += (title.empty() ? "" : ", ") + n;
    const auto bytes = render(*plan, p.jobs, p.crs, p.names, QString::fromStdString(title), err);
    if (!bytes) return complain(err), ExitStatus::UsageOrIo;
    if (!writeOut(out, *bytes)) return ExitStatus::UsageOrIo;
    // The word follows the count: 1 gives "page", and any other count gives "pages".
    std::cout << out << ": " << pagesOf(p.jobs) << (pagesOf(p.jobs) == 1 ? " page, " : " pages, ") << bytes->size()
              << " bytes" << georeferencedIn(p.crs) << "\n";
    return done;
}

}  // namespace dl
