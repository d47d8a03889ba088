// Splitting one fuzz input into the files of a drawing:
//   [flags:1] [pl1 length:u32] [pl1] [pl2 length:u32] [pl2] [crd: the rest]
// Lengths are clamped to what is left, so every input splits somehow.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace dl::fuzz {

struct DrawingInput {
    std::uint8_t flags = 0;
    std::span<const std::uint8_t> pl1, pl2, crd;
};

inline std::span<const std::uint8_t> takeSized(std::span<const std::uint8_t>& in) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4 && !in.empty(); ++i) {
        n |= static_cast<std::uint32_t>(in[0]) << (8 * i);
        in = in.subspan(1);
    }
    const std::size_t len = std::min<std::size_t>(n, in.size());
    auto part = in.first(len);
    in = in.subspan(len);
    return part;
}

inline DrawingInput splitDrawing(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> in(data, size);
    DrawingInput d;
    if (!in.empty()) {
        d.flags = in[0];
        in = in.subspan(1);
    }
    d.pl1 = takeSized(in);
    d.pl2 = takeSized(in);
    d.crd = in;
    return d;
}

}  // namespace dl::fuzz
