/*
 * Runs the Python read-back script on a written file and returns what it prints; empty output
 * means the file passed. Also gives fresh paths in the test output folder.
 */
#include "tests/export/dxf_groups.h"

#include <array>
#include <cstdio>
#include <filesystem>

namespace dl::test {

std::string readBack(const std::string& mode, const std::string& path) {
    // Both paths are single-quoted for the shell, and stderr is merged so the script's complaints
    // are returned too.
    const std::string cmd = "/usr/bin/python3 '" DL_READ_BACK_SCRIPT "' " + mode + " '" + path + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return "cannot run " + cmd;
    std::string out;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) out += buf.data();
    const int status = ::pclose(p);
    // A failed run with no output still returns text, since empty output would count as a pass.
    if (status != 0 && out.empty()) out = "read_back.py failed with status " + std::to_string(status);
    return out;
}

std::string outputPath(const std::string& name) {
    std::filesystem::create_directories(DL_TEST_OUTPUT_DIR);
    const std::string path = std::string(DL_TEST_OUTPUT_DIR) + "/" + name;
    // Removes a file left by an earlier run, so a stale file is never read back.
    std::filesystem::remove(path);
    return path;
}

}  // namespace dl::test
