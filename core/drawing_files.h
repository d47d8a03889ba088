// Pairing drawing files by stem, as batch conversion and the command line do it.
//
// A file belongs to a drawing when its whole name is a stem, ".", "pl" and "1" or "2"
// (letters in any case). Stems compare exactly, letter case included; a later file with
// the same stem and ending replaces an earlier one; other files are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dl {

struct DrawingFiles {
    std::string stem;
    std::optional<std::size_t> pl1;  // index into the names handed in
    std::optional<std::size_t> pl2;
    std::vector<std::size_t> replaced;  // earlier files of the stem with an ending taken by a later one
};

// The drawings that have a PL1 file, sorted by the UTF-16 code units of their stems.
std::vector<DrawingFiles> groupDrawingFiles(const std::vector<std::string>& names);

// Upper-cased text after the last "." of a file name (the whole name without a ".").
std::string fileExtension(std::string_view name);

// A file name without its directories.
std::string_view baseName(std::string_view path);

// Ordering of file names by UTF-16 code units (names are UTF-8).
bool utf16Less(std::string_view a, std::string_view b);

}  // namespace dl
