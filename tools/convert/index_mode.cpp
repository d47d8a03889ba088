/*
 * Runs the three archive-index modes. runIndexCommand reads the mode from the first argument and
 * checks how many arguments follow. It then calls runIndex, runSearch or runNear, and each of
 * these opens an IndexDb, calls into the archive code and prints tab-separated lines through
 * printable(). An exception from opening or querying the database becomes a message on stderr and
 * UsageOrIo. runIndex checks and makes absolute every folder before it opens the database for
 * update, so a bad folder leaves the index untouched.
 */
#include "tools/convert/index_mode.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "archive/index.h"
#include "archive/tree.h"
#include "tools/convert/printable.h"

namespace dl {
namespace {

// Put in front of every message these modes write to stderr, so the message names the program.
constexpr const char* kProgram = "draftlens-convert: ";

// A decimal number, the whole text ("+" allowed in front); none for anything else,
// infinities and NaN included.
std::optional<double> parseNumber(const std::string& text) {
    std::string_view s = text;
    // from_chars takes no leading '+', so one is dropped first. "+-5" keeps its '+' and fails, so
    // it is not read as -5. A lone "+" is too short to strip, so it also fails. Example: "+12.5"
    // becomes "12.5", which reads as 12.5.
    if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
    double v = 0;
    // The general format reads both fixed and scientific forms, so "1e3" gives 1000.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The end must reach the end of the text, so "12ft" is refused and not read as 12. "inf" and
    // "nan" parse, but isfinite turns them away.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string twoDecimals(double v) {
    // A NaN coordinate prints as an empty field. The tabs around it still appear, so the columns
    // stay aligned. Example: 3.14159 prints as "3.14".
    if (std::isnan(v)) return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

ExitStatus runIndex(const std::string& dbPath, const std::vector<std::string>& roots) {
    // A folder that is not there would empty the index of its drawings: refuse it first.
    // The index names files by absolute paths, so that it reads the same from any folder
    // and a later run from elsewhere finds its drawings unchanged.
    std::vector<std::string> absRoots;
    for (const std::string& root : roots) {
        std::error_code ec;
        // is_directory also gives false when the check itself fails, with ec set. So a missing or
        // unreadable folder stops the run as "not a folder".
        if (!std::filesystem::is_directory(root, ec)) {
            std::cerr << kProgram << root << ": not a folder\n";
            return ExitStatus::UsageOrIo;
        }
        // lexically_normal removes "." and "..": with the working folder /w, "a/./b/../c" becomes
        // /w/a/c.
        std::filesystem::path abs = std::filesystem::absolute(root, ec).lexically_normal();
        if (ec) {
            std::cerr << kProgram << root << ": " << ec.message() << "\n";
            return ExitStatus::UsageOrIo;
        }
        // A trailing slash leaves an empty filename. Example: "/data/arch/" becomes "/data/arch",
        // so the folder gets one name however it was typed. The root "/" is left as it is.
        if (abs.filename().empty() && abs.has_parent_path() && abs != abs.root_path()) abs = abs.parent_path();
        absRoots.push_back(abs.string());
    }
    try {
        // The database is opened for update only after every root has passed the checks above.
        IndexDb db(dbPath, IndexDb::Mode::Update);
        std::vector<std::string> problems;
        const std::vector<TreeDrawing> drawings = findDrawings(absRoots, problems);
        // Problems met while walking the folders are printed but do not change the exit status.
        for (const std::string& p : problems) std::cerr << kProgram << printable(p) << "\n";
        const IndexStats st = updateIndex(db, drawings);
        for (const IndexFailure& f : st.failures)
            std::cerr << kProgram << printable(f.path) << ": " << printable(f.message) << "\n";
        std::cout << "index: " << st.found << " drawings (" << st.added << " added, " << st.updated << " updated, "
                  << st.unchanged << " unchanged, " << st.removed << " removed, " << st.failed << " failed) in "
                  << dbPath << "\n";
        // Only drawings the index could not read give DrawingFailed. Walk problems and unchanged
        // drawings do not.
        return st.failed > 0 ? ExitStatus::DrawingFailed : ExitStatus::Ok;
    } catch (const std::exception& e) {
        std::cerr << kProgram << e.what() << "\n";
        return ExitStatus::UsageOrIo;
    }
}

ExitStatus runSearch(const std::string& dbPath, const std::string& query, QuerySyntax syntax) {
    // An empty query, or one of spaces, tabs and line ends only, is refused before the database is
    // opened.
    if (query.find_first_not_of(" \t\r\n") == std::string::npos) {
        std::cerr << kProgram << "--search needs some text to look for\n";
        return ExitStatus::UsageOrIo;
    }
    try {
        const IndexDb db(dbPath, IndexDb::Mode::Read);
        // One more hit than the limit is asked for, so the code can tell whether there were more
        // without counting them all. Example: 201 hits come back, 200 are printed and the note
        // follows.
        const std::vector<TextHit> hits = searchText(db, query, kSearchHitLimit + 1, syntax);
        const std::size_t shown = std::min<std::size_t>(hits.size(), kSearchHitLimit);
        for (std::size_t i = 0; i < shown; ++i) {
            const TextHit& h = hits[i];
            std::cout << printable(h.path) << '\t' << printable(h.text) << '\t' << twoDecimals(h.x) << '\t'
                      << twoDecimals(h.y) << '\n';
        }
        if (hits.size() > shown)
            std::cerr << kProgram << "more than " << kSearchHitLimit << " texts match; the best " << kSearchHitLimit
                      << " are shown\n";
        return ExitStatus::Ok;
    } catch (const std::exception& e) {
        std::cerr << kProgram << e.what() << "\n";
        return ExitStatus::UsageOrIo;
    }
}

ExitStatus runNear(const std::string& dbPath, const std::string& northText, const std::string& eastText,
                   const std::string& radiusText) {
    const std::optional<double> north = parseNumber(northText), east = parseNumber(eastText),
                                radius = parseNumber(radiusText);
    const char* bad = !north ? "NORTH" : !east ? "EAST" : !radius ? "RADIUS" : nullptr;
    if (bad) {
        const std::string& text = !north ? northText : !east ? eastText : radiusText;
        std::cerr << kProgram << "--near: " << bad << " must be a number of feet, not '" << text << "'\n";
        return ExitStatus::UsageOrIo;
    }
    // A radius of 0 is accepted; only a negative one is refused.
    if (*radius < 0) {
        std::cerr << kProgram << "--near: RADIUS must be 0 or more feet, not '" << radiusText << "'\n";
        return ExitStatus::UsageOrIo;
    }
    try {
        const IndexDb db(dbPath, IndexDb::Mode::Read);
        for (const NearHit& h : drawingsNear(db, *north, *east, *radius))
            std::cout << printable(h.path) << '\t' << twoDecimals(h.distance) << '\n';
        return ExitStatus::Ok;
    } catch (const std::exception& e) {
        std::cerr << kProgram << e.what() << "\n";
        return ExitStatus::UsageOrIo;
    }
}

std::optional<ExitStatus> runIndexCommand(const std::vector<std::string>& args, std::string& usageError) {
    if (args.empty()) return std::nullopt;
    const std::string& mode = args[0];
    // Any other first argument gives none, so main goes on to its ordinary option parsing.
    if (mode != "--index" && mode != "--search" && mode != "--near") return std::nullopt;
    const std::size_t n = args.size() - 1;   // the database and what follows it
    if (mode == "--index") {
        // Fewer than two arguments means there is no folder after the index file.
        if (n < 2) usageError = "--index needs the index file and at least one folder";
        else return runIndex(args[1], {args.begin() + 2, args.end()});
    } else if (mode == "--search") {
        // --match counts only as the first argument after --search. Giving it moves the database
        // argument from 1 to 2.
        const bool match = n >= 1 && args[1] == "--match";
        const std::size_t db = match ? 2 : 1;   // the database's argument
        // The database and at least one word are needed. Example: "--search --match a.db foo" has
        // size 4 and db 2, and 4 >= 4 passes.
        if (args.size() < db + 2) {
            usageError = "--search needs the index file and the text to look for";
        } else {
            std::string query = args[db + 1];
            // The remaining arguments are joined with single spaces, so unquoted words make one
            // query.
            for (std::size_t i = db + 2; i < args.size(); ++i) query += " " + args[i];
            return runSearch(args[db], query, match ? QuerySyntax::FullText : QuerySyntax::Plain);
        }
    } else {
        // Exactly four arguments are needed: the index file, NORTH, EAST and RADIUS.
        if (n != 4) usageError = "--near needs the index file, NORTH, EAST and RADIUS";
        else return runNear(args[1], args[2], args[3], args[4]);
    }
    // Reached only after a usage error has been set above.
    return ExitStatus::UsageOrIo;
}

}  // namespace dl
