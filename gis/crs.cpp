/*
 * Turns user text into coordinate systems through GDAL's spatial references, judges whether a
 * system can hold a drawing in feet and whether the drawing lies in its area of use, and builds
 * point transformations through PROJ. Each PROJ task runs in a fresh context with network access
 * off and logging silenced. Coordinates travel easting or longitude first: parseCrs sets that axis
 * mapping, and each PROJ operation is normalised for visualisation. A Reprojection owns the
 * context its operation was made in.
 */
#include "gis/crs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <ogr_spatialref.h>
#include <proj.h>

namespace dl::gis {
namespace {

// The US survey foot, 1200/3937 m exactly, differs from the international foot by about two parts
// per million.
constexpr double kUsSurveyFoot = 1200.0 / 3937.0;
constexpr double kInternationalFoot = 0.3048;
// State plane zones are used a little beyond the counties they are defined for; a
// drawing further out than this is in the wrong zone or in local coordinates.
constexpr double kAreaMarginDegrees = 0.5;

// A relative tolerance of one part in a billion tells the two feet apart, since they differ by
// about 2e-6, while absorbing rounding in the unit GDAL reports.
bool isUnit(double metres, double unit) { return std::fabs(metres - unit) < 1e-9 * unit; }

std::string metres(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g m", v);
    return buf;
}

// PROJ's own objects, each released once.
struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;
struct CtxDeleter {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
using CtxPtr = std::unique_ptr<PJ_CONTEXT, CtxDeleter>;

// With the network off, PROJ uses only grid files already on disk, and a missing grid is reported
// instead of fetched.
CtxPtr offlineContext() {
    CtxPtr ctx(proj_context_create());
    proj_context_set_enable_network(ctx.get(), 0);
    proj_log_level(ctx.get(), PJ_LOG_NONE);
    return ctx;
}

// Drops one trailing full stop, so PROJ's area description can sit inside parentheses
// mid-sentence.
std::string withoutFinalStop(std::string s) {
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The folders PROJ looks in for grid files.
std::string searchPaths() {
    // An empty search path reads "(none)".
    const PJ_INFO info = proj_info();
    std::string s = info.searchpath ? info.searchpath : "";
    for (auto& c : s)
        if (c == ';') c = ':';
    return s.empty() ? "(none)" : s;
}

// Transforms in GIS order: normalised for visualisation.
std::optional<Pt> transformPoint(PJ* op, Pt p) {
    // A point PROJ cannot transform comes back non-finite and yields none.
    PJ_COORD c = proj_coord(p.x, p.y, 0, 0);
    const PJ_COORD r = proj_trans(op, PJ_FWD, c);
    if (!std::isfinite(r.xy.x) || !std::isfinite(r.xy.y)) return std::nullopt;
    return Pt{r.xy.x, r.xy.y};
}

// The grid files an operation needs that PROJ does not find.
std::vector<std::string> missingGrids(PJ_CONTEXT* ctx, PJ* op) {
    std::vector<std::string> out;
    // Only grids PROJ marks as unavailable are listed, each followed by its link in parentheses
    // when PROJ gives one.
    const int n = proj_coordoperation_get_grid_used_count(ctx, op);
    for (int i = 0; i < n; ++i) {
        const char *shortName = nullptr, *fullName = nullptr, *package = nullptr, *url = nullptr;
        int direct = 0, open = 0, available = 0;
        if (proj_coordoperation_get_grid_used(ctx, op, i, &shortName, &fullName, &package, &url, &direct, &open,
                                              &available) &&
            !available && shortName)
            out.push_back(std::string(shortName) + (url && *url ? std::string(" (") + url + ")" : std::string()));
    }
    return out;
}

// Whether an operation only converts (projects, changes units or axes) within one datum:
// exact, though PROJ states no accuracy for it.
bool onlyConverts(PJ_CONTEXT* ctx, const PJ* op) {
    // A concatenated operation counts only when it has at least one step and every step is a
    // conversion; each step object is released as the loop moves on.
    if (proj_get_type(op) == PJ_TYPE_CONVERSION) return true;
    if (proj_get_type(op) != PJ_TYPE_CONCATENATED_OPERATION) return false;
    const int n = proj_concatoperation_get_step_count(ctx, op);
    for (int i = 0; i < n; ++i) {
        const PjPtr step(proj_concatoperation_get_step(ctx, op, i));
        if (!step || proj_get_type(step.get()) != PJ_TYPE_CONVERSION) return false;
    }
    return n > 0;
}

// The accuracy PROJ states, 0 for a conversion, or -1 when none is stated.
double statedAccuracy(PJ_CONTEXT* ctx, const PJ* op) {
    // PROJ gives a negative accuracy when none is known; a pure conversion is then taken as exact.
    const double a = proj_coordoperation_get_accuracy(ctx, op);
    if (a >= 0) return a;
    return onlyConverts(ctx, op) ? 0 : -1;
}

}  // namespace

struct Reprojection::Proj {
    CtxPtr ctx;
    PjPtr op;
};

std::string Crs::wkt() const {
    // WKT2 in its 2019 form is what the PROJ calls below receive, and wkt1 gives GDAL's WKT1 form.
    // GDAL allocates the text, which CPLFree releases; a failed export yields an empty string.
    char* text = nullptr;
    const char* options[] = {"FORMAT=WKT2_2019", nullptr};
    srs->exportToWkt(&text, options);
    std::string s = text ? text : "";
    CPLFree(text);
    return s;
}

std::string Crs::wkt1() const {
    char* text = nullptr;
    const char* options[] = {"FORMAT=WKT1_GDAL", nullptr};
    srs->exportToWkt(&text, options);
    std::string s = text ? text : "";
    CPLFree(text);
    return s;
}

// 0 unless the root authority is EPSG.
int Crs::epsg() const {
    const char* authority = srs->GetAuthorityName(nullptr);
    const char* code = srs->GetAuthorityCode(nullptr);
    return authority && code && std::string(authority) == "EPSG" ? std::atoi(code) : 0;
}

// Gives the user's text alone when it equals the name, else both: a given "EPSG:4326" with name N
// reads "EPSG:4326 (N)".
std::string Crs::label() const { return given == name ? given : given + " (" + name + ")"; }

std::optional<Crs> parseCrs(const std::string& text, std::string& err) {
    auto srs = std::make_shared<OGRSpatialReference>();
    // The quiet handler keeps GDAL from printing its own parse errors; the failure reaches the
    // caller through err instead.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const OGRErr e = srs->SetFromUserInput(text.c_str());
    CPLPopErrorHandler();
    // Long input, such as pasted WKT, is cut to 57 characters plus "..." for both the message and
    // the label.
    const std::string shown = text.size() > 60 ? text.substr(0, 57) + "..." : text;
    if (e != OGRERR_NONE || (!srs->IsProjected() && !srs->IsGeographic())) {
        err = "\"" + shown + "\" is not a coordinate system PROJ knows";
        return std::nullopt;
    }
    // Longitude or easting comes first whatever the authority's axis order, matching Pt's x and y.
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    Crs c;
    c.given = shown;
    c.name = srs->GetName() ? srs->GetName() : shown;
    c.geographic = srs->IsGeographic();
    // Metres per linear unit, 0.3048 for international feet; 0 marks a geographic system.
    c.unitMetres = c.geographic ? 0 : srs->GetLinearUnits();
    c.srs = std::move(srs);
    return c;
}

Crs detachedCopy(const Crs& c) {
    Crs copy = c;
    // The copy gets its own cloned spatial reference instead of sharing the original's.
    if (c.srs) copy.srs = std::shared_ptr<const OGRSpatialReference>(c.srs->Clone());
    return copy;
}

Crs wgs84() {
    std::string err;
    return *parseCrs("EPSG:4326", err);
}

std::optional<Crs> geographicOf(const Crs& c) {
    // A geographic system is returned as it is; otherwise its base geographic system comes back,
    // with the same axis order and its name standing as the given text.
    if (c.geographic) return c;
    auto srs = std::shared_ptr<OGRSpatialReference>(c.srs->CloneGeogCS());
    if (!srs) return std::nullopt;
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    Crs g;
    g.name = srs->GetName() ? srs->GetName() : "";
    g.given = g.name;
    g.geographic = true;
    g.unitMetres = 0;
    g.srs = std::move(srs);
    return g;
}

std::string refusalAsDrawingCrs(const Crs& c) {
    // An empty string means accepted, and only a projected system in US survey or international
    // feet is accepted.
    if (!c.geographic && (isUnit(c.unitMetres, kUsSurveyFoot) || isUnit(c.unitMetres, kInternationalFoot))) return {};
    // 1 m per unit reads "metres"; any other unit is named by its size in metres, such as "0.2 m
    // units".
    const std::string unit = c.geographic ? "degrees" : isUnit(c.unitMetres, 1) ? "metres" : metres(c.unitMetres) + " units";
    return c.label() + " is in " + unit +
           "; a drawing is in feet, so its coordinate system must be one in US survey feet or international feet"
           " (a system in other units can be the target, --to)";
}

std::string refusalOutsideArea(const Crs& c, double minx, double miny, double maxx, double maxy, LonLatBox* box) {
    const CtxPtr ctx = offlineContext();
    const PjPtr crs(proj_create(ctx.get(), c.wkt().c_str()));
    const PjPtr geog(crs ? proj_crs_get_geodetic_crs(ctx.get(), crs.get()) : nullptr);
    PjPtr raw(geog ? proj_create_crs_to_crs_from_pj(ctx.get(), crs.get(), geog.get(), nullptr, nullptr) : nullptr);
    const PjPtr op(raw ? proj_normalize_for_visualization(ctx.get(), raw.get()) : nullptr);
    double w = -180, s = -90, e = 180, n = 90;
    const char* area = nullptr;
    // `known` only decides whether the area's description is quoted in the refusal.
    const bool known = crs && proj_get_area_of_use(ctx.get(), crs.get(), &w, &s, &e, &n, &area) && w <= e;
    // Starts inverted, so the first transformed point sets every side.
    LonLatBox got{1e9, 1e9, -1e9, -1e9};
    bool inside = op != nullptr;
    for (int i = 0; i < 9 && inside; ++i) {   // corners, edge midpoints and the centre
        // i % 3 and i / 3 pick the fractions 0, 1/2 and 1 across and up the box: i = 5 is the
        // midpoint of the east edge. The loop stops at the first point that fails or falls outside
        // the area of use widened by kAreaMarginDegrees.
        const Pt p{minx + (maxx - minx) * (i % 3) / 2, miny + (maxy - miny) * (i / 3) / 2};
        const auto ll = transformPoint(op.get(), p);
        inside = ll && std::fabs(ll->x) <= 180 && std::fabs(ll->y) <= 90 && ll->x >= w - kAreaMarginDegrees &&
                 ll->x <= e + kAreaMarginDegrees && ll->y >= s - kAreaMarginDegrees && ll->y <= n + kAreaMarginDegrees;
        if (ll) got = {std::min(got.west, ll->x), std::min(got.south, ll->y), std::max(got.east, ll->x),
                       std::max(got.north, ll->y)};
    }
    if (inside) {
        // The box is written only on acceptance, and it spans the nine longitude/latitude points.
        if (box) *box = got;
        return {};
    }
    return "the drawing does not lie where " + c.label() + " is used" +
           (known && area ? " (" + withoutFinalStop(area) + ")" : std::string()) +
           ": the zone may be the wrong one, or the drawing is in local (assumed) coordinates"
           " \xE2\x80\x94 georeference it by control points with --control FILE.csv";
}

std::unique_ptr<Reprojection> Reprojection::make(const Crs& from, const Crs& to, double toleranceMetres,
                                                 const std::optional<LonLatBox>& area, std::string& err) {
    CtxPtr ctx = offlineContext();
    const PjPtr src(proj_create(ctx.get(), from.wkt().c_str()));
    const PjPtr dst(proj_create(ctx.get(), to.wkt().c_str()));
    if (!src || !dst) {
        err = "PROJ cannot use " + (src ? to : from).label();
        return nullptr;
    }
    PJ_OPERATION_FACTORY_CONTEXT* f = proj_create_operation_factory_context(ctx.get(), nullptr);
    // Operations needing absent grids stay in the list, only sorted behind the others, so their
    // files can be named; ballpark transformations are left out entirely.
    proj_operation_factory_context_set_grid_availability_use(ctx.get(), f, PROJ_GRID_AVAILABILITY_USED_FOR_SORTING);
    proj_operation_factory_context_set_allow_ballpark_transformations(ctx.get(), f, 0);
    proj_operation_factory_context_set_spatial_criterion(ctx.get(), f, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    if (area) proj_operation_factory_context_set_area_of_interest(ctx.get(), f, area->west, area->south, area->east, area->north);
    PJ_OBJ_LIST* ops = proj_create_operations(ctx.get(), src.get(), dst.get(), f);
    proj_operation_factory_context_destroy(f);
    const int count = ops ? proj_list_get_count(ops) : 0;
    std::unique_ptr<Reprojection> chosen;
    std::string needsGrid, tooCoarse;
    // Walks PROJ's list in its order and takes the first operation that states an accuracy, can be
    // instantiated and is within tolerance. Only the first grid refusal and the first too-coarse
    // one are kept, for the message when none qualifies.
    for (int i = 0; i < count && !chosen; ++i) {
        PjPtr op(proj_list_get(ctx.get(), ops, i));
        const double accuracy = statedAccuracy(ctx.get(), op.get());
        const char* name = proj_get_name(op.get());
        if (accuracy < 0) continue;   // no stated accuracy
        if (!proj_coordoperation_is_instantiable(ctx.get(), op.get())) {
            const auto grids = missingGrids(ctx.get(), op.get());
            if (needsGrid.empty() && !grids.empty())
                needsGrid = std::string(name ? name : "the transformation") + " needs the grid file " + grids.front() +
                            ", which PROJ does not find; it looks in " + searchPaths() +
                            " \xE2\x80\x94 put the file in one of them";
            continue;
        }
        if (accuracy > toleranceMetres) {
            // The --accuracy value is the metres text without its " m": an accuracy of 2 gives "2
            // m" and so "--accuracy 2".
            if (tooCoarse.empty())
                tooCoarse = "the best transformation PROJ offers (" + std::string(name ? name : "") + ") is accurate to " +
                            metres(accuracy) + ", beyond the tolerance of " + metres(toleranceMetres) +
                            " \xE2\x80\x94 give --accuracy " + metres(accuracy).substr(0, metres(accuracy).size() - 2) +
                            " to accept it";
            continue;
        }
        PjPtr norm(proj_normalize_for_visualization(ctx.get(), op.get()));
        if (!norm) continue;
        chosen.reset(new Reprojection());
        chosen->description_ = name ? name : "";
        chosen->accuracy_ = accuracy;
        chosen->proj_ = std::make_unique<Proj>(Proj{nullptr, std::move(norm)});
    }
    if (ops) proj_list_destroy(ops);
    if (!chosen) {
        // When both refusals were met, both are reported; with neither, no operation of stated
        // accuracy was on offer.
        err = "from " + from.label() + " to " + to.label() + ": " +
              (!needsGrid.empty() && !tooCoarse.empty() ? needsGrid + "; or else: " + tooCoarse
               : !needsGrid.empty() ? needsGrid
               : !tooCoarse.empty() ? tooCoarse
                                    : "PROJ offers no transformation of stated accuracy, only a ballpark one, which"
                                      " can be metres off");
        return nullptr;
    }
    // The context moves in only now, after every PROJ call here that needs it; the chosen
    // operation was made in it.
    chosen->proj_->ctx = std::move(ctx);
    return chosen;
}

Reprojection::~Reprojection() {
    // The operation is released while the context it was made in still lives.
    if (proj_) proj_->op.reset();   // before its context
}

// None where PROJ cannot transform the point; x and y are in the source system, easting or
// longitude first.
std::optional<Pt> Reprojection::apply(Pt p) const { return transformPoint(proj_->op.get(), p); }

}  // namespace dl::gis
