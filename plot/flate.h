// Deflating a page's content fast. A PDF's content is text of a few kinds of bytes
// (digits, spaces, a few operator letters): coding each byte by itself with a Huffman code
// fitted to the block takes it to under half its size, at several times the speed of
// looking for repeated strings as well. What comes out is ordinary deflate data in the
// zlib wrapper that FlateDecode reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dl {

// The most bytes huffmanDeflate writes for `size` bytes.
std::size_t huffmanDeflateBound(std::size_t size);

// Deflates `size` bytes at `data` into `out` (room for huffmanDeflateBound(size)); returns
// the bytes written.
std::size_t huffmanDeflate(const std::uint8_t* data, std::size_t size, std::uint8_t* out);

}  // namespace dl
