// Reading arbitrary bytes as a CRD point file. Property: every stored point is finite,
// below 1e9 in magnitude and not at (0, 0).
#include <cmath>
#include <cstdlib>

#include "core/pool.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const dl::CrdPoints pts = dl::parseCRD(dl::Bytes(data, size));
    for (const auto& [n, p] : pts) {
        if (n < 0 || n > 99999) std::abort();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) >= 1e9 || std::fabs(p.y) >= 1e9) std::abort();
        if (p.x == 0 && p.y == 0) std::abort();
    }
    return 0;
}
