// Files as the programs read and write them: whole-file reading (the command line, the
// thumbnailer and the archive index share one reader), output folders, and writing
// aside and renaming into place, so that a file is either as it was or replaced whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dl {

struct FileData {
    std::string path;
    std::string name;                 // without directories
    std::vector<std::uint8_t> bytes;
};

// Whether the path names an existing folder.
bool isDirectory(const std::string& path);

// Whether an output path names a folder: "DIR/" (made when missing) or an existing one.
bool namesFolder(const std::string& path);

// Makes the output folder when it is missing. Returns the folder with a trailing "/",
// or none with `err` set.
std::optional<std::string> outputFolder(const std::string& path, std::string& err);

// Whether the path ends with `tail` (lower case, e.g. ".dxf") in any letter case.
bool endsWithAnyCase(const std::string& path, const std::string& tail);

// The path of a program installed with this one: `name` in this program's folder (the
// build tree), else in `installedDir`, relative to that folder (an installation). The
// second when neither is there, for the message.
std::string besideThisProgram(const std::string& name, const std::string& installedDir);

// Reads a regular file whole; on failure returns none and sets `reason` to why
// ("No such file or directory", "not a regular file", "read failed").
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path, std::string& reason);

// The same, with the message naming the file: "{path}: {reason}".
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string& err);

// Writes the bytes to a temporary file beside `path` and renames it over `path`, so that
// `path` is either left as it was or replaced whole. On failure returns false with `err`
// set, and the temporary file is gone. Safe to call from several threads at once.
// The temporary file is named ".NAME.draftlens-XXXXXX" (NAME the file name of `path`,
// the six X's letters and digits that make it unique).
bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& err);

// Whether a file name is that of a temporary file of writeFileAtomically.
bool isTemporaryFileName(std::string_view name);

// Removes the temporary files of writeFileAtomically that a killed program left in the
// folder (not below it): regular files whose names isTemporaryFileName accepts, and no
// other file. A folder that cannot be read is left alone.
void removeLeftoverTemporaryFiles(const std::string& folder);

// Makes SIGINT, SIGTERM and SIGHUP remove a temporary file that is being written before
// the program ends, so an interrupted run leaves nothing half-written behind.
void removeTemporaryFilesOnSignal();

}  // namespace dl
