// Text from files (a verifier's message quoting a DXF file's bytes, a drawing's path or
// text from an archive index) as the command line prints it: one line, with control
// characters shown as escapes, so that a hostile file cannot send its own sequences to
// the terminal or break a line of tab-separated fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dl {

namespace printable_detail {

inline void escapeByte(std::string& out, unsigned char c) {
    static const char* kHex = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// The length of the UTF-8 sequence that starts at `at`, or 0 when none does.
inline std::size_t utf8Length(std::string_view t, std::size_t at) {
    const unsigned char c = static_cast<unsigned char>(t[at]);
    const std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? (c < 0xF0 ? 3 : 0) : c >= 0xC2 ? 2 : 0;
    if (n == 0 || at + n > t.size()) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(t[at + i]) & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace printable_detail

// Tab as \t, carriage return as \r, any other control character as \xNN: those of ASCII
// (line feed and DEL included), the C1 controls U+0080 to U+009F as the bytes of their
// UTF-8 form, and bytes 0x80 to 0x9F outside any UTF-8 sequence (an 8-bit terminal takes
// 0x9B as the start of a command). Everything else as it is.
inline std::string printable(std::string_view text) {
    using namespace printable_detail;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\r') out += "\\r";
            else if (c == '\t') out += "\\t";
            else if (c < 0x20 || c == 0x7F) escapeByte(out, c);
            else out += text[i];
            ++i;
            continue;
        }
        const std::size_t n = utf8Length(text, i);
        if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {   // a C1 control
            escapeByte(out, c);
            escapeByte(out, static_cast<unsigned char>(text[i + 1]));
        } else if (n > 0) {
            out.append(text.substr(i, n));
        } else if (c < 0xA0) {
            escapeByte(out, c);
        } else {
            out += text[i];
        }
        i += n > 0 ? n : 1;
    }
    return out;
}

}  // namespace dl
