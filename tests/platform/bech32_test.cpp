// Bech32 (BIP173): the published valid checksums, Bech32m texts (BIP350) refused, bit
// regrouping with and without padding; percent-encoding of URL pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/Bech32.h"
#include "platform/Hex.h"
#include "platform/Url.h"

namespace {

// Splits text at its last "1" and checks the checksum of the lower-cased text.
bool ChecksumHolds(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t sep = text.rfind('1');
    if (sep == std::string::npos) return false;
    TBytes values;
    for (size_t i = sep + 1; i < text.size(); ++i) {
        int v = zd::Bech32CharValue(text[i]);
        if (v < 0) return false;
        values.push_back(static_cast<uint8_t>(v));
    }
    return zd::Bech32VerifyChecksum(text.substr(0, sep), values);
}

TEST(Bech32, PublishedValidChecksums) {
    for (const std::string& text : std::vector<std::string>{
             "A12UEL5L", "a12uel5l",
             "an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tgs",
             "abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw", "11" + std::string(82, 'q') + "c8247j",
             "split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w", "?1ezyfcl"}) {
        EXPECT_TRUE(ChecksumHolds(text)) << text;
    }
}

TEST(Bech32, BrokenAndBech32mChecksumsFail) {
    // BIP350 valid Bech32m texts carry the other constant; a changed character breaks any checksum.
    for (const char* text : {"a1lqfn3a", "abcdef1l7aum6echk45nj3s0wdvt2fg8x9yrzpqzd3ryx",
                             "bc1pw508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7kt5nd6y", "a12uel5m",
                             "split1checkupstagehandshakeupstreamerranterredcaperred2y9e2w"}) {
        EXPECT_FALSE(ChecksumHolds(text)) << text;
    }
}

TEST(Bech32, EncodeRoundTripsAndMatchesPublishedText) {
    // BIP173: bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4 is version 0 with this program.
    TBytes program = NewHexToBytes("751e76e8199196d454941c45d1b3a323f1433bd6");
    auto five = zd::ConvertBits(program, 8, 5, true);
    ASSERT_TRUE(five.has_value());
    TBytes data = *five;
    data.insert(data.begin(), uint8_t{0});  // the witness version
    EXPECT_EQ(zd::Bech32Encode("bc", data), "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4");
    auto back = zd::ConvertBits(*five, 5, 8, false);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, program);
}

TEST(Bech32, ConvertBitsRefusesBadValuesAndPadding) {
    zd::TConvertBitsError error;
    EXPECT_FALSE(zd::ConvertBits({1, 32}, 5, 8, false, &error).has_value());
    EXPECT_EQ(error, zd::TConvertBitsError::InvalidValue);
    // Three 5-bit values leave 7 bits after one byte: at least fromBits pending.
    EXPECT_FALSE(zd::ConvertBits({0, 0, 0}, 5, 8, false, &error).has_value());
    EXPECT_EQ(error, zd::TConvertBitsError::InvalidPadding);
    // Two values leave 2 pending bits that are not zero.
    EXPECT_FALSE(zd::ConvertBits({0, 1}, 5, 8, false, &error).has_value());
    EXPECT_EQ(error, zd::TConvertBitsError::InvalidPadding);
    auto ok = zd::ConvertBits({0, 0}, 5, 8, false, &error);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, TBytes{0});
    EXPECT_EQ(error, zd::TConvertBitsError::None);
    EXPECT_EQ(*zd::ConvertBits({0xFF}, 8, 5, true), (TBytes{31, 28}));
}

// Regrouping n zero 5-bit values into bytes leaves 5n mod 8 bits over. Up to 4 zero bits
// are padding; 5 or more would have made another value, so they are "Invalid padding"
// (BIP173 lists an address with zero padding of more than 4 bits as invalid).
TEST(Bech32, LeftOverBitsOfFiveOrMoreAreInvalidPadding) {
    const struct {
        size_t values;
        int leftOver;
        bool valid;
    } cases[] = {
        {1, 5, false}, {2, 2, true},  {3, 7, false}, {4, 4, true},
        {5, 1, true},  {6, 6, false}, {7, 3, true},  {8, 0, true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(static_cast<int>(c.values * 5 % 8), c.leftOver);
        zd::TConvertBitsError error = zd::TConvertBitsError::None;
        auto bytes = zd::ConvertBits(TBytes(c.values, 0), 5, 8, false, &error);
        EXPECT_EQ(bytes.has_value(), c.valid) << c.values << " values";
        EXPECT_EQ(error, c.valid ? zd::TConvertBitsError::None : zd::TConvertBitsError::InvalidPadding) << c.values;
        if (bytes) {
            EXPECT_EQ(*bytes, TBytes(c.values * 5 / 8, 0)) << c.values;
        }
    }
}

TEST(Url, PercentEncodeKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(zd::PercentEncode("3JvL6Ymt8MVW-._~"), "3JvL6Ymt8MVW-._~");
    EXPECT_EQ(zd::PercentEncode("a/b?c=d&e f#%"), "a%2Fb%3Fc%3Dd%26e%20f%23%25");
    EXPECT_EQ(zd::PercentEncode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(zd::PercentEncode(""), "");
}

}  // namespace
