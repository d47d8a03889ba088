#include "plot/flate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>

#include <libdeflate.h>

namespace dl {
namespace {

// A block of the stream takes at most this much of the input, with its own code.
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
// A block's header: its type, the sizes of its alphabets, the code of the code lengths and
// the lengths themselves, at most 7 bits each.
constexpr std::size_t kMostHeaderBytes = 8 + (3 * 19 + 7 * 259) / 8;

// Blocks larger than this have their bytes counted on a sample: kSampleBytes of every
// kSampleEvery.
constexpr std::size_t kSampledFrom = std::size_t(64) << 10, kSampleBytes = 512, kSampleEvery = 4096;

constexpr int kLiterals = 257;     // the bytes and the end of the block; no lengths are used
constexpr int kDistances = 2;      // none used, but a reader wants a whole code of them
constexpr int kMostLength = 15;    // of a literal's code
constexpr int kMostLengthCodeLength = 7;
constexpr int kEndOfBlock = 256;
// The order the code lengths' own code lengths are written in.
constexpr int kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Bits written from the lowest up, as deflate packs them. Whole bytes go out after each
// few codes, by a store of eight bytes that the next one overwrites in part: the output
// has room for eight bytes past its end.
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}
    // Up to 56 bits may be added between two spills.
    void add(std::uint32_t bits, int count) {
        acc_ |= std::uint64_t(bits) << n_;
        n_ += count;
    }
    void spill() {
        const std::uint64_t acc = acc_;
        if constexpr (std::endian::native == std::endian::little) std::memcpy(out_, &acc, 8);
        else
            for (int i = 0; i < 8; ++i) out_[i] = std::uint8_t(acc >> (8 * i));
        out_ += n_ >> 3;
        acc_ >>= n_ & ~7;
        n_ &= 7;
    }
    void put(std::uint32_t bits, int count) {
        add(bits, count);
        spill();
    }
    // The last bits, the byte they end in filled with zeros; returns the end.
    std::uint8_t* finish() {
        if (n_ > 0) *out_++ = std::uint8_t(acc_);
        n_ = 0;
        acc_ = 0;
        return out_;
    }

private:
    std::uint8_t* out_;
    std::uint64_t acc_ = 0;
    int n_ = 0;
};

// The lengths of a Huffman code for `n` symbols of the counts given, none longer than
// `limit` bits; symbols never used get none. At least two symbols get a code (a code of
// one is not whole, and not every reader takes it), unused ones made up where needed.
void codeLengths(const std::uint32_t* counts, int n, int limit, std::uint8_t* lengths) {
    std::array<int, 300> symbols{};
    int used = 0;
    for (int s = 0; s < n; ++s)
        if (counts[s] > 0) symbols[std::size_t(used++)] = s;
    for (int s = 0; used < 2 && s < n; ++s)
        if (counts[s] == 0) symbols[std::size_t(used++)] = s;
    const auto weight = [&](int s) { return std::uint64_t(std::max<std::uint32_t>(counts[s], 1)); };
    std::sort(symbols.begin(), symbols.begin() + used, [&](int a, int b) {
        return weight(a) != weight(b) ? weight(a) < weight(b) : a < b;
    });
    // The tree, joined from two queues: the symbols by weight, and the inner nodes as made
    // (their weights only grow). Each node's parent, and from the root down, its depth.
    std::array<std::uint64_t, 300> inner{};
    std::array<int, 300> leafParent{}, innerParent{}, innerDepth{};
    int leaf = 0, next = 0;
    for (int k = 0; k < used - 1; ++k) {
        std::uint64_t sum = 0;
        for (int take = 0; take < 2; ++take) {
            if (leaf < used && (next >= k || weight(symbols[std::size_t(leaf)]) <= inner[std::size_t(next)])) {
                sum += weight(symbols[std::size_t(leaf)]);
                leafParent[std::size_t(leaf++)] = k;
            } else {
                sum += inner[std::size_t(next)];
                innerParent[std::size_t(next++)] = k;
            }
        }
        inner[std::size_t(k)] = sum;
    }
    std::array<int, 64> perLength{};   // how many symbols have each length
    innerDepth[std::size_t(used - 2)] = 0;
    for (int k = used - 3; k >= 0; --k) innerDepth[std::size_t(k)] = innerDepth[std::size_t(innerParent[std::size_t(k)])] + 1;
    int longest = 0;
    for (int i = 0; i < used; ++i) {
        const int depth = std::min(innerDepth[std::size_t(leafParent[std::size_t(i)])] + 1, 63);
        ++perLength[std::size_t(depth)];
        longest = std::max(longest, depth);
    }
    // Codes longer than the limit are shortened two at a time, a shorter code lengthened
    // to make room, so that the code stays whole.
    for (int i = longest; i > limit; --i) {
        while (perLength[std::size_t(i)] > 0) {
            int j = i - 2;
            while (perLength[std::size_t(j)] == 0) --j;
            perLength[std::size_t(i)] -= 2;
            perLength[std::size_t(i - 1)] += 1;
            perLength[std::size_t(j + 1)] += 2;
            perLength[std::size_t(j)] -= 1;
        }
    }
    // The most used symbols take the shortest codes.
    std::fill(lengths, lengths + n, std::uint8_t(0));
    int at = used - 1;
    for (int len = 1; len <= limit; ++len)
        for (int c = 0; c < perLength[std::size_t(len)]; ++c) lengths[symbols[std::size_t(at--)]] = std::uint8_t(len);
}

// The canonical codes of these lengths, bits reversed to be written from the lowest up.
void canonicalCodes(const std::uint8_t* lengths, int n, std::uint16_t* codes) {
    std::array<int, kMostLength + 2> perLength{};
    for (int s = 0; s < n; ++s) ++perLength[lengths[s]];
    perLength[0] = 0;
    std::array<int, kMostLength + 2> next{};
    for (int len = 1, code = 0; len <= kMostLength; ++len) {
        code = (code + perLength[std::size_t(len - 1)]) << 1;
        next[std::size_t(len)] = code;
    }
    for (int s = 0; s < n; ++s) {
        const int len = lengths[s];
        if (len == 0) continue;
        const int code = next[std::size_t(len)]++;
        int reversed = 0;
        for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
        codes[s] = std::uint16_t(reversed);
    }
}

// One block with a code of its own: its header, its bytes and its end.
void writeBlock(BitWriter& to, const std::uint8_t* data, std::size_t size, bool last) {
    BitWriter bits = to;   // a copy of its own, which no write through `data` can touch, kept in registers
    // The bytes of a page's content are alike all through: a large block's are counted on
    // a sample of it, every byte given a count, so that each has a code. Counted in four
    // tables, so that a run of one byte does not wait on its own count.
    std::array<std::array<std::uint32_t, 256>, 4> quarter{};
    const std::size_t stride = size > kSampledFrom ? kSampleEvery : kSampleBytes;
    for (std::size_t from = 0; from < size; from += stride) {
        const std::size_t to = std::min(size, from + kSampleBytes);
        std::size_t i = from;
        for (; i + 4 <= to; i += 4)
            for (std::size_t k = 0; k < 4; ++k) ++quarter[k][data[i + k]];
        for (; i < to; ++i) ++quarter[0][data[i]];
    }
    std::array<std::uint32_t, kLiterals> counts{};
    for (int b = 0; b < 256; ++b) counts[std::size_t(b)] = 1 + quarter[0][b] + quarter[1][b] + quarter[2][b] + quarter[3][b];
    counts[kEndOfBlock] = 1;
    std::array<std::uint8_t, kLiterals + kDistances> lengths{};
    codeLengths(counts.data(), kLiterals, kMostLength, lengths.data());
    lengths[kLiterals] = lengths[kLiterals + 1] = 1;
    std::array<std::uint16_t, kLiterals> codes{};
    canonicalCodes(lengths.data(), kLiterals, codes.data());
    // The lengths are written one by one in a code of their own.
    std::array<std::uint32_t, 19> lengthCounts{};
    for (const std::uint8_t len : lengths) ++lengthCounts[len];
    std::array<std::uint8_t, 19> lengthLengths{};
    codeLengths(lengthCounts.data(), 19, kMostLengthCodeLength, lengthLengths.data());
    std::array<std::uint16_t, 19> lengthCodes{};
    canonicalCodes(lengthLengths.data(), 19, lengthCodes.data());
    int written = 19;
    while (written > 4 && lengthLengths[std::size_t(kLengthOrder[written - 1])] == 0) --written;

    bits.put(last ? 1 : 0, 1);
    bits.put(2, 2);   // a block with codes of its own
    bits.put(kLiterals - 257, 5);
    bits.put(kDistances - 1, 5);
    bits.put(std::uint32_t(written - 4), 4);
    for (int i = 0; i < written; ++i) bits.put(lengthLengths[std::size_t(kLengthOrder[i])], 3);
    for (const std::uint8_t len : lengths) bits.put(lengthCodes[len], lengthLengths[len]);

    // Each byte's code and its length in one entry; three codes of at most 15 bits go
    // between spills.
    std::array<std::uint32_t, 256> entry{};
    for (int b = 0; b < 256; ++b) entry[std::size_t(b)] = codes[std::size_t(b)] | std::uint32_t(lengths[std::size_t(b)]) << 16;
    const auto add = [&](std::uint8_t b) { bits.add(entry[b] & 0xFFFF, int(entry[b] >> 16)); };
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        add(data[i]);
        add(data[i + 1]);
        add(data[i + 2]);
        bits.spill();
    }
    for (; i < size; ++i) bits.put(codes[data[i]], lengths[data[i]]);
    bits.put(codes[kEndOfBlock], lengths[kEndOfBlock]);
    to = bits;
}

}  // namespace

std::size_t huffmanDeflateBound(std::size_t size) {
    const std::size_t blocks = size / kBlockBytes + 1;
    return 2 + blocks * (kMostHeaderBytes + 2) + size * kMostLength / 8 + 8 + 4 + 8;
}

std::size_t huffmanDeflate(const std::uint8_t* data, std::size_t size, std::uint8_t* out) {
    std::uint8_t* at = out;
    *at++ = 0x78;   // deflate with a 32 KB window
    *at++ = 0x01;   // the fastest kind, and the check of the two bytes
    BitWriter bits(at);
    std::size_t done = 0;
    do {
        const std::size_t n = std::min(kBlockBytes, size - done);
        writeBlock(bits, data + done, n, done + n == size);
        done += n;
    } while (done < size);
    at = bits.finish();
    const std::uint32_t check = libdeflate_adler32(1, data, size);
    for (int shift = 24; shift >= 0; shift -= 8) *at++ = std::uint8_t(check >> shift);
    return std::size_t(at - out);
}

}  // namespace dl
