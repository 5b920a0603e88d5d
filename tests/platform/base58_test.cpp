// Base58 with the Bitcoin alphabet: Bitcoin's published encode/decode vectors, leading
// zero bytes, and the refusal of characters outside the alphabet.
#include <gtest/gtest.h>

#include "platform/Base58.h"
#include "platform/Hex.h"

namespace {

struct Base58Case {
    const char* hex;
    const char* text;
};

// Bitcoin Core's base58_encode_decode.json.
const Base58Case kCases[] = {
    {"", ""},
    {"61", "2g"},
    {"626262", "a3gV"},
    {"636363", "aPEr"},
    {"73696d706c792061206c6f6e6720737472696e67", "2cFupjhnEsSn59qHXstmK2ffpLv2"},
    {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
    {"516b6fcd0f", "ABnLTmg"},
    {"bf4f89001e670274dd", "3SEo3LWLoPntC"},
    {"572e4794", "3EFU7m"},
    {"ecac89cad93923c02321", "EJDM8drfXA6uyA"},
    {"10c8511e", "Rt5zm"},
    {"00000000000000000000", "1111111111"},
    {"000111d38e5fc9071ffcd20b4a763cc9ae4f252bb4e48fd66a835e252ada93ff480d6dd43dc62a641155a5",
     "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"},
};

TEST(Base58, EncodesAndDecodesPublishedVectors) {
    for (const auto& c : kCases) {
        TBytes bytes = NewHexToBytes(c.hex);
        EXPECT_EQ(zd::Base58Encode(bytes), c.text) << c.hex;
        auto back = zd::Base58Decode(c.text);
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(*back, bytes) << c.text;
    }
}

TEST(Base58, RefusesCharactersOutsideTheAlphabet) {
    for (const char* text : {"0", "O", "I", "l", "3SEo3LW+oPntC", "abc "}) {
        char bad = 0;
        EXPECT_FALSE(zd::Base58Decode(text, &bad).has_value()) << text;
        EXPECT_NE(bad, 0) << text;
    }
    char bad = 0;
    zd::Base58Decode("11l", &bad);
    EXPECT_EQ(bad, 'l');
}

// Decoding costs the square of the length: text beyond any real key, address or signature
// is refused before any work, and a bad character is still reported as such.
TEST(Base58, RefusesTextFarBeyondAnyRealUse) {
    zd::TBase58Error error = zd::TBase58Error::TooLong;
    EXPECT_TRUE(zd::Base58Decode(std::string(zd::kBase58MaxDecodeLength, 'z'), nullptr, &error).has_value());
    EXPECT_EQ(error, zd::TBase58Error::None);
    EXPECT_FALSE(zd::Base58Decode(std::string(4u << 20, 'z'), nullptr, &error).has_value());
    EXPECT_EQ(error, zd::TBase58Error::TooLong);
    char bad = 0;
    EXPECT_FALSE(zd::Base58Decode(std::string(4u << 20, 'z') + "0", &bad, &error).has_value());
    EXPECT_EQ(error, zd::TBase58Error::InvalidCharacter);
    EXPECT_EQ(bad, '0');
}

// The plausible lengths of the text of n bytes are tight: n zero bytes give the shortest
// text, n 0xFF bytes the longest.
TEST(Base58, PlausibleTextOfNBytes) {
    EXPECT_EQ(zd::Base58MaxTextLength(32), 44u);
    EXPECT_EQ(zd::Base58MaxTextLength(64), 88u);
    for (size_t n : {1u, 20u, 25u, 32u, 64u}) {
        const std::string longest = zd::Base58Encode(TBytes(n, 0xFF));
        const std::string shortest = zd::Base58Encode(TBytes(n, 0));
        EXPECT_EQ(longest.size(), zd::Base58MaxTextLength(n)) << n;
        EXPECT_EQ(shortest.size(), n) << n;
        EXPECT_TRUE(zd::IsPlausibleBase58(longest, n)) << n;
        EXPECT_TRUE(zd::IsPlausibleBase58(shortest, n)) << n;
        EXPECT_FALSE(zd::IsPlausibleBase58(longest + "z", n)) << n;
        EXPECT_FALSE(zd::IsPlausibleBase58(shortest.substr(1), n)) << n;
    }
    EXPECT_FALSE(zd::IsPlausibleBase58("EkSnNWid2cvwEVnVx9aBqawnmiCNiDgp3gUdkDPTKN1O", 32));  // "O"
    EXPECT_FALSE(zd::IsPlausibleBase58(std::string(4u << 20, '2'), 32));
}

}  // namespace
