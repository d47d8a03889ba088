// The control-point fit and the control file, checked against a least-squares solution
// worked out here from the normal equations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "gis/control.h"

namespace dl::gis {
namespace {

// Solves the 4 x 4 normal equations of grid = [a -b; b a] local + t for (a, b, tx, ty)
// by Gaussian elimination with partial pivoting.
std::array<double, 4> normalEquationSolution(const std::vector<ControlPoint>& pts) {
    // m is the augmented normal matrix. Columns 0 to 3 accumulate AᵀA, and column 4 accumulates
    // Aᵀl, for the unknowns (a, b, tx, ty).
    double m[4][5] = {};
    // Each observation equation adds its rank-one term, row·rowᵀ, and row times its observed
    // value, so the order of the points does not matter.
    auto addRow = [&](const std::array<double, 4>& row, double l) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) m[i][j] += row[i] * row[j];
            m[i][4] += row[i] * l;
        }
    };
    for (const ControlPoint& c : pts) {
        // grid.x = a·x − b·y + tx gives coefficients (x, −y, 1, 0), and grid.y = b·x + a·y + ty
        // gives (y, x, 0, 1). For local (100, 0) these are (100, 0, 1, 0) and (0, 100, 0, 1).
        addRow({c.local.x, -c.local.y, 1, 0}, c.grid.x);
        addRow({c.local.y, c.local.x, 0, 1}, c.grid.y);
    }
    // This is Gauss–Jordan elimination: each column is cleared in every other row, above and
    // below. The matrix ends diagonal, and no back substitution is needed. The pivot row is the
    // one with the largest magnitude in the column.
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        for (int j = 0; j < 5; ++j) std::swap(m[col][j], m[pivot][j]);
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            // f is chosen so that row r's entry in this column becomes zero.
            const double f = m[r][col] / m[col][col];
            for (int j = 0; j < 5; ++j) m[r][j] -= f * m[col][j];
        }
    }
    // With the matrix diagonal, each unknown is its right-hand side over its pivot.
    return {m[0][4] / m[0][0], m[1][4] / m[1][1], m[2][4] / m[2][2], m[3][4] / m[3][3]};
}

// Four local points near the sample's survey, taken to a state plane by a known
// transformation, with a few hundredths of a foot of noise on the grid values.
std::vector<ControlPoint> noisyControl(double scale, double rotation, Pt shift) {
    // The points span about 620 ft east and 500 ft north, so scale and rotation come from
    // baselines of several hundred feet.
    const Pt local[] = {{12000, 8000}, {12600, 8050}, {12550, 8500}, {11980, 8420}};
    const Pt noise[] = {{0.02, -0.01}, {-0.015, 0.02}, {0.01, 0.012}, {-0.018, -0.02}};
    std::vector<ControlPoint> out;
    for (int i = 0; i < 4; ++i) {
        // a = s·cos θ and b = s·sin θ, the same for every point, form the similarity [a −b; b a].
        const double a = scale * std::cos(rotation), b = scale * std::sin(rotation);
        const Pt p = local[i];
        out.push_back({std::to_string(i + 1), p,
                       {a * p.x - b * p.y + shift.x + noise[i].x, b * p.x + a * p.y + shift.y + noise[i].y}});
    }
    return out;
}

TEST(ControlFit, RecoversScaleRotationAndShiftWithTheLeastSquaresResiduals) {
    const double scale = 0.99996, rotation = 1.25 * std::numbers::pi / 180;
    const Pt shift{6'088'000, 2'093'000};
    const auto pts = noisyControl(scale, rotation, shift);
    std::string err;
    const auto fit = fitSimilarity(pts, err);
    ASSERT_TRUE(fit) << err;
    // Two hundredths of noise over some 600 feet: the scale within 2e-5, the rotation
    // within 10 seconds.
    EXPECT_NEAR(fit->tf.scale(), scale, 2e-5);
    // Ten arc-seconds in radians: 10·π/180/3600 ≈ 4.85e-5.
    EXPECT_NEAR(fit->tf.rotation(), rotation, 10 * std::numbers::pi / 180 / 3600);
    // The shift at the survey's centre, where it is well determined.
    const Pt centre = fit->tf.apply({12280, 8240});
    const double a = scale * std::cos(rotation), b = scale * std::sin(rotation);
    // The expected value is the noise-free transformation, so the tolerance allows for noise about
    // the size of one point's own.
    EXPECT_NEAR(centre.x, a * 12280 - b * 8240 + shift.x, 0.02);
    EXPECT_NEAR(centre.y, b * 12280 + a * 8240 + shift.y, 0.02);

    // The residuals are rebuilt from an independent least-squares solution, so fitSimilarity's
    // residuals and rms are checked against something other than themselves.
    const auto p = normalEquationSolution(pts);
    double sum = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Pt l = pts[i].local;
        const Pt r{pts[i].grid.x - (p[0] * l.x - p[1] * l.y + p[2]), pts[i].grid.y - (p[1] * l.x + p[0] * l.y + p[3])};
        EXPECT_NEAR(fit->residuals[i].x, r.x, 1e-6) << i;
        EXPECT_NEAR(fit->residuals[i].y, r.y, 1e-6) << i;
        sum += r.x * r.x + r.y * r.y;
    }
    // The rms is taken per point: the squared 2-D residual lengths are summed, divided by 4 points
    // and square-rooted.
    EXPECT_NEAR(fit->rms, std::sqrt(sum / pts.size()), 1e-7);
    // Eight equations for four unknowns leave four degrees of freedom, so the fit cannot absorb
    // all the noise.
    EXPECT_GT(fit->rms, 0.005);   // the noise shows
    EXPECT_LT(fit->largest, 0.05);
}

TEST(ControlFit, TwoPointsFitExactlyAndSaySo) {
    // Point 2 is 100 east of point 1 locally but 100 north on the grid. The baseline turns from
    // east to north, giving rotation +90° and scale 100/100 = 1.
    const std::vector<ControlPoint> two = {{"1", {0, 0}, {1000, 2000}}, {"2", {100, 0}, {1000, 2100}}};
    std::string err;
    const auto fit = fitSimilarity(two, err);
    ASSERT_TRUE(fit) << err;
    EXPECT_NEAR(fit->tf.scale(), 1, 1e-12);
    EXPECT_NEAR(fit->tf.rotation(), std::numbers::pi / 2, 1e-12);
    // Two points give four equations for four unknowns, so the fit is exact and the report says
    // there is no check.
    EXPECT_LT(fit->largest, 1e-9);
    const std::string report = fitReport(two, *fit);
    EXPECT_NE(report.find("no check"), std::string::npos) << report;
    // The literal is split so that the \xB0 escape does not run into the following "00".
    EXPECT_NE(report.find("rotation 90\xC2\xB0" "00'00.0\""), std::string::npos) << report;
}

TEST(ControlFit, RefusesTooFewOrCoincidentPoints) {
    std::string err;
    // One point gives only two equations for the four unknowns.
    EXPECT_FALSE(fitSimilarity({{"1", {0, 0}, {5, 5}}}, err));
    EXPECT_NE(err.find("at least two"), std::string::npos) << err;
    // Two points at the same local position leave scale and rotation undetermined, so this is
    // refused as well.
    EXPECT_FALSE(fitSimilarity({{"1", {3, 3}, {5, 5}}, {"2", {3, 3}, {9, 9}}}, err));
}

TEST(ControlFile, ReadsBothFormsWithCommentsAndAHeader) {
    // Only point 7 is known to the lookup, at (12000, 8000).
    const PointLookup crd = [](int n) -> std::optional<Pt> {
        if (n == 7) return Pt{12000, 8000};
        return std::nullopt;
    };
    struct Case {
        const char* text;
        // points is checked only when errorPart is empty.
        std::size_t points;          // 0: refused
        const char* errorPart;
    };
    const Case cases[] = {
        {"LOCAL,GRID_N,GRID_E\n7, 2093000.5, 6088000.25  # the iron pipe\n\n8000,12600,2093100,6088600\n", 2, ""},
        {"# only comments\n   \n", 0 + 0, ""},
        {"7,2093000\n", 0, "line 1: expected"},
        {"header\n9,1,2\n", 0, "line 2: point 9 is not among the CRD points"},
        {"7,1,2\nx,1,2\n", 0, "line 2: expected"},
        {"7.5,1,2\n", 0, "\"7.5\" is not a point number"},
    };
    for (const Case& c : cases) {
        std::string err;
        const auto pts = parseControlFile(c.text, crd, err);
        // A non-empty errorPart marks a case that must be refused.
        if (*c.errorPart) {
            EXPECT_FALSE(pts) << c.text;
            EXPECT_NE(err.find(c.errorPart), std::string::npos) << c.text << " -> " << err;
            continue;
        }
        ASSERT_TRUE(pts) << c.text << " -> " << err;
        EXPECT_EQ(pts->size(), c.points) << c.text;
    }
    std::string err;
    const auto pts = parseControlFile(cases[0].text, crd, err);
    ASSERT_TRUE(pts);
    EXPECT_EQ((*pts)[0].local, (Pt{12000, 8000}));
    // The file gives northing before easting, and Pt holds easting as x.
    EXPECT_EQ((*pts)[0].grid, (Pt{6088000.25, 2093000.5}));   // easting first inside
    // The four-value form is also northing first, so 8000,12600 becomes x 12600, y 8000.
    EXPECT_EQ((*pts)[1].local, (Pt{12600, 8000}));
    EXPECT_EQ((*pts)[1].grid, (Pt{6088600, 2093100}));
}

TEST(ControlFit, DegreesMinutesSeconds) {
    const double second = std::numbers::pi / 180 / 3600;
    // 45.64 seconds rounds to one decimal, 45.6.
    EXPECT_EQ(degreesMinutesSeconds((1 * 3600 + 23 * 60 + 45.64) * second), "1\xC2\xB0" "23'45.6\"");
    // −59.96 seconds rounds to 60.0, which carries into one minute. The minus sign stays even with
    // zero degrees.
    EXPECT_EQ(degreesMinutesSeconds(-59.96 * second), "-0\xC2\xB0" "01'00.0\"");
    EXPECT_EQ(degreesMinutesSeconds(0), "0\xC2\xB0" "00'00.0\"");
}

}  // namespace
}  // namespace dl::gis
