#include "tools/convert/files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace dl {

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string& err) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        err = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        err = path + ": not a regular file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        err = path + ": read failed";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace dl
