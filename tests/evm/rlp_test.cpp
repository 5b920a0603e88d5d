// RLP: the examples of the Ethereum wiki and yellow paper, and the encoder's own edge cases.
#include <gtest/gtest.h>

#include "chains/evm/evm.rlp.h"
#include "tests/support/HexText.h"

using namespace evm;

namespace {

// Fails the current check if the result is an error, printing its message, and returns the value's
// bytes as hex either way so the case goes on.
std::string Enc(const IResultPtr<TBytes>& r) {
    EXPECT_TRUE(r->isOk()) << (r->isErr() ? r->Error()->Message() : "");
    return ToHex(r->Value());
}

// Builds a nested list as a variant array.
TVariant List(std::vector<TVariant> items) { return TVariant::Array(std::move(items)); }

}  // namespace

// The 56-byte text is past the 55-byte short form, so its prefix is 0xB8 (0xB7 plus one length
// byte) and then 0x38 = 56. Integer 0 encodes as the empty string 0x80, while the hex text "0x00"
// is the single byte 0 and stands for itself.
TEST(Rlp, PublishedExamples) {
    const std::string lorem = "Lorem ipsum dolor sit amet, consectetur adipisicing elit";  // 56 bytes
    ASSERT_EQ(lorem.size(), 56u);
    struct Case {
        IResultPtr<TBytes> r;
        std::string hex;
    };
    const Case cases[] = {
        {encode("dog"), "83646f67"},
        {encode(std::vector<TElement>{std::string("cat"), std::string("dog")}), "c88363617483646f67"},
        {encode(""), "80"},
        {encode(std::vector<TElement>{}), "c0"},
        {encode(0), "80"},
        {encode(15), "0f"},
        {encode(1024), "820400"},
        {encode("0x00"), "00"},
        {encode("0x0f"), "0f"},
        {encode("0x0400"), "820400"},
        // [ [], [[]], [ [], [[]] ] ]
        {encodeItem(List({List({}), List({List({})}), List({List({}), List({List({})})})})), "c7c0c1c0c3c0c1c0"},
        {encode(lorem), "b838" + ToHex(TBytes(lorem.begin(), lorem.end()))},
    };
    for (const Case& c : cases) EXPECT_EQ(Enc(c.r), c.hex);
}

// Bytes below 0x80 stand alone, and 0x80 needs the prefix 0x81. Strings of up to 55 bytes use 0x80
// + length, so 55 gives 0xB7. 1024 needs two length bytes: 0xB9 04 00.
TEST(Rlp, LengthsAndSingleBytes) {
    EXPECT_EQ(Enc(encodeItem(TBytes{0x7f})), "7f");
    EXPECT_EQ(Enc(encodeItem(TBytes{0x80})), "8180");
    EXPECT_EQ(Enc(encodeItem(TBytes{})), "80");
    EXPECT_EQ(Enc(encodeItem(TBytes{0x00})), "00");
    EXPECT_EQ(Enc(encode("0x80")), "8180");
    EXPECT_EQ(Enc(encode(int64_t{0x80})), "8180");
    EXPECT_EQ(Enc(encodeItem(TBytes(55, 1))).substr(0, 2), "b7");
    EXPECT_EQ(Enc(encodeItem(TBytes(56, 1))).substr(0, 4), "b838");
    EXPECT_EQ(Enc(encodeItem(TBytes(1024, 1))).substr(0, 6), "b90400");
    // A list whose items total 56 bytes: 0xF8 0x38.
    std::vector<TElement> items(56, TElement(int32_t{1}));
    EXPECT_EQ(Enc(encode(items)), "f838" + ToHex(TBytes(56, 1)));
    // 55 fits the short list form 0xC0 + 55 = 0xF7. 0x10000 needs three length bytes, giving 0xB7
    // + 3 = 0xBA, and UINT64_MAX needs eight, giving 0xBF.
    EXPECT_EQ(Enc(encodeLength(55, 0xC0)), "f7");
    EXPECT_EQ(Enc(encodeLength(0x10000, 0x80)), "ba010000");
    EXPECT_EQ(Enc(encodeLength(UINT64_MAX, 0x80)), "bfffffffffffffffff");
}

TEST(Rlp, TextsAndOtherElements) {
    // Text that is not "0x"-hex is its UTF-8 bytes; an odd digit count gets a zero digit.
    EXPECT_EQ(Enc(encode("0xZZ")), "8430785a5a");
    // The odd digit count of "0x123" is padded to 0123.
    EXPECT_EQ(Enc(encode("0x123")), "820123");
    EXPECT_EQ(Enc(encode("0x")), "80");
    EXPECT_EQ(Enc(encode(std::string("\xc3\xa9"))), "82c3a9");
    EXPECT_EQ(Enc(encode(TElement(TOtherKind{}))), "80");
    // int32 -1 is encoded as its four two's-complement bytes.
    EXPECT_EQ(Enc(encode(int32_t{-1})), "84ffffffff");
}

TEST(Rlp, Variants) {
    // An empty variant is nothing at all, not 0x80.
    EXPECT_EQ(Enc(encode(TElement(TVariant()))), "");
    // Inside a list an empty variant adds no bytes, so the list stays empty at c0.
    EXPECT_EQ(Enc(encode(std::vector<TElement>{TVariant()})), "c0");
    EXPECT_EQ(Enc(encodeItem(List({TVariant(), TVariant()}))), "c0");
    EXPECT_EQ(Enc(encodeItem(TVariant::Integer(1024))), "820400");
    EXPECT_EQ(Enc(encodeItem(TVariant::Text("dog"))), "83646f67");
    // The list header c9 is 0xC0 + 9: "cat" takes 4 bytes, "dog" 4 and 0 takes 1 (0x80).
    EXPECT_EQ(Enc(encode(std::vector<TElement>{TVariant::Text("cat"), std::string("dog"), int32_t{0}})),
              "c98363617483646f6780");

    // Types the encoder does not take: the error comes back unchanged, from any depth.
    for (const TVariant& bad :
         {TVariant::Double(1.5), TVariant::Int64(5), List({TVariant::Integer(1), List({TVariant::Double(2)})})}) {
        IResultPtr<TBytes> r = encodeItem(bad);
        ASSERT_TRUE(r->isErr());
        EXPECT_EQ(r->Error()->Message(), "Cannot RLP-encode item");
        IResultPtr<TBytes> inList = encode(std::vector<TElement>{std::string("dog"), bad});
        ASSERT_TRUE(inList->isErr());
        EXPECT_EQ(inList->Error()->Message(), "Cannot RLP-encode item");
    }
}
