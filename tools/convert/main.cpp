// draftlens-convert: the headless front end over the drawing core and export/.
//
// Exit status: 0 all good, 1 verification issues, 2 usage or I/O error, 3 a drawing failed
// (tools/convert/exit_status.h).
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "core/model.h"
#include "core/pl1.h"
#include "tools/convert/cogo_mode.h"
#include "tools/convert/convert.h"
#include "tools/convert/exit_status.h"
#include "tools/convert/index_mode.h"
#include "tools/convert/inputs.h"
#include "core/files.h"
#include "tools/convert/gis_mode.h"
#include "tools/convert/parcels_mode.h"
#include "tools/convert/plot_mode.h"
#include "tools/convert/tree_mode.h"
#include "tools/convert/summary.h"

namespace {

using dl::ExitStatus;

// Printed for --help or -h, and after every usage error. Its option text should match what
// parseArgs accepts.
const char* kUsageText =
    "usage: draftlens-convert [-j N] [--stitch] [--sheet] -o OUT FILE...\n"
    "       draftlens-convert -r [-j N] [--force] [--stitch] [--sheet] -o OUTDIR/ DIR...\n"
    "       draftlens-convert --check FILE.dxf\n"
    "       draftlens-convert --summary [--stitch] [--sheet] FILE...\n"
    "       draftlens-convert --points -o OUT.csv FILE.CRD...\n"
    "       draftlens-convert --index ARCHIVE.db DIR...\n"
    "       draftlens-convert --search [--match] ARCHIVE.db TEXT...\n"
    "       draftlens-convert --near ARCHIVE.db NORTH EAST RADIUS\n"
    "       draftlens-convert --plot [--paper NAME] [--scale N|fit|sheet] [--landscape|--portrait]\n"
    "                         [--color] [--tile] [--margin IN] [--pen-widths FILE] [--stitch] [--sheet]\n"
    "                         [--crs CRS] -o OUT.pdf FILE...\n"
    "       draftlens-convert --plot [...] [--dpi N] -o OUT.png FILE...   (or -o OUT.svg)\n"
    "       draftlens-convert --plot [...] --format pdf|png|svg -o DIR/ FILE...\n"
    "       draftlens-convert --gis [--crs CRS] [--to CRS] [--control FILE.csv] [--stitch] [--sheet]\n"
    "                         -o OUT.gpkg|OUT.geojson|OUT.kml|DIR/|PG:\"dbname=...\" FILE...\n"
    "       draftlens-convert --gis -r [--crs CRS] [--to CRS] [--format gpkg|geojson|kml|shp] [-j N]\n"
    "                         [--force] -o OUTDIR/ DIR...\n"
    "       draftlens-convert --parcels [--layers L,...] [--tolerance FT] [--stitch] [--sheet] -o OUT.csv FILE...\n"
    "       draftlens-convert --legal NAME [--begin N] [--counterclockwise] [--layers L,...] [--tolerance FT]\n"
    "                         [-o OUT.txt] FILE...\n"
    "       draftlens-convert --landxml [--crs CRS] [--layers L,...] [--tolerance FT] -o OUT.xml FILE...\n"
    "       draftlens-convert --cogo TEXT [--adjust] [--pnezd POINTS.csv] [-o OUT.csv|OUT.txt] [FILE.CRD]\n"
    "\n"
    "  -o OUT.zip  convert every drawing (NAME.PL1 with NAME.PL2; CRD files supply points)\n"
    "              to DXF, verify it, and pack the files as NAME.dxf into one ZIP archive\n"
    "  -o DIR/     write one NAME.dxf per drawing into the folder (made if missing)\n"
    "  -j N        convert on N workers (every core by default); the outputs are the same\n"
    "              on any number\n"
    "  -o OUT.dxf  write the one drawing given as a DXF file\n"
    "  -r          convert every drawing below the folders into OUTDIR/<same path>/NAME.dxf,\n"
    "              on N workers (-j), with OUTDIR/manifest.csv;\n"
    "              drawings whose inputs and options are unchanged since the last run are\n"
    "              passed over unless --force\n"
    "  --check     verify a DXF file and print each issue as LINE: MESSAGE\n"
    "  --summary   build each drawing and print one line of JSON statistics per drawing,\n"
    "              in stem order\n"
    "  --points    write the points of the last CRD file as PNEZD lines (P,N,E,Z,D)\n"
    "  --stitch    include the stitch lines that bridge gaps in contour chains\n"
    "  --sheet     place the title sheet over the drawing\n"
    "  --plot      plot to scale: one PDF with a page (or a set of tiles) per drawing, or\n"
    "              one PNG or SVG image of one drawing, or one file per drawing in DIR/\n"
    "  --paper     sheet (the drawing's own, the default), ANSI-A..ANSI-E, ARCH-A..ARCH-E,\n"
    "              A4..A0, letter, legal, tabloid\n"
    "  --scale     N: 1 inch = N feet; fit; sheet: the placed sheet at the drawing's scale\n"
    "              (the default with --sheet when the drawing has one, otherwise fit)\n"
    "  --tile      split a drawing that does not fit the paper over several pages (PDF)\n"
    "  --color     pen colours instead of black on white\n"
    "  --margin    inches kept free around a fitted drawing (0.25; 0 on sheet paper)\n"
    "  --dpi       PNG resolution (150)\n"
    "  --pen-widths  line widths by pen, one \"PEN WIDTH_MM\" a line (# comments); pens left\n"
    "              out keep the default 1 0.13, 2 0.35, 3 0.50, 4 0.25, 5 0.18, 6 0.18, 7 0.25,\n"
    "              8 0.13\n"
    "  --index     make or update the archive index ARCHIVE.db (SQLite) of every drawing\n"
    "              below the folders: texts, extents, statistics and CRD points; only\n"
    "              drawings whose files changed are read again, and drawings no longer\n"
    "              found are dropped\n"
    "  --search    texts holding every word of TEXT, punctuation as typed (a trailing *\n"
    "              makes a prefix), best first, one a line: PATH<TAB>TEXT<TAB>X<TAB>Y;\n"
    "              with --match, TEXT is a full-text query (\"a phrase\", OR, NOT, NEAR)\n"
    "  --near      drawings whose extents come within RADIUS feet of the point, nearest\n"
    "              first, one a line: PATH<TAB>DISTANCE (feet, 0.00 inside)\n"
    "  --gis       GIS layers (lines, curves, texts, symbols, points) in a GeoPackage,\n"
    "              GeoJSON, KML, a folder of Shapefiles (DIR/) or a PostGIS database\n"
    "              (PG:\"dbname=... host=...\", a drawing's rows replaced), read back and checked\n"
    "  --crs       the drawing's coordinate system (EPSG:N or any text PROJ reads), in US\n"
    "              survey or international feet; else NAME.prj beside the drawing; with\n"
    "              --plot, the PDF is georeferenced in it\n"
    "  --to        reproject to this system (GeoJSON and KML: always WGS 84)\n"
    "  --accuracy  metres a reprojection's stated accuracy must meet (0.1)\n"
    "  --control   control points LOCAL,GRID_N,GRID_E or LOCAL_N,LOCAL_E,GRID_N,GRID_E\n"
    "              for a drawing in local coordinates\n"
    "  --tolerance feet a control point's residual may reach (0.10); with the parcel modes,\n"
    "              feet within which line ends meet (0.01)\n"
    "  --parcels   the closed outlines of the parcel layers as parcels, one CSV row each:\n"
    "              drawing, name, area, perimeter, courses, centroid\n"
    "  --layers    the layers that bound parcels, by name or number (default: those named\n"
    "              for boundaries, lots, parcels, rights of way (ROW) and easements)\n"
    "  --legal     the legal description of the parcel NAME (its lot label or number)\n"
    "  --begin     the corner to begin at: N counts the corners clockwise from the most\n"
    "              north-westerly one (1)\n"
    "  --counterclockwise  run the courses counter-clockwise\n"
    "  --landxml   LandXML 1.2 of the parcels and the CRD points\n"
    "  --cogo      the report of the entry TEXT over the points of FILE.CRD: point numbers\n"
    "              (\"1 3 4 2 1\") for their inverse, or a start (a point number or N,E) and\n"
    "              courses after \";\" (\"1; N 86 58 48 W 512.39; C R 1000 D 16 38 00 L\") for\n"
    "              the record traverse and its closure; aligned text on stdout, or -o\n"
    "  --adjust    adjust the traverse by the compass rule\n"
    "  --pnezd     write the adjusted points as PNEZD lines\n"
    "  --gis -r    GIS layers of every drawing below the folders, one OUTDIR/<same path>/\n"
    "              NAME.gpkg each (--format: .geojson, .kml, or NAME/ of Shapefiles), with\n"
    "              the system, the transformation and its stated accuracy in the manifest\n"
    "\n"
    "Outputs are written whole and then renamed into place. Exit status: 0 all good,\n"
    "1 verification issues, 2 usage or I/O error, 3 a drawing failed.\n";

// Filled by parseArgs and then read once by run to choose a single mode.
struct Options {
    bool summary = false;
    bool check = false;
    bool plot = false;
    bool points = false;
    bool tree = false;
    std::optional<std::string> workers;   // -j as given
    int jobs = 0;                          // -j as a number; 0: every core
    dl::TreeArgs treeArgs;
    dl::PlotArgs plotArgs;
    dl::GisArgs gisArgs;
    dl::ParcelArgs parcelArgs;
    dl::CogoArgs cogoArgs;
    std::optional<std::string> out;
    dl::Toggles toggles;
    std::vector<std::string> files;
};

// The plotting option that takes a value, or none.
std::optional<std::string>* plotValue(dl::PlotArgs& p, const std::string& a) {
    // Only these plotting options take a value. --landscape, --portrait, --color and --tile are
    // flags handled in parseArgs. --format is kept here, and --gis -r reads it from plotArgs.
    if (a == "--paper") return &p.paper;
    if (a == "--scale") return &p.scale;
    if (a == "--dpi") return &p.dpi;
    if (a == "--format") return &p.format;
    if (a == "--margin") return &p.margin;
    if (a == "--pen-widths") return &p.penWidths;
    return nullptr;
}

// 1 to 256 workers, or 0 for text that is not such a number.
int workerCount(const std::string& text) {
    // The whole text must be a decimal number from 1 to 256. Examples: "8" gives 8, while "0",
    // "300", "4x" and "" all give 0, the error value.
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() && n >= 1 && n <= 256 ? n : 0;
}

bool usesPlotOptions(const dl::PlotArgs& p) {
    // This is true for a value option or a flag given. It lets the other modes refuse plotting
    // options they do not use.
    return p.paper || p.scale || p.dpi || p.format || p.margin || p.penWidths || p.landscape || p.portrait ||
           p.color || p.tile;
}

// The parcel modes' checks; --tolerance, read as the GIS option, is theirs here.
bool parcelModeArgs(Options& o, std::string& err) {
    dl::ParcelArgs& p = o.parcelArgs;
    // --tolerance was parsed into gisArgs. It is moved out here, so the GIS checks below no longer
    // see it, and the parcel modes take it.
    p.tolerance = std::exchange(o.gisArgs.tolerance, std::nullopt);
    // Each bool adds 1, so a count above 1 means two parcel modes were given at once.
    if (int(p.parcels) + int(p.landxml) + int(p.legal.has_value()) > 1) err = "give only one of --parcels, --legal and --landxml";
    else if (o.summary || o.check || o.plot || o.points || o.tree || o.gisArgs.on || o.workers || usesPlotOptions(o.plotArgs))
        err = "the parcel modes go with no other mode";
    else if (!p.legal && !o.out) err = p.parcels ? "--parcels needs -o OUT.csv" : "--landxml needs -o OUT.xml";
    else if (o.gisArgs.control || o.gisArgs.to || o.gisArgs.accuracy || (o.gisArgs.crs && !p.landxml))
        err = "of the coordinate system options only --crs goes with --landxml";
    else if (!p.legal && (p.begin || p.counterclockwise)) err = "--begin and --counterclockwise go with --legal";
    else if (o.files.empty()) err = "no input files";
    return err.empty();
}
bool cogoModeArgs(const Options& o, std::string& err) {
    const dl::CogoArgs& c = o.cogoArgs;
    // --cogo refuses even --stitch and --sheet, along with every other mode's options.
    if (o.summary || o.check || o.plot || o.points || o.tree || o.gisArgs.on || o.gisArgs.used() || o.parcelArgs.on() ||
        o.parcelArgs.used() || o.workers || usesPlotOptions(o.plotArgs) || o.toggles.stitchOn || o.toggles.sheetOn)
        err = "--cogo goes with no other mode";
    else if (c.pnezd && !c.adjust) err = "--pnezd writes the adjusted points: give --adjust";
    else if (o.out && !dl::isCogoReportPath(*o.out)) err = "--cogo writes OUT.csv or OUT.txt, not " + *o.out;
    else if (o.files.size() > 1) err = "--cogo takes one CRD file (quote the entry: --cogo \"1 3 4 2 1\")";
    else if (o.files.size() == 1 && dl::fileExtension(dl::baseName(o.files.front())) != "CRD")
        err = "--cogo reads a CRD file; " + o.files.front() + " is not one";
    return err.empty();
}
// A plot takes the drawing's coordinate system, for a georeferenced PDF, and no other GIS option.
bool onlyCrs(const dl::GisArgs& g) { return g.crs && !g.to && !g.control && !g.accuracy && !g.tolerance; }
// The plotting options but --format, which --gis -r takes too.
dl::PlotArgs withoutFormat(dl::PlotArgs p) {
    // With --format gone, --gis -r can be checked for the other plotting options while its
    // --format is still allowed.
    p.format.reset();
    return p;
}

bool parseArgs(int argc, char** argv, Options& o, std::string& err) {
    // Set by "--". Every later argument is then a file, even one that begins with '-'.
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An empty argument, or one not starting with '-', is an input file.
        if (onlyFiles || a.empty() || a[0] != '-') o.files.push_back(a);
        else if (a == "--") onlyFiles = true;
        else if (a == "--summary") o.summary = true;
        else if (a == "--check") o.check = true;
        else if (a == "--stitch") o.toggles.stitchOn = true;
        else if (a == "--sheet") o.toggles.sheetOn = true;
        else if (a == "--plot") o.plot = true;
        else if (a == "--points") o.points = true;
        else if (a == "--gis") o.gisArgs.on = true;
        else if (a == "--parcels") o.parcelArgs.parcels = true;
        else if (a == "--landxml") o.parcelArgs.landxml = true;
        else if (a == "--counterclockwise") o.parcelArgs.counterclockwise = true;
        else if (a == "--adjust") o.cogoArgs.adjust = true;
        else if (a == "-r") o.tree = true;
        else if (a == "--force") o.treeArgs.force = true;
        else if (a == "-j") {
            // Each value option needs a next argument. That argument is taken as it stands, even
            // when it begins with '-'.
            if (i + 1 >= argc) {
                err = "-j needs a number of workers";
                return false;
            }
            o.workers = argv[++i];
        }
        else if (a == "--landscape") o.plotArgs.landscape = true;
        else if (a == "--portrait") o.plotArgs.portrait = true;
        else if (a == "--color" || a == "--colour") o.plotArgs.color = true;
        else if (a == "--tile") o.plotArgs.tile = true;
        else if (std::optional<std::string>* value = plotValue(o.plotArgs, a)) {
            if (i + 1 >= argc) {
                err = a + " needs a value";
                return false;
            }
            *value = argv[++i];
        } else if (std::optional<std::string>* parcelValue = o.parcelArgs.valueOf(a)) {
            if (i + 1 >= argc) {
                err = a + " needs a value";
                return false;
            }
            *parcelValue = argv[++i];
        } else if (std::optional<std::string>* gisValue = o.gisArgs.valueOf(a)) {
            if (i + 1 >= argc) {
                err = a + " needs a value";
                return false;
            }
            *gisValue = argv[++i];
        } else if (a == "--cogo" || a == "--pnezd") {
            if (i + 1 >= argc) {
                err = a + " needs a value";
                return false;
            }
            (a == "--cogo" ? o.cogoArgs.text : o.cogoArgs.pnezd) = argv[++i];
        } else if (a == "-o") {
            // -o refuses an empty path as well as a missing one.
            if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
                err = "-o needs an output path";
                return false;
            }
            o.out = argv[++i];
        } else {
            err = "unknown option " + a;
            return false;
        }
    }
    // --cogo is checked first and gets its own rules. --adjust or --pnezd without --cogo is an
    // error.
    if (o.cogoArgs.on()) return cogoModeArgs(o, err);
    if (o.cogoArgs.used()) {
        err = "--adjust and --pnezd go with --cogo";
        return false;
    }
    // The parcel modes come next, so the general checks below apply only to the remaining modes.
    if (o.parcelArgs.on()) return parcelModeArgs(o, err);
    // --plot, --points and --gis all write through -o. So the one mode that may be chosen is -o,
    // --check or --summary.
    const int modes = int(o.summary) + int(o.check) + int(o.out.has_value());
    const bool gisTree = o.gisArgs.on && o.tree;
    // The checks run in order, and the first one that fails sets the message. Example: "--gis
    // --plot" with no -o reports the pairing, not the missing -o.
    if (o.gisArgs.on && (o.plot || o.points)) err = "--gis does not go with --plot or --points";
    else if (o.plot && o.points) err = "give only one of --plot and --points";
    else if (o.gisArgs.on && !o.out) err = "--gis needs -o OUT";
    else if ((o.plot || o.points) && !o.out) err = o.plot ? "--plot needs -o OUT" : "--points needs -o OUT.csv";
    else if (modes == 0) err = "nothing to do: give -o OUT, --check or --summary";
    else if (modes > 1) err = "give only one of -o, --check and --summary";
    else if (o.files.empty()) err = "no input files";
    else if (o.check && o.files.size() != 1) err = "--check takes one DXF file";
    else if (gisTree && usesPlotOptions(withoutFormat(o.plotArgs))) err = "the paper, scale and image options go with --plot";
    else if (!o.plot && !gisTree && usesPlotOptions(o.plotArgs)) err = "the paper, scale and image options go with --plot";
    else if (!o.tree && o.treeArgs.force) err = "--force goes with -r";
    else if (o.parcelArgs.used()) err = "--layers, --begin and --counterclockwise go with the parcel modes";
    else if (!o.gisArgs.on && o.gisArgs.used() && !(o.plot && onlyCrs(o.gisArgs)))
        err = "the coordinate system and control options go with --gis (--crs also with --plot)";
    else if (o.workers && (o.plot || o.points || (o.gisArgs.on && !o.tree) || !o.out))
        err = "-j goes with -r and the conversions to DXF";
    else if (o.tree && (o.plot || o.points)) err = "-r converts to DXF; it does not go with --plot or --points";
    else if (o.workers && !(o.jobs = workerCount(*o.workers)))
        err = "-j takes a number of workers from 1 to 256, not \"" + *o.workers + "\"";
    return err.empty();
}

ExitStatus runSummary(const Options& o) {
    std::string err;
    // The run stops, with nothing printed to stdout, when a file cannot be read or no PL1 is
    // given.
    auto in = dl::loadDrawingInputs(o.files, err);
    if (!in) {
        std::cerr << "draftlens-convert: " << err << "\n";
        return ExitStatus::UsageOrIo;
    }
    ExitStatus status = ExitStatus::Ok;
    // A null pointer tells buildModel that no CRD points were given.
    const dl::CrdPoints* crd = in->crd ? &*in->crd : nullptr;
    for (const auto& d : in->drawings) {
        try {
            const dl::Model m = dl::buildModel(dl::pl1Of(*in, d), dl::pl2Of(*in, d), crd);
            std::cout << dl::summaryJson(d.stem, m, o.toggles) << "\n";
        } catch (const std::exception& e) {
            // A drawing that fails to build still gets its own JSON line. The loop goes on, and
            // the run ends DrawingFailed.
            std::cout << dl::failureJson(d.stem, e.what()) << "\n";
            status = ExitStatus::DrawingFailed;
        }
    }
    return status;
}

// The arguments are checked; the build of this front end with the plotting or the GIS
// code (`helper`, installed beside this program or in libexec) takes them over from here.
// Returns only when it cannot be started.
[[maybe_unused]] ExitStatus handOver(const char* helper, const char* what, char** argv) {
    // The helper is looked for beside this program or in ../libexec/draftlens relative to it,
    // through besideThisProgram.
    const std::string path = dl::besideThisProgram(helper, "../libexec/draftlens");
    ::execv(path.c_str(), argv);
    // execv returns only on failure. errno then gives the reason printed here.
    std::cerr << "draftlens-convert: cannot " << what << ": " << path << ": " << std::strerror(errno) << "\n";
    return ExitStatus::UsageOrIo;
}

ExitStatus run(int argc, char** argv) {
    Options o;
    std::string err;
    // Help is shown only when it is the sole argument. Otherwise "-h" reaches parseArgs and is
    // refused as an unknown option.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsageText;
        return ExitStatus::Ok;
    }
    // The index modes take their arguments as they stand, so that -5 may be a coordinate.
    if (const auto status = dl::runIndexCommand(std::vector<std::string>(argv + 1, argv + argc), err)) {
        // A usage error still returns the status runIndexCommand gave, with the usage text after
        // the message.
        if (!err.empty()) std::cerr << "draftlens-convert: " << err << "\n\n" << kUsageText;
        return *status;
    }
    if (!parseArgs(argc, argv, o, err)) {
        std::cerr << "draftlens-convert: " << err << "\n\n" << kUsageText;
        return ExitStatus::UsageOrIo;
    }
    // The dispatch order follows the order of parseArgs's checks. Each mode reached here has
    // passed the checks that make *o.out valid where it is dereferenced.
    if (o.cogoArgs.on())
        return dl::runCogo(o.cogoArgs, o.out, o.files.empty() ? std::nullopt : std::optional(o.files.front()));
    // parcelModeArgs demanded -o for --parcels, so *o.out is set. --legal receives the optional as
    // it stands.
    if (o.parcelArgs.parcels) return dl::runParcels(*o.out, o.files, o.toggles, o.parcelArgs);
    if (o.parcelArgs.legal) return dl::runLegal(o.out, o.files, o.toggles, o.parcelArgs);
    if (o.parcelArgs.landxml) {
#if defined(DL_WITH_GIS)
        // --crs is passed on, since parseArgs lets it through with --landxml.
        return dl::runLandXml(*o.out, o.files, o.toggles, o.parcelArgs, o.gisArgs.crs);
#elif defined(DL_GIS_HELPER)
        return handOver(DL_GIS_HELPER, "write LandXML", argv);
#else
        std::cerr << "draftlens-convert: this build has no LandXML output\n";
        return ExitStatus::UsageOrIo;
#endif
    }
    if (o.summary) return runSummary(o);
    // parseArgs has made sure --check came with exactly one file.
    if (o.check) return dl::runCheck(o.files.front());
    if (o.points) return dl::runPoints(*o.out, o.files);
    if (o.gisArgs.on) {
#if defined(DL_WITH_GIS)
        if (o.tree) {
            // -j is copied into the tree options here; 0 means every core.
            o.treeArgs.workers = o.jobs;
            return dl::runGisTree(*o.out, o.files, o.toggles, o.gisArgs, o.treeArgs, o.plotArgs.format);
        }
        return dl::runGis(*o.out, o.files, o.toggles, o.gisArgs);
#elif defined(DL_GIS_HELPER)
        return handOver(DL_GIS_HELPER, "write GIS output", argv);
#else
        std::cerr << "draftlens-convert: this build has no GIS output\n";
        return ExitStatus::UsageOrIo;
#endif
    }
    if (o.tree) {
        o.treeArgs.workers = o.jobs;
        return dl::runTree(*o.out, o.files, o.toggles, o.treeArgs);
    }
    if (o.plot) {
#if defined(DL_WITH_PLOT)
        // --crs was parsed into gisArgs, and it reaches the plot only through this copy.
        o.plotArgs.crs = o.gisArgs.crs;
        return dl::runPlot(*o.out, o.files, o.toggles, o.plotArgs);
#elif defined(DL_PLOT_HELPER)
        return handOver(DL_PLOT_HELPER, "plot", argv);
#else
        std::cerr << "draftlens-convert: this build has no plotting (it was built without Qt)\n";
        return ExitStatus::UsageOrIo;
#endif
    }
    // What remains is plain conversion to DXF through -o, on o.jobs workers, where 0 means every
    // core.
    return dl::runConvert(*o.out, o.files, o.toggles, unsigned(o.jobs));
}

}  // namespace

// The ExitStatus value is the process exit code: 0 to 3, as the usage text lists them.
int main(int argc, char** argv) { return static_cast<int>(run(argc, argv)); }
