// Whole-file reading and atomic writing for the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dl {

struct FileData {
    std::string path;
    std::string name;                 // without directories
    std::vector<std::uint8_t> bytes;
};

// Reads a regular file whole; on failure returns none and sets `err` to a message.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string& err);

}  // namespace dl
