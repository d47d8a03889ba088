// The DXF verifier: walks the text as (code, value) line pairs.
#include "export/verify.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/text.h"

namespace dl {
namespace {

constexpr std::size_t kStopAfter = 8;   // the walk stops once more issues than this are found

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// DXF pads values with ASCII white space only; byte 0xA0 is text there.
std::string_view trim(std::string_view s) { return dl::trim(s, isAsciiSpace); }

// The first `n` characters of UTF-8 text (a message quotes at most this much).
std::string firstChars(std::string_view s, std::size_t n) {
    std::size_t i = 0, chars = 0;
    while (i < s.size()) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
        ++i;
    }
    return std::string(s.substr(0, i));
}

// "-" then one or more digits, and nothing else.
bool isGroupCode(std::string_view s) {
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    if (s.empty()) return false;
    for (const char c : s)
        if (!isDigit(c)) return false;
    return true;
}

// The value of a well-formed group code; absurdly long codes saturate (they match no range).
long codeValue(std::string_view s) {
    const bool neg = s.front() == '-';
    if (neg) s.remove_prefix(1);
    long v = 0;
    for (const char c : s) {
        v = v * 10 + (c - '0');
        if (v > 1000000) break;
    }
    return neg ? -v : v;
}

std::size_t skipDigits(std::string_view s, std::size_t i) {
    while (i < s.size() && isDigit(s[i])) ++i;
    return i;
}

// Optional white space, optional "-", digits, optional white space.
bool isPlainInt(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    return !s.empty() && skipDigits(s, 0) == s.size();
}

// Optional white space, optional "-", then digits with an optional point and further
// digits, or a point and digits; optional white space. No "+", no exponent.
bool isPlainNumber(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    std::size_t i = skipDigits(s, 0);
    const std::size_t intDigits = i;
    if (i < s.size() && s[i] == '.') {
        const std::size_t frac = skipDigits(s, i + 1);
        if (intDigits == 0 && frac == i + 1) return false;
        i = frac;
    } else if (intDigits == 0) {
        return false;
    }
    return i == s.size();
}

// The number at the start of a value, as a lenient reader takes it: leading white
// space, an optional sign, digits with an optional fraction, an optional exponent; the
// longest such beginning. None when the value does not begin with a number.
std::optional<double> leadingNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isAsciiSpace(static_cast<unsigned char>(s[i]))) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    const std::size_t start = i;
    i = skipDigits(s, i);
    bool anyDigit = i > start;
    if (i < s.size() && s[i] == '.') {
        const std::size_t frac = skipDigits(s, i + 1);
        if (anyDigit || frac > i + 1) {
            anyDigit = true;
            i = frac;
        }
    }
    if (!anyDigit) return std::nullopt;
    bool negExp = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) negExp = s[j++] == '-';
        const std::size_t expEnd = skipDigits(s, j);
        if (expEnd > j) i = expEnd;
        else negExp = false;
    }
    double v = 0;
    const auto r = std::from_chars(s.data() + start, s.data() + i, v);
    if (r.ec == std::errc::result_out_of_range) v = negExp ? 0.0 : HUGE_VAL;  // underflow or overflow
    return neg ? -v : v;
}

struct Nesting {
    long sections = 0, tables = 0, blocks = 0, polylines = 0;
    bool balanced() const { return sections == 0 && tables == 0 && blocks == 0 && polylines == 0; }

    void count(std::string_view keyword) {
        if (keyword == "SECTION") ++sections;
        else if (keyword == "ENDSEC") --sections;
        else if (keyword == "TABLE") ++tables;
        else if (keyword == "ENDTAB") --tables;
        else if (keyword == "BLOCK") ++blocks;
        else if (keyword == "ENDBLK") --blocks;
        else if (keyword == "POLYLINE") ++polylines;
        else if (keyword == "SEQEND") --polylines;
    }
};

// The number of line feeds, eight bytes at a time: a byte equal to '\n' becomes zero
// after the exclusive-or, and the sum below sets the top bit of every non-zero byte.
std::size_t countLineFeeds(std::string_view text) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kFeeds = 0x0A0A0A0A0A0A0A0Aull,
                            kOnes = 0x0101010101010101ull;
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t n = 0;
    while (end - p >= 8) {
        std::uint64_t perByte = 0;   // up to 255 counts in each byte
        for (int k = 0; k < 255 && end - p >= 8; ++k, p += 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            const std::uint64_t x = w ^ kFeeds;
            const std::uint64_t nonZero = ((x & kLow7) + kLow7) | x | kLow7;
            perByte += (~nonZero >> 7) & kOnes;
        }
        // Sum the eight byte counts: pairs into 16-bit lanes first, so no lane overflows.
        const std::uint64_t pairs = (perByte & 0x00FF00FF00FF00FFull) + ((perByte >> 8) & 0x00FF00FF00FF00FFull);
        n += (pairs * 0x0001000100010001ull) >> 48;
    }
    for (; p < end; ++p) n += *p == '\n';
    return n;
}

std::size_t countLines(std::string_view text) {
    std::size_t n = countLineFeeds(text);
    if (!text.empty() && text.back() != '\n') ++n;
    return n;
}

// Fast scans of one line starting at p: each returns the line's end (its line feed or
// the end of the text) when the line is exactly in the plain form, else null, and then
// the careful checks below decide.
const char* plainCodeEnd(const char* p, const char* end, long& code) {
    long v = 0;
    const char* d = p;
    while (p < end && isDigit(*p) && p - d < 6) v = v * 10 + (*p++ - '0');
    if (p == d || (p < end && *p != '\n')) return nullptr;
    code = v;
    return p;
}

// The first byte at or after p that is not a decimal digit (or end). Numbers are long
// runs of digits, so they are taken eight bytes at a time: after the exclusive-or a digit
// byte is 0..9, and the sum sets the top bit of every byte above 9.
const char* skipDigitRun(const char* p, const char* end) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kZeros = 0x3030303030303030ull,
                            kAbove9 = 0x7676767676767676ull, kTop = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t x = w ^ kZeros;
        const std::uint64_t nonDigit = (((x & kLow7) + kAbove9) | x) & kTop;
        if (nonDigit) return p + std::countr_zero(nonDigit) / 8;   // bytes are little-endian
        p += 8;
    }
    while (p < end && isDigit(*p)) ++p;
    return p;
}

const char* plainIntEnd(const char* p, const char* end) {
    if (p < end && *p == '-') ++p;
    const char* d = p;
    p = skipDigitRun(p, end);
    return (p > d && (p == end || *p == '\n')) ? p : nullptr;
}

const char* plainNumberEnd(const char* p, const char* end) {
    if (p < end && *p == '-') ++p;
    const char* d = p;
    p = skipDigitRun(p, end);
    bool digits = p > d;
    if (p < end && *p == '.') {
        d = ++p;
        p = skipDigitRun(p, end);
        digits = digits || p > d;
    }
    return (digits && (p == end || *p == '\n')) ? p : nullptr;
}

// The end of the line at p, noting whether every character is printable ASCII.
const char* printableLineEnd(const char* p, const char* end, bool& printable) {
    unsigned bad = 0;
    for (; p < end && *p != '\n'; ++p) bad |= static_cast<unsigned char>(*p - 0x20) > 0x5E;
    printable = bad == 0;
    return p;
}

// A line counted from the end of the text (0 = the last line); a final line feed ends
// the last line rather than starting an empty one. The text must have more lines than
// `fromEnd`.
std::string_view lineFromEnd(std::string_view text, std::size_t fromEnd) {
    std::size_t end = text.size();
    if (!text.empty() && text.back() == '\n') --end;
    for (;;) {
        const std::size_t nl = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
        const std::size_t start = nl == std::string_view::npos ? 0 : nl + 1;
        if (fromEnd == 0) return text.substr(start, end - start);
        --fromEnd;
        end = start - 1;
    }
}

bool missingEof(std::string_view text, std::size_t n) {
    if (n < 2) return false;
    const std::string_view last = lineFromEnd(text, 0), beforeLast = lineFromEnd(text, 1);
    if (beforeLast.empty()) return false;
    if (trim(beforeLast) == "EOF" || trim(last) == "EOF") return false;
    std::string_view t = text;
    while (!t.empty() && isAsciiSpace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return !t.ends_with("EOF");
}

bool isNumberCode(long c) { return (c >= 10 && c <= 59) || (c >= 140 && c <= 147) || (c >= 210 && c <= 239); }

}  // namespace

std::vector<DxfIssue> checkDXF(std::string_view text) {
    std::vector<DxfIssue> issues;
    const std::size_t n = countLines(text);
    if (n % 2 == 1) issues.push_back({n, "odd line count"});

    Nesting nesting;
    std::string_view keyword;
    const char* p = text.data();
    const char* const end = p + text.size();
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        long c = 0;
        const char* codeEnd = plainCodeEnd(p, end, c);
        if (!codeEnd) {
            bool printable = false;
            codeEnd = printableLineEnd(p, end, printable);
            const std::string_view codeLine = trim({p, static_cast<std::size_t>(codeEnd - p)});
            if (!isGroupCode(codeLine)) {
                issues.push_back({i + 1, "bad group code " + firstChars(codeLine, 20)});
                break;
            }
            c = codeValue(codeLine);
        }
        p = codeEnd + 1;   // a value line follows, so this was a line feed

        const bool isInt = c >= 60 && c <= 79, isNumber = !isInt && isNumberCode(c);
        const char* valueEnd = isInt ? plainIntEnd(p, end) : isNumber ? plainNumberEnd(p, end) : nullptr;
        bool printable = true;
        if (!valueEnd) {
            valueEnd = printableLineEnd(p, end, printable);
            const std::string_view v(p, static_cast<std::size_t>(valueEnd - p));
            if (!printable) issues.push_back({i + 2, "non-ascii value"});
            if (isInt && !isPlainInt(v)) issues.push_back({i + 2, "bad int " + std::to_string(c)});
            if (isNumber && !isPlainNumber(v))
                issues.push_back({i + 2, "bad number " + std::to_string(c) + "=" + firstChars(v, 20)});
        }
        const std::string_view value(p, static_cast<std::size_t>(valueEnd - p));
        p = valueEnd == end ? end : valueEnd + 1;

        if (c == 0) {
            keyword = trim(value);
            nesting.count(keyword);
        } else if (c == 40 && (keyword == "TEXT" || keyword == "CIRCLE" || keyword == "ARC")) {
            const auto v = leadingNumber(value);
            if (v && *v <= 0) issues.push_back({i + 2, std::string(keyword) + " zero size"});
        } else if ((c == 41 || c == 42) && keyword == "INSERT") {
            const auto v = leadingNumber(value);
            if (v && *v == 0) issues.push_back({i + 2, "INSERT zero scale"});
        }
        if (issues.size() > kStopAfter) break;
    }
    if (!nesting.balanced()) issues.push_back({n, "unbalanced structure"});
    if (missingEof(text, n)) issues.push_back({n, "missing EOF"});
    return issues;
}

}  // namespace dl
