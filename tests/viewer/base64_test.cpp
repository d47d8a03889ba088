// Base64: the canonical encoder, the strict decoder at the host's door and the lenient
// one the interface reads the host's answers with.
#include <gtest/gtest.h>

#include "core/base64.h"

using namespace dl;

namespace {

// Copies the characters of a string into bytes, so expected results compare byte for byte with
// what the decoders return.
std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

// Each pair is checked three ways: the encoder gives exactly the coded form, the strict decoder
// accepts it without error and gives the bytes back, and the lenient decoder agrees.
TEST(Base64, RfcVectorsRoundTrip) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(b64FromBytes(bytesOf(plain)), coded);
        const B64Decoded d = b64DecodeStrict(coded);
        EXPECT_TRUE(d.ok()) << coded << ": " << d.error;
        EXPECT_EQ(d.bytes, bytesOf(plain));
        EXPECT_EQ(bytesFromB64(coded), bytesOf(plain));
    }
    // All 256 byte values, from 255 down to 0, round-trip through encoder and strict decoder; 256
    // is 85 groups of three plus one byte, so the text ends with two padding signs.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(255 - i);
    EXPECT_EQ(b64DecodeStrict(b64FromBytes(all)).bytes, all);
}

TEST(Base64, StrictDecoderRejectsEverythingButTheCanonicalForm) {
    const std::pair<const char*, const char*> bad[] = {
        {"Zg", "is not a multiple of 4"},             // missing padding
        {"Zg=", "is not a multiple of 4"},
        {"Zm9vYg===", "is not a multiple of 4"},      // surplus padding
        {"Zg======", "more than two padding"},
        {"Z===", "more than two padding"},
        {"Zm9v\nYmFy", "is not a multiple of 4"},     // a line break
        {"Zm 9", "not in the alphabet at position 2"},  // white space
        {"Zm9-", "not in the alphabet at position 3"},  // the URL-safe alphabet
        {"Zg=a", "padding before the end at position 2"},
        {"Zh==", "non-zero bits"},                    // 'h' leaves bits set
        {"Zm9=", "non-zero bits"},
    };
    // A rejected text must fail, name its reason in the error and return no bytes at all, not the
    // part decoded before the fault.
    for (const auto& [text, why] : bad) {
        const B64Decoded d = b64DecodeStrict(text);
        EXPECT_FALSE(d.ok()) << text;
        EXPECT_NE(d.error.find(why), std::string::npos) << text << ": " << d.error;
        EXPECT_TRUE(d.bytes.empty()) << text;
    }
}

TEST(Base64, LenientDecoderSkipsWhiteSpaceAndMissingPadding) {
    EXPECT_EQ(bytesFromB64("Zm9v\r\n YmFy\t"), bytesOf("foobar"));
    EXPECT_EQ(bytesFromB64("Zm9vYg"), bytesOf("foob"));
    EXPECT_EQ(bytesFromB64("Zm8"), bytesOf("fo"));
    // 'h' leaves low bits set, which the strict decoder refuses; the lenient one drops them and
    // keeps the one byte.
    EXPECT_EQ(bytesFromB64("Zh=="), bytesOf("f"));   // leftover bits dropped
    // One or five characters, signs outside the alphabet, padding before the end or only padding
    // give no value rather than a partial one.
    for (const char* bad : {"Z", "Zm9vY", "Zm9v!", "Zg=a", "====", "Zm9v-A=="})
        EXPECT_EQ(bytesFromB64(bad), std::nullopt) << bad;
}
