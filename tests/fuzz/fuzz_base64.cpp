// The host's strict base64 decoder and the interface's lenient one. Properties:
// - encoding any bytes and decoding with either decoder gives the bytes back;
// - the strict decoder accepts exactly the encoder's outputs: whatever text it accepts
//   encodes back to that very text, and whatever it rejects carries a message;
// - the lenient decoder accepts everything the strict one does, with the same bytes, and
//   ignores white space: it reads a text the same with its white space removed.
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/base64.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string enc = dl::b64FromBytes(bytes);
    if (enc.size() != (size + 2) / 3 * 4) std::abort();
    const dl::B64Decoded back = dl::b64DecodeStrict(enc);
    if (!back.ok() || !std::equal(back.bytes.begin(), back.bytes.end(), bytes.begin(), bytes.end())) std::abort();
    const auto loose = dl::bytesFromB64(enc);
    if (!loose || !std::equal(loose->begin(), loose->end(), bytes.begin(), bytes.end())) std::abort();

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const dl::B64Decoded strict = dl::b64DecodeStrict(text);
    if (strict.ok()) {
        if (dl::b64FromBytes(strict.bytes) != text) std::abort();
    } else if (strict.error.empty() || !strict.bytes.empty()) {
        std::abort();
    }
    const auto lenient = dl::bytesFromB64(text);
    if (strict.ok() && (!lenient || *lenient != strict.bytes)) std::abort();
    std::string squeezed;
    for (char c : text)
        if (!isSpace(c)) squeezed += c;
    const auto lenientSqueezed = dl::bytesFromB64(squeezed);
    if (lenient.has_value() != lenientSqueezed.has_value() || (lenient && *lenient != *lenientSqueezed)) std::abort();
    if (lenient) {
        // Every four symbols carry three bytes; a lone symbol never decodes.
        std::size_t symbols = 0;
        for (char c : squeezed) symbols += c != '=';
        if (lenient->size() != symbols * 6 / 8) std::abort();
        const auto again = dl::bytesFromB64(dl::b64FromBytes(*lenient));
        if (!again || *again != *lenient) std::abort();
    }
    return 0;
}
