// The number texts of DXF values: shortest round-trip digits, placed as plain decimals
// or in exponent form.
#include "export/dxf_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace dl {
namespace {

// Shortest round-trip digits of a finite non-zero double, placed JavaScript-style: plain
// decimals while the decimal point position n (value = 0.d1d2... x 10^n) satisfies
// -6 < n <= 21, exponent form otherwise. Writes at most 26 characters at `out`.
char* writeShortest(char* out, double v) {
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char* p = buf;
    if (*p == '-') *out++ = *p++;
    char digits[24];
    int k = 0;
    digits[k++] = *p++;
    if (*p == '.')
        for (++p; *p != 'e'; ++p) digits[k++] = *p;
    ++p;  // 'e'
    int exp10 = 0;
    std::from_chars(*p == '+' ? p + 1 : p, res.ptr, exp10);
    const int n = exp10 + 1;

    if (k <= n && n <= 21) {
        std::memcpy(out, digits, k);
        std::memset(out + k, '0', n - k);
        return out + n;
    }
    if (0 < n && n <= 21) {
        std::memcpy(out, digits, n);
        out[n] = '.';
        std::memcpy(out + n + 1, digits + n, k - n);
        return out + k + 1;
    }
    if (-6 < n && n <= 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', -n);
        std::memcpy(out - n, digits, k);
        return out - n + k;
    }
    *out++ = digits[0];
    if (k > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, k - 1);
        out += k - 1;
    }
    *out++ = 'e';
    *out++ = n - 1 >= 0 ? '+' : '-';
    return std::to_chars(out, out + 8, std::abs(n - 1)).ptr;
}

}  // namespace

char* writeDxfNumber(char* out, double v) {
    if (std::isnan(v)) return std::copy_n("NaN", 3, out);
    if (std::isinf(v)) return v > 0 ? std::copy_n("Infinity", 8, out) : std::copy_n("-Infinity", 9, out);
    if (v == 0) {  // -0 too
        *out = '0';
        return out + 1;
    }
    // Whole numbers below 2^53 (most table values, many coordinates) by the integer path.
    if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0)
        return std::to_chars(out, out + 24, static_cast<std::int64_t>(v)).ptr;
    return writeShortest(out, v);
}

void appendDxfNumber(std::string& out, double v) {
    char buf[kMaxDxfNumberChars];
    out.append(buf, writeDxfNumber(buf, v));
}

std::string dxfNumber(double v) {
    std::string s;
    appendDxfNumber(s, v);
    return s;
}

}  // namespace dl
