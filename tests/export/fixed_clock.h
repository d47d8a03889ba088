// A clock that always reads 5 March 2025, 14:07:09: ZIPs made with it compare byte for
// byte from one run to the next.
#pragma once

#include "export/zip.h"

namespace dl::test {

inline const ZipTime kMarch5 = {2025, 3, 5, 14, 7, 9};
inline ZipTime fixedClock() { return kMarch5; }

}  // namespace dl::test
