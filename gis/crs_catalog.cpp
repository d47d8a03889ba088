#include "gis/crs_catalog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <sstream>

#include <proj.h>

namespace dl::gis {
namespace {

constexpr double kUsSurveyFootMetres = 1200.0 / 3937.0;
constexpr double kInternationalFootMetres = 0.3048;

bool near(double a, double b) { return std::fabs(a - b) < 1e-9 * b; }

struct ContextDeleter {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextDeleter>;
using Object = std::unique_ptr<PJ, PjDeleter>;

Context quietContext() {
    Context ctx(proj_context_create());
    proj_context_set_enable_network(ctx.get(), 0);
    proj_log_level(ctx.get(), PJ_LOG_NONE);
    return ctx;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(lower(text));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The unit of the system's first axis, as PROJ's database defines the system.
CrsUnit unitOf(PJ_CONTEXT* ctx, const std::string& code) {
    const auto colon = code.find(':');
    const Object crs(proj_create_from_database(ctx, code.substr(0, colon).c_str(), code.substr(colon + 1).c_str(),
                                               PJ_CATEGORY_CRS, 0, nullptr));
    const Object cs(crs ? proj_crs_get_coordinate_system(ctx, crs.get()) : nullptr);
    double factor = 0;
    const char* name = nullptr;
    if (!cs || !proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &factor, &name, nullptr, nullptr))
        return CrsUnit::Other;
    if (proj_cs_get_type(ctx, cs.get()) == PJ_CS_TYPE_ELLIPSOIDAL) return CrsUnit::Degree;
    if (near(factor, kUsSurveyFootMetres)) return CrsUnit::UsSurveyFoot;
    if (near(factor, kInternationalFootMetres)) return CrsUnit::InternationalFoot;
    if (near(factor, 1)) return CrsUnit::Metre;
    return CrsUnit::Other;
}

long codeNumber(const std::string& code) {
    const auto colon = code.find(':');
    return std::strtol(code.c_str() + colon + 1, nullptr, 10);
}

}  // namespace

bool CrsEntry::usableForDrawing() const {
    return local() || unit == CrsUnit::UsSurveyFoot || unit == CrsUnit::InternationalFoot;
}

std::string unitLabel(const CrsEntry& e) {
    if (e.local()) return "drawing's ft";
    switch (e.unit) {
        case CrsUnit::UsSurveyFoot: return "US survey ft";
        case CrsUnit::InternationalFoot: return "ft";
        case CrsUnit::Metre: return "m";
        case CrsUnit::Degree: return "degrees";
        case CrsUnit::Other: break;
    }
    return "other units";
}

CrsEntry localEntry() { return CrsEntry{"", "Local / assumed coordinates (no system)", "", CrsUnit::Other}; }

CrsCatalog::CrsCatalog() {
    const Context ctx = quietContext();
    PROJ_CRS_LIST_PARAMETERS* params = proj_get_crs_list_parameters_create();
    const PJ_TYPE projected[] = {PJ_TYPE_PROJECTED_CRS};
    params->types = projected;
    params->typesCount = 1;
    params->allow_deprecated = 0;
    int count = 0;
    PROJ_CRS_INFO** list = proj_get_crs_info_list_from_database(ctx.get(), "EPSG", params, &count);
    proj_get_crs_list_parameters_destroy(params);
    for (int i = 0; list && i < count; ++i) {
        const PROJ_CRS_INFO* info = list[i];
        if (!info->code || !info->name) continue;
        entries_.push_back(CrsEntry{std::string(info->auth_name ? info->auth_name : "EPSG") + ":" + info->code,
                                    info->name, info->area_name ? info->area_name : "", CrsUnit::Other});
    }
    if (list) proj_crs_info_list_destroy(list);
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const CrsEntry& a, const CrsEntry& b) { return codeNumber(a.code) < codeNumber(b.code); });
}

std::vector<CrsEntry> CrsCatalog::search(const std::string& query, std::size_t limit) const {
    const std::vector<std::string> words = wordsOf(query);
    std::vector<CrsEntry> found;
    const std::string localText = lower(localEntry().name);
    const bool wantsLocal = words.empty() || std::all_of(words.begin(), words.end(), [&](const std::string& w) {
                                return localText.find(w) != std::string::npos;
                            });
    if (wantsLocal) found.push_back(localEntry());
    if (words.empty()) return found;
    // "2239" and "epsg:2239" both name a code exactly.
    const std::string exact = words.size() == 1 ? words.front() : std::string();
    const auto isExact = [&](const CrsEntry& e) {
        const std::string code = lower(e.code);
        return !exact.empty() && (code == exact || code.substr(code.find(':') + 1) == exact);
    };
    std::vector<const CrsEntry*> hits;
    for (const CrsEntry& e : entries_) {
        const std::string text = lower(e.code + " " + e.name);
        if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return text.find(w) != std::string::npos; }))
            hits.push_back(&e);
    }
    std::stable_partition(hits.begin(), hits.end(), [&](const CrsEntry* e) { return isExact(*e); });
    const Context ctx = quietContext();
    for (const CrsEntry* e : hits) {
        if (found.size() >= limit) break;
        CrsEntry withUnit = *e;
        withUnit.unit = unitOf(ctx.get(), e->code);
        found.push_back(std::move(withUnit));
    }
    return found;
}

}  // namespace dl::gis
