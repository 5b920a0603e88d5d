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

}  // namespace
