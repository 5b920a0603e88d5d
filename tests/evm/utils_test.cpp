// Hex and hash helpers of the EVM code.
#include <gtest/gtest.h>

#include "chains/evm/evm.utils.h"
#include "platform/Hex.h"
#include "tests/support/HexText.h"

using namespace evm;

// Pins the hex and hash helpers of the EVM code with fixed inputs and expected outputs. toHex has
// overloads for bytes (with or without a custom prefix), for text, for TElement variants and for
// TBigAmount with option flags; isHex and fromHex check and parse hex text; sha3, sha256 and
// hash160 are compared with known digests. Each table test walks its cases in a loop and prints
// the input when a case fails.
TEST(EvmHex, BytesAndTexts) {
    EXPECT_EQ(toHex(TBytes{0x00, 0xab, 0x1f}), "0x00AB1F");
    EXPECT_EQ(toHex(TBytes{}), "0x");
    // The first argument replaces the "0x" prefix; an empty prefix gives bare digits and a prefix
    // with no bytes gives only the prefix.
    EXPECT_EQ(toHex("", TBytes{0xfe}), "FE");
    EXPECT_EQ(toHex("$", TBytes{}), "$");
    // Hex text passes unchanged; other text becomes the hex of its UTF-8 bytes.
    EXPECT_EQ(toHex("0xabc"), "0xabc");
    EXPECT_EQ(toHex("0x"), "0x");
    EXPECT_EQ(toHex("dog"), "0x646F67");
    // "0xZZ" is not valid hex, so all four of its characters are encoded, including the "0x".
    EXPECT_EQ(toHex("0xZZ"), "0x30785A5A");
    // Non-ASCII text is encoded byte by byte from its UTF-8 form, with no character decoding.
    EXPECT_EQ(toHex(std::string("\xc3\xa9")), "0xC3A9");
}

TEST(EvmHex, Elements) {
    struct Case {
        TElement e;
        const char* hex;
    };
    const Case cases[] = {
        {int32_t{0}, "0x"},
        {int32_t{5}, "0x05"},
        {int32_t{0x123}, "0x0123"},
        {int32_t{1024}, "0x0400"},
        {int32_t{-1}, "0xFFFFFFFF"},
        {int64_t{0}, "0x"},
        {int64_t{0x1234567890}, "0x1234567890"},
        {int64_t{-1}, "0xFFFFFFFFFFFFFFFF"},
        {std::string("0x12"), "0x12"},
        {std::string("ab"), "0x6162"},
        {std::string(), "0x"},
        {TOtherKind{}, ""},
        {TVariant::Integer(5), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(toHex(c.e), c.hex);
}

TEST(EvmHex, Amounts) {
    const TBigAmount zero, one = TBigAmount::FromInt(1), big = TBigAmount::Parse("0x1ABC");
    struct Case {
        TBigAmount v;
        TToHexOptions o;
        const char* hex;
    };
    const Case cases[] = {
        {zero, 0, "0x"},
        {zero, zeroAs0x0, "0x0"},
        {zero, padToEven, "0x"},
        {zero, zeroAs0x0 | noPrefix, "0"},
        {one, 0, "0x1"},
        {one, padToEven, "0x01"},
        {one, padToEven | noPrefix, "01"},
        {big, 0, "0x1ABC"},
        {TBigAmount::Parse("0xABC"), padToEven, "0x0ABC"},
        {TBigAmount::FromInt(-1), 0, "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE"},
        {Infinite(), noPrefix, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(toHex(c.v, c.o), c.hex) << c.hex;
}

TEST(EvmHex, IsHex) {
    struct Case {
        const char* prefix;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"0x", "0x", true},   {"0x", "0X1aF", true}, {"0x", "0xabcdef0123456789ABCDEF", true},
        {"0x", "", false},    {"0x", "0", false},    {"0x", "1234", false},
        {"0x", "0xg", false}, {"0x", "0x 1", false}, {"$", "$1", true},
        {"$", "$", false},    {"", "ab", true},      {"", "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isHex(c.prefix, c.text), c.ok) << c.prefix << " " << c.text;
    // The single-argument isHex uses the "0x" prefix, so bare digits fail.
    EXPECT_TRUE(isHex("0xAB"));
    EXPECT_FALSE(isHex("AB"));
}

TEST(EvmHex, FromHex) {
    struct Case {
        const char* text;
        TBytes bytes;
    };
    const Case cases[] = {
        {"", {}},
        {"0x", {}},
        {"0x0x12", {0x12}},
        {"0X0x123", {0x01, 0x23}},
        {"  0xAbCd \r\n", {0xab, 0xcd}},
        {"7", {0x07}},
        {"00ff", {0x00, 0xff}},
    };
    for (const Case& c : cases) EXPECT_EQ(fromHex(c.text), c.bytes) << c.text;
    EXPECT_THROW(fromHex("0xZZ"), EHexConvertError);
    EXPECT_THROW(fromHex("12 34"), EHexConvertError);
}

TEST(EvmHashes, KnownValues) {
    // Keccak-256, not FIPS 202: the empty input differs from SHA3-256's a7ffc6f8...
    EXPECT_EQ(ToHex(sha3({})), "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
    EXPECT_EQ(ToHex(sha3({'a', 'b', 'c'})), "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");
    EXPECT_EQ(ToHex(sha256({'a', 'b', 'c'})), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // hash160 of the compressed public key of private key 1 (BIP 173's example program).
    EXPECT_EQ(ToHex(hash160(Hex("0279BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798"))),
              "751e76e8199196d454941c45d1b3a323f1433bd6");
    // Even the empty input gives a 20-byte digest.
    EXPECT_EQ(hash160({}).size(), 20u);
}
