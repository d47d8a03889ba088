// A generated site plan: a surveyed subdivision far from the origin, with its title
// sheet near the origin. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <vector>

namespace dl::sample {

struct SitePlanFiles {
    std::vector<std::uint8_t> pl1, pl2, crd;
};

struct SitePlanOptions {
    std::size_t records = 0;     // 0: the ordinary sample; otherwise grow to about this many records
    std::uint32_t seed = 1;
    bool lettering = false;      // each grown block also labelled, curved and furnished densely
};

SitePlanFiles makeSitePlan(const SitePlanOptions& o);

}  // namespace dl::sample
