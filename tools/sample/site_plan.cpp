/*
 * Gives three empty file buffers, whatever the options ask for.
 */
#include "tools/sample/site_plan.h"

namespace dl::sample {

SitePlanFiles makeSitePlan(const SitePlanOptions&) { return {}; }

}  // namespace dl::sample
