// SHA-256 (FIPS 180-4) of a byte string, to recognise input files that have not changed
// since they were last converted or indexed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dl {

// The digest as 64 lowercase hexadecimal digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace dl
