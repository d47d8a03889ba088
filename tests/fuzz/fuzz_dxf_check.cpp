// The DXF verifier on arbitrary text (a saved file the user checks, or anything else).
// Properties: it returns, every issue names a line of the text (1 to n, n the number of
// lines), it stops after a bounded number of issues, and it is a pure function.
#include <cstdlib>
#include <string_view>

#include "export/verify.h"

namespace {

// Lines as the verifier counts them: pieces between line feeds, without an empty piece
// after a final line feed.
std::size_t lineCount(std::string_view t) {
    if (t.empty()) return 0;
    std::size_t n = 1;
    for (char c : t) n += c == '\n';
    return t.back() == '\n' ? n - 1 : n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto issues = dl::checkDXF(text);
    const std::size_t n = lineCount(text);
    if (n == 0 && !issues.empty()) std::abort();
    // Eight issues stop the walk; one pair adds at most three (non-ascii, a bad value, a
    // zero size); the odd count, unbalanced brackets and the end marker add one each.
    if (issues.size() > 8 + 3 + 3) std::abort();
    for (const auto& i : issues)
        if (i.line < 1 || i.line > n || i.msg.empty()) std::abort();
    const auto again = dl::checkDXF(text);
    if (again.size() != issues.size()) std::abort();
    for (std::size_t k = 0; k < issues.size(); ++k)
        if (again[k].line != issues[k].line || again[k].msg != issues[k].msg) std::abort();
    return 0;
}
