/*
 * Runs the --cogo mode. It reads the points of an optional CRD file and hands them, with the entry
 * text, to cogoReport. When asked, it saves the adjusted points as PNEZD, then prints the report
 * table or writes it to a file. Every failure is reported through complain and ends with the
 * UsageOrIo status.
 */
#include "tools/convert/cogo_mode.h"

#include <iostream>

#include "core/bytes.h"
#include "core/files.h"
#include "core/pool.h"
#include "export/pnezd.h"
#include "survey/cogo.h"
#include "tools/convert/complain.h"

namespace dl {
namespace {

// Writes the whole text through writeFileAtomically and reports its error here, so a false result
// only tells the caller to stop with UsageOrIo.
bool write(const std::string& path, const std::string& text) {
    std::string err;
    if (writeFileAtomically(path, asBytes(text), err)) return true;
    complain(err);
    return false;
}

}  // namespace

bool isCogoReportPath(const std::string& path) { return endsWithAnyCase(path, ".csv") || endsWithAnyCase(path, ".txt"); }

ExitStatus runCogo(const CogoArgs& args, const std::optional<std::string>& out, const std::optional<std::string>& crdFile) {
    std::vector<SurveyPoint> points;
    if (crdFile) {
        std::string err;
        const auto bytes = readWholeFile(*crdFile, err);
        if (!bytes) {
            complain(err);
            return ExitStatus::UsageOrIo;
        }
        // Without a CRD file the point list stays empty, and cogoReport alone decides whether the
        // entry can be worked from that.
        points = readSurveyPoints(Bytes(*bytes));
    }
    const CogoResult r = cogoReport(*args.text, points, args.adjust);
    if (!r.table) {
        complain(r.error);
        return ExitStatus::UsageOrIo;
    }
    if (args.pnezd) {
        // An empty list of adjusted points means the entry named points only, so there is no
        // traverse to save.
        if (r.points.empty()) {
            complain("--pnezd saves the points of an adjusted traverse; the entry names points only");
            return ExitStatus::UsageOrIo;
        }
        if (!write(*args.pnezd, toPNEZD(r.points))) return ExitStatus::UsageOrIo;
        std::cout << *args.pnezd << ": " << r.points.size() << " adjusted points as PNEZD\n";
    }
    // Any PNEZD file is already written at this point, so a later failure to write the report
    // still leaves it in place.
    if (!out) {
        std::cout << tableAsText(*r.table);
        return ExitStatus::Ok;
    }
    // Any ending other than .csv, .txt included, gets the aligned text form.
    const bool csv = endsWithAnyCase(*out, ".csv");
    if (!write(*out, csv ? tableAsCsv(*r.table) : tableAsText(*r.table))) return ExitStatus::UsageOrIo;
    std::cout << *out << ": " << r.table->title << "\n";
    return ExitStatus::Ok;
}

}  // namespace dl
