// The rule by which the host keeps a command-line file: the final path component must
// end in ".PL1", ".PL2", ".CRD", ".IDX" or ".CGI" in any letter case, with something
// before the dot. Checked against a second, independent statement of the rule: such an
// extension has three letters or digits and no dot, so the last dot is the fourth
// character from the end, and "something before it" means at least five characters.
// The input is the component itself, any bytes.
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/file_names.h"

namespace {

bool expected(std::string_view c) {
    if (c.size() < 5 || c[c.size() - 4] != '.') return false;
    std::string ext(c.substr(c.size() - 3));
    for (char& ch : ext) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    return ext == "PL1" || ext == "PL2" || ext == "CRD" || ext == "IDX" || ext == "CGI";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const bool kept = dl::isDrawingFileName(name);
    if (kept != expected(name)) std::abort();
    // Letter case never matters.
    std::string upper(name), lower(name);
    for (char& ch : upper) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    if (dl::isDrawingFileName(upper) != kept || dl::isDrawingFileName(lower) != kept) std::abort();
    return 0;
}
