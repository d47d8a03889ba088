// Text from files (a verifier's message quoting a DXF file's bytes, a drawing's path or
// text from an archive index) as the command line prints it: one line, with control
// characters shown as escapes, so that a hostile file cannot send its own sequences to
// the terminal or break a line of tab-separated fields.
#pragma once

#include <string>
#include <string_view>

namespace dl {

// Tab as \t, carriage return as \r, any other control character (line feed and DEL
// included) as \xNN; every other byte as it is.
inline std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            static const char* kHex = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else out += ch;
    }
    return out;
}

}  // namespace dl
