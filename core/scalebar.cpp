// Graphic scale bars. A 'G' record only marks where a bar belongs; the bar itself is
// four scale units long (one unit = one sheet unit = the drawing scale in feet), its
// first unit divided into tenths, labelled in feet and captioned.
#include "core/scalebar.h"

#include <algorithm>
#include <cmath>

#include "core/rounding.h"

namespace dl {
namespace {

bool isWholeNonNegative(double v) { return v >= 0 && v == std::floor(v); }

// The figure rotation most figures share: counts per distinct value (-0 is 0), whole
// numbers from 0 up first, then the rest in order of first occurrence; ties go to the
// earlier value in that order.
std::pair<double, int> prevailingRotation(const std::vector<double>& irots) {
    std::vector<std::pair<double, int>> counts;  // in first-occurrence order
    for (double r : irots) {
        const double v = r == 0 ? 0.0 : r;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == v; });
        if (it == counts.end()) counts.emplace_back(v, 1);
        else ++it->second;
    }
    const auto wholeEnd =
        std::stable_partition(counts.begin(), counts.end(), [](const auto& c) { return isWholeNonNegative(c.first); });
    std::stable_sort(counts.begin(), wholeEnd, [](const auto& a, const auto& b) { return a.first < b.first; });
    std::pair<double, int> best{0, 0};
    for (const auto& c : counts)
        if (c.second > best.second) best = c;
    return best;
}

struct BarFrame {
    double x, y, c, s;
    Pt at(double a, double p) const { return {x + c * a - s * p, y + s * a + c * p}; }
};

void addBar(Model& m, const ScaleAnchor& g, double bth, double S) {
    const BarFrame f{g.x, g.y, std::cos(bth), std::sin(bth)};
    const double H = S / 5, T = S / 10, L4 = 4 * S;
    auto line = [&](double a1, double p1, double a2, double p2) {
        const Pt u = f.at(a1, p1), v = f.at(a2, p2);
        m.ents.push_back(Entity{g.layer, Line{u.x, u.y, v.x, v.y, 'A', std::nullopt}});
    };
    auto text = [&](std::string s, double a, double p) {
        const Pt u = f.at(a, p);
        m.ents.push_back(Entity{g.layer, Text{std::move(s), T, u.x, u.y, bth, std::nullopt, std::nullopt}});
    };
    for (double p : {0.0, T, H}) line(0, p, L4, p);                 // lower edge, middle line, upper edge
    for (int k = 0; k <= 10; ++k) line(k * T, 0, k * T, H);         // the first unit in tenths
    for (double a : {2 * S, 3 * S, 4 * S}) line(a, 0, a, H);
    for (int k = 0; k <= 4; ++k) {
        // The zero stands at the end of the divided unit, which counts back from it.
        const double feet = roundHalfUp(std::fabs(static_cast<double>(k - 1)) * S);
        text(std::to_string(static_cast<long long>(feet)), k * S, 0.267 * S);
    }
    text("GRAPHIC SCALE - FEET", 0, -0.167 * S);
}

}  // namespace

double scaleBarRotation(const std::optional<SheetTf>& sheetTf, const std::vector<double>& irots) {
    const double start = sheetTf ? sheetTf->th : 0.0;
    if ((start == 0 || std::isnan(start)) && !irots.empty()) {
        const auto [mode, n] = prevailingRotation(irots);
        if (n >= 3) return -mode;
    }
    return start;
}

void addScaleBars(Model& m, const std::vector<ScaleAnchor>& gbars, const std::vector<double>& irots, double scale) {
    if (gbars.empty()) return;
    const double bth = scaleBarRotation(m.sheetTf, irots);
    for (const ScaleAnchor& g : gbars) addBar(m, g, bth, scale);
}

}  // namespace dl
