// The fast deflate of page content against an independent reader (zlib, through Qt's
// qUncompress): what comes back is what went in, for inputs that make odd codes.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>

#include "plot/flate.h"

namespace dl {
namespace {

// The bytes back from a zlib stream, as zlib reads it (qUncompress takes the size first).
QByteArray inflated(const std::vector<std::uint8_t>& stream, std::size_t size) {
    QByteArray framed;
    for (int shift = 24; shift >= 0; shift -= 8) framed.append(char(std::uint32_t(size) >> shift));
    framed.append(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size()));
    return qUncompress(framed);
}

std::vector<std::uint8_t> deflated(const std::string& in) {
    std::vector<std::uint8_t> out(huffmanDeflateBound(in.size()));
    out.resize(huffmanDeflate(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), out.data()));
    return out;
}

TEST(PlotFlate, ZlibReadsBackWhatWasDeflated) {
    std::string everyByte, fibonacci, content;
    for (int b = 0; b < 256; ++b) everyByte += char(b);
    // Counts that grow as Fibonacci numbers make the longest codes a Huffman code can have,
    // past what deflate allows.
    for (std::uint64_t a = 1, b = 1, s = 0; s < 30; ++s, b += a, a = b - a) fibonacci.append(std::size_t(a), char('A' + s));
    for (int i = 0; content.size() < (std::size_t(5) << 19); ++i)   // several blocks of page content
        content += std::to_string(i * 37 % 90000) + " " + std::to_string(i * 11 % 60000) + (i % 3 ? " l\n" : " m\n");
    const std::pair<const char*, std::string> cases[] = {
        {"nothing", ""},           {"one byte", "x"},        {"one byte repeated", std::string(100000, 'q')},
        {"every byte", everyByte}, {"fibonacci", fibonacci}, {"page content", content},
    };
    for (const auto& [name, in] : cases) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> out = deflated(in);
        EXPECT_LE(out.size(), huffmanDeflateBound(in.size()));
        const QByteArray back = inflated(out, in.size());
        EXPECT_EQ(back.size(), qsizetype(in.size()));
        EXPECT_TRUE(back == QByteArray::fromStdString(in));
    }
    EXPECT_LT(deflated(content).size(), content.size() / 2);
}

}  // namespace
}  // namespace dl
