// The exit statuses of draftlens-convert, stated once; every mode returns one of these.
#pragma once

namespace dl {

enum class ExitStatus : int {
    Ok = 0,              // all good
    VerifyIssues = 1,    // a DXF did not verify, or an output was drawn from a drawing that lost
                         // records on the way in (it is written all the same, and stderr says so)
    UsageOrIo = 2,       // a usage error, or an input or output that cannot be read or written
    DrawingFailed = 3,   // a drawing could not be built
};

}  // namespace dl
