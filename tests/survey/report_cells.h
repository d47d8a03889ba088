// Reading survey report tables in tests.
#pragma once

#include <numbers>
#include <string>

#include "survey/survey.h"

namespace dl::test {

inline constexpr double kDegToRad = std::numbers::pi / 180;

// The value of a summary line ("label", value, unit) with its unit, "500.00 ft", or ""
// when the table has none.
inline std::string valueOf(const ReportTable& t, const std::string& label) {
    for (const auto& row : t.rows)
        if (row.size() == 3 && row[0] == label) return row[1] + (row[2].empty() ? "" : " " + row[2]);
    return "";
}

}  // namespace dl::test
