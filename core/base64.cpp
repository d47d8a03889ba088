/*
 * Converts between bytes and padded base64 text. A 256-entry table built at compile time gives
 * each character its 6-bit value or -1; both decoders check every character against it, then
 * decodeSymbols packs the symbols into bytes. The strict decoder also checks length, padding and
 * leftover bits, while the lenient one first drops white space and trailing padding.
 */
#include "core/base64.h"

#include <array>

namespace dl {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

// '=' stays at -1 like any character outside the alphabet, which lets the strict decoder report
// padding before the end.
constexpr std::array<int, 256> makeSymbolValues() {
    std::array<int, 256> v{};
    for (int& x : v) x = kNotInAlphabet;
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = i;
    return v;
}
constexpr std::array<int, 256> kSymbolValue = makeSymbolValues();

int symbolValue(char c) { return kSymbolValue[static_cast<unsigned char>(c)]; }

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Decodes symbols that are all in the alphabet; a partial last group of 2 or 3 symbols
// yields 1 or 2 bytes. Returns the bits of the last symbol that carried no byte.
unsigned decodeSymbols(std::string_view syms, std::vector<std::uint8_t>& out) {
    out.reserve(syms.size() / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : syms) {
        // Callers check the alphabet first; a -1 would set every bit of acc.
        acc = (acc << 6) | static_cast<std::uint32_t>(symbolValue(c));
        bits += 6;
        // Example 'T', 'W' (19, 22): acc is 1238 with 12 bits, so the byte is 1238 >> 4 = 77 and
        // acc keeps the low 4 bits, 6.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    // After a whole group no bits remain; after 2 or 3 symbols, 4 or 2 bits are left.
    return acc;
}

}  // namespace

std::string b64FromBytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

B64Decoded b64DecodeStrict(std::string_view text) {
    B64Decoded r;
    if (text.size() % 4 != 0) {
        r.error = "invalid base64: length " + std::to_string(text.size()) + " is not a multiple of 4";
        return r;
    }
    // With the length a multiple of four and at most two '=', the symbols left never end in one
    // lone symbol.
    std::size_t pad = 0;
    while (pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    if (pad > 2) {
        r.error = "invalid base64: more than two padding characters";
        return r;
    }
    const std::string_view syms = text.substr(0, text.size() - pad);
    for (std::size_t i = 0; i < syms.size(); ++i) {
        if (symbolValue(syms[i]) != kNotInAlphabet) continue;
        r.error = syms[i] == '='
                      ? "invalid base64: padding before the end at position " + std::to_string(i)
                      : "invalid base64: character not in the alphabet at position " + std::to_string(i);
        return r;
    }
    // 'AB==' leaves the value 1 in the last 4 bits and is rejected; 'AA==' gives one zero byte.
    if (decodeSymbols(syms, r.bytes) != 0) {
        r.bytes.clear();
        r.error = "invalid base64: non-zero bits after the last byte";
    }
    return r;
}

std::optional<std::vector<std::uint8_t>> bytesFromB64(std::string_view text) {
    std::string syms;
    syms.reserve(text.size());
    for (char c : text)
        if (!isAsciiSpace(c)) syms += c;
    // Padding is dropped only from a length that is a multiple of four; any other '=' fails the
    // alphabet check below, so 'AB=' is refused.
    if (syms.size() % 4 == 0 && !syms.empty() && syms.back() == '=') {
        syms.pop_back();
        if (syms.back() == '=') syms.pop_back();
    }
    // One lone symbol carries 6 bits, less than a byte.
    if (syms.size() % 4 == 1) return std::nullopt;
    for (char c : syms)
        if (symbolValue(c) == kNotInAlphabet) return std::nullopt;
    std::vector<std::uint8_t> out;
    decodeSymbols(syms, out);
    return out;
}

}  // namespace dl
