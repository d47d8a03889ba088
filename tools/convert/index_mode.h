// The archive-index modes of the command line (archive/index.h):
//
//   --index ARCHIVE.db FOLDER...           make or bring up to date the index of the drawings
//                                          below the folders (named by absolute paths)
//   --search ARCHIVE.db QUERY...           texts matching a full-text query, best first:
//                                          PATH<TAB>TEXT<TAB>X<TAB>Y
//   --near ARCHIVE.db NORTH EAST RADIUS    drawings within RADIUS feet of the point, nearest
//                                          first, one path a line
//
// These modes take their arguments as they stand, so a query or a coordinate may begin
// with '-'.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/convert/exit_status.h"

namespace dl {

// At most this many hits are printed; a note on the error stream says when there were more.
inline constexpr int kSearchHitLimit = 200;

ExitStatus runIndex(const std::string& dbPath, const std::vector<std::string>& roots);
ExitStatus runSearch(const std::string& dbPath, const std::string& query);
ExitStatus runNear(const std::string& dbPath, const std::string& northText, const std::string& eastText,
                   const std::string& radiusText);

// When args[0] (the first argument after the program's name) is --index, --search or
// --near, runs that mode and returns its status; returns none for any other command
// line. A wrong number of arguments sets `usageError` and gives UsageOrIo.
std::optional<ExitStatus> runIndexCommand(const std::vector<std::string>& args, std::string& usageError);

}  // namespace dl
