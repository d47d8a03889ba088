// --cogo: the report panel's typed coordinate geometry for scripts and checks. The same
// entry text (point numbers, or a starting point and courses; survey/cogo.h) over the
// points of a CRD file gives the same report table, as CSV or aligned text, and with
// --adjust the traverse adjusted by the compass rule, whose points --pnezd saves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/convert/exit_status.h"

namespace dl {

struct CogoArgs {
    std::optional<std::string> text;    // the entry
    bool adjust = false;
    std::optional<std::string> pnezd;   // where the adjusted points go
    bool on() const { return text.has_value(); }
    bool used() const { return adjust || pnezd; }
};

// Whether a report path names CSV or text (.csv, .txt in any letter case).
bool isCogoReportPath(const std::string& path);

// Prints the table (aligned text) or writes it to `out` (CSV or text by its ending); the
// entry that cannot be read or names a point the CRD file lacks: a message, exit 2.
// `crdFile` may be absent when the traverse starts at coordinates.
ExitStatus runCogo(const CogoArgs& args, const std::optional<std::string>& out, const std::optional<std::string>& crdFile);

}  // namespace dl
