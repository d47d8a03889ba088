// The archive-index modes of the command line (archive/index.h):
//
//   --index ARCHIVE.db FOLDER...           make or bring up to date the index of the drawings
//                                          below the folders (named by absolute paths)
//   --search [--match] ARCHIVE.db TEXT...  texts holding the words of TEXT (plain text, see
//                                          archive/index_query.h; with --match a full-text
//                                          query), best first: PATH<TAB>TEXT<TAB>X<TAB>Y
//   --near ARCHIVE.db NORTH EAST RADIUS    drawings within RADIUS feet of the point, nearest
//                                          first: PATH<TAB>DISTANCE (feet, 0.00 inside)
//
// These modes take their arguments as they stand, so a search text or a coordinate may
// begin with '-'. Paths and texts are printed as printable() shows them: one line each,
// fields split by tabs only where the format puts them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/index_query.h"
#include "tools/convert/exit_status.h"

namespace dl {

// At most this many hits are printed; a note on the error stream says when there were more.
inline constexpr int kSearchHitLimit = 200;

ExitStatus runIndex(const std::string& dbPath, const std::vector<std::string>& roots);
ExitStatus runSearch(const std::string& dbPath, const std::string& query, QuerySyntax syntax = QuerySyntax::Plain);
ExitStatus runNear(const std::string& dbPath, const std::string& northText, const std::string& eastText,
                   const std::string& radiusText);

// When args[0] (the first argument after the program's name) is --index, --search or
// --near, runs that mode and returns its status; returns none for any other command
// line. A wrong number of arguments sets `usageError` and gives UsageOrIo.
std::optional<ExitStatus> runIndexCommand(const std::vector<std::string>& args, std::string& usageError);

}  // namespace dl
