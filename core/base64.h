// Base64 as the host commands carry file contents: the standard alphabet of RFC 4648
// (A-Z, a-z, 0-9, "+", "/"), padded with "=" to a multiple of four characters, no line
// breaks.
//
// Two decoders, on purpose. The host writes files from what it decodes, so its decoder
// takes only the one canonical spelling of a byte string and names what is wrong with
// anything else. The interface decodes what the host itself produced, and reads it the
// forgiving way a browser's atob() does: white space is skipped and padding may be left
// off. Plain C++ without Qt, so that a fuzzer can drive both directly.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dl {

// The canonical, padded encoding.
std::string b64FromBytes(std::span<const std::uint8_t> bytes);

struct B64Decoded {
    std::vector<std::uint8_t> bytes;
    std::string error;   // empty when the text was valid
    bool ok() const { return error.empty(); }
};

// Strict decoder: accepts only what b64FromBytes produces. Rejected, with a message
// naming the fault: a length that is not a multiple of four, any character outside the
// alphabet (white space included), padding that is missing, misplaced or more than two
// characters, and non-zero bits left over in the last symbol before the padding.
B64Decoded b64DecodeStrict(std::string_view text);

// Lenient decoder: ASCII white space (space, tab, line feed, form feed, carriage return)
// is ignored and the padding may be missing; leftover bits are dropped. None for any
// other character, for padding in the middle, or for a length that leaves one lone symbol.
std::optional<std::vector<std::uint8_t>> bytesFromB64(std::string_view text);

}  // namespace dl
