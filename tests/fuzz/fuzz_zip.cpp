// The ZIP writer on arbitrary items, read back by an independent reader. Input layout,
// repeated until the input ends: [name length:u8] [name] [data length:u32] [data].
// Properties: the archive parses in the plain layout (end record, central directory,
// local headers agreeing with it), and every entry inflates with libdeflate to exactly
// the item's bytes, with the CRC-32 and sizes the headers claim.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <libdeflate.h>

#include "export/zip.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

std::uint32_t at16(const std::vector<std::uint8_t>& z, std::size_t p) {
    if (p + 2 > z.size()) std::abort();
    return z[p] | z[p + 1] << 8;
}
std::uint32_t at32(const std::vector<std::uint8_t>& z, std::size_t p) {
    if (p + 4 > z.size()) std::abort();
    return at16(z, p) | at16(z, p + 2) << 16;
}
void require(bool ok) {
    if (!ok) std::abort();
}

std::vector<dl::ZipItem> splitItems(std::span<const std::uint8_t> in) {
    std::vector<dl::ZipItem> items;
    while (!in.empty()) {
        const std::size_t nameLen = std::min<std::size_t>(in[0], in.size() - 1);
        dl::ZipItem item;
        item.name.assign(reinterpret_cast<const char*>(in.data() + 1), nameLen);
        in = in.subspan(1 + nameLen);
        const auto data = dl::fuzz::takeSized(in);
        item.data.assign(reinterpret_cast<const char*>(data.data()), data.size());
        items.push_back(std::move(item));
    }
    return items;
}

// Reads entry k of the central directory at `cd` and checks it against its local
// header and its item. Returns the offset of the next central directory header.
std::size_t checkEntry(const std::vector<std::uint8_t>& z, std::size_t cd, const dl::ZipItem& item,
                       libdeflate_decompressor* inflater) {
    require(at32(z, cd) == 0x02014b50);
    const std::uint32_t method = at16(z, cd + 10), crc = at32(z, cd + 16);
    const std::uint32_t packed = at32(z, cd + 20), plain = at32(z, cd + 24);
    const std::uint32_t nameLen = at16(z, cd + 28), local = at32(z, cd + 42);
    require(at16(z, cd + 30) == 0 && at16(z, cd + 32) == 0);
    require(cd + 46 + nameLen <= z.size() && nameLen == item.name.size() &&
            (nameLen == 0 || std::memcmp(&z[cd + 46], item.name.data(), nameLen) == 0));
    require(at32(z, local) == 0x04034b50 && at16(z, local + 8) == method && at32(z, local + 14) == crc &&
            at32(z, local + 18) == packed && at32(z, local + 22) == plain && at16(z, local + 26) == nameLen &&
            at16(z, local + 28) == 0);
    const std::size_t start = local + 30 + nameLen;
    require(start + packed <= cd && plain == item.data.size());
    std::vector<std::uint8_t> out(plain);
    if (method == 8) {
        std::size_t got = 0;
        out.reserve(1);   // a real buffer even for an empty entry
        require(libdeflate_deflate_decompress(inflater, z.data() + start, packed, out.data(), out.size(), &got) ==
                    LIBDEFLATE_SUCCESS &&
                got == plain);
    } else {
        require(method == 0 && packed == plain);
        if (plain) std::memcpy(out.data(), &z[start], plain);
    }
    require(plain == 0 || std::memcmp(out.data(), item.data.data(), plain) == 0);
    require(libdeflate_crc32(0, out.data(), out.size()) == crc);
    require(dl::crc32(dl::Bytes(out)) == crc);
    return cd + 46 + nameLen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto items = splitItems({data, size});
    const auto zip = dl::makeZip(items, [] { return dl::ZipTime{2026, 12, 15, 12, 0, 0}; });
    require(zip.size() >= 22);
    const std::size_t end = zip.size() - 22;
    require(at32(zip, end) == 0x06054b50 && at16(zip, end + 8) == items.size() && at16(zip, end + 10) == items.size());
    const std::size_t cdSize = at32(zip, end + 12), cdStart = at32(zip, end + 16);
    require(cdStart + cdSize == end);
    static libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::size_t cd = cdStart;
    for (const auto& item : items) cd = checkEntry(zip, cd, item, inflater);
    require(cd == end);
    return 0;
}
