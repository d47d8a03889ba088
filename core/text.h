// White space and trimming of byte text, and text as a CSV field. Each reader says which
// bytes count as white space for it: a layer definition pads its fields with the Latin-1
// no-break space too, a DXF file only with ASCII white space.
#pragma once

#include <string>
#include <string_view>

namespace dl {

// ASCII white space, as C's isspace() in the "C" locale: space, tab, line feed,
// vertical tab, form feed and carriage return.
constexpr bool isAsciiSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// ASCII white space and the Latin-1 no-break space (byte 0xA0).
constexpr bool isSpaceOrNbsp(unsigned char c) { return isAsciiSpace(c) || c == 0xA0; }

// `s` without the leading and trailing bytes for which `isSpace` holds.
template <typename IsSpace>
constexpr std::string_view trim(std::string_view s, IsSpace isSpace) {
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line
// end; otherwise as it is.
inline std::string csvField(std::string_view s) {
    if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace dl
