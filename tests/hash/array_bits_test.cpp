// Array helpers and leading-zero count.
#include <gtest/gtest.h>

#include "HashTestUtil.h"
#include "crypto/hash/ArrayUtils.h"
#include "crypto/hash/Bits.h"
#include "crypto/hash/CryptoExceptions.h"

namespace {

// Both the constant-time and the plain comparison must agree on every case: two empties are equal,
// a length mismatch in either direction is unequal, and {} differs from {0}.
TEST(ArrayUtils, Comparisons) {
    const TBytes abc{1, 2, 3};
    struct Case {
        TBytes a, b;
        bool equal;
    };
    const Case cases[] = {
        {{}, {}, true},       {abc, abc, true},     {abc, {1, 2, 4}, false},
        {abc, {1, 2}, false}, {{1, 2}, abc, false}, {{}, {0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TArrayUtils::ConstantTimeAreEqual(c.a, c.b), c.equal) << ToHex(c.a) << "/" << ToHex(c.b);
        EXPECT_EQ(TArrayUtils::AreEqual(c.a, c.b), c.equal) << ToHex(c.a) << "/" << ToHex(c.b);
    }
    EXPECT_TRUE(TArrayUtils::AreEqual(std::vector<uint32_t>{1, 2}, std::vector<uint32_t>{1, 2}));
    EXPECT_FALSE(TArrayUtils::AreEqual(std::vector<uint32_t>{1, 2}, std::vector<uint32_t>{1}));
    EXPECT_TRUE(TArrayUtils::NoZeroes(abc));
    // An empty array has no zeroes, so NoZeroes holds.
    EXPECT_TRUE(TArrayUtils::NoZeroes({}));
    EXPECT_FALSE(TArrayUtils::NoZeroes({1, 0, 3}));
}

TEST(ArrayUtils, FillCopyPrepend) {
    TBytes bytes(5, 9);
    // Fills the half-open range [1, 3), so only indices 1 and 2 of {9,9,9,9,9} become 7.
    TArrayUtils::Fill(bytes, 1, 3, 7);
    EXPECT_EQ(bytes, (TBytes{9, 7, 7, 9, 9}));
    std::vector<uint64_t> words(3, 1);
    TArrayUtils::Fill(words, 0, 2, ~0ULL);
    EXPECT_EQ(words, (std::vector<uint64_t>{~0ULL, ~0ULL, 1}));
    std::vector<int32_t> ints(2, 0);
    TArrayUtils::Fill(ints, 1, 2, -5);
    EXPECT_EQ(ints, (std::vector<int32_t>{0, -5}));
    // An end of 6 past the size of 5 throws instead of writing.
    EXPECT_THROW(TArrayUtils::Fill(bytes, 2, 6, 0), EAssertionFailure);
    TArrayUtils::ZeroFill(bytes);
    EXPECT_EQ(bytes, TBytes(5, 0));
    TArrayUtils::ZeroFill(words);
    EXPECT_EQ(words, std::vector<uint64_t>(3, 0));

    const TBytes data{1, 2, 3, 4};
    EXPECT_EQ(TArrayUtils::CopyOfRange(data, 1, 3), (TBytes{2, 3}));
    // Copying past the source's end pads with zeros: [2, 6) of four bytes gives 3, 4, 0, 0.
    EXPECT_EQ(TArrayUtils::CopyOfRange(data, 2, 6), (TBytes{3, 4, 0, 0}));  // source ends first
    // A start beyond the source gives to minus from zeros, here one.
    EXPECT_EQ(TArrayUtils::CopyOfRange(data, 9, 10), (TBytes{0}));
    EXPECT_EQ(TArrayUtils::CopyOfRange(data, 2, 2), TBytes{});
    try {
        TArrayUtils::CopyOfRange(data, 3, 1);
        ADD_FAILURE();
    } catch (const EArgumentCryptoException& e) {
        // The expected message keeps the quoted comparison exactly as the exception text holds it.
        EXPECT_STREQ(e.what(), "3 \" > \" 1");
    }
    EXPECT_EQ(TArrayUtils::Prepend(data, 0xFF), (TBytes{0xFF, 1, 2, 3, 4}));
    EXPECT_EQ(TArrayUtils::Prepend({}, 0), (TBytes{0}));
}

TEST(ArrayUtils, HashCodes) {
    // h = len + 1, then from the last element down: h = h * 257 xor element (32-bit).
    EXPECT_EQ(TArrayUtils::GetArrayHashCode(TBytes{}), 1);
    // Trace for {1, 2}: h = 3, then 3*257 = 771, 771 xor 2 = 769, then 769*257 = 197633, and
    // 197633 xor 1 = 197632.
    EXPECT_EQ(TArrayUtils::GetArrayHashCode(TBytes{1, 2}), static_cast<int32_t>(((3u * 257u) ^ 2u) * 257u ^ 1u));
    EXPECT_EQ(TArrayUtils::GetArrayHashCode(std::vector<uint32_t>{0xFFFFFFFF}),
              static_cast<int32_t>((2u * 257u) ^ 0xFFFFFFFFu));
    const std::vector<uint32_t> words{5, 6, 7, 8};
    // The arguments are a start and a count: elements 6 and 7, so h starts at 3 and folds 7 before
    // 6; start 3 with count 2 overruns four elements and throws.
    EXPECT_EQ(TArrayUtils::GetArrayHashCode(words, 1, 2), static_cast<int32_t>(((3u * 257u) ^ 7u) * 257u ^ 6u));
    // A null pointer gives 0 whatever count is passed.
    EXPECT_EQ(TArrayUtils::GetArrayHashCode(static_cast<const uint32_t*>(nullptr), 0, 4), 0);
    EXPECT_THROW(TArrayUtils::GetArrayHashCode(words, 3, 2), EAssertionFailure);
    const std::vector<uint64_t> longs{0x0000000200000001ULL};
    // A 64-bit element is folded as its two 32-bit halves, the low half (1) before the high half
    // (2), after h = 1 + 1.
    uint32_t h = 2u;
    h = (h * 257u) ^ 1u;
    h = (h * 257u) ^ 2u;
    EXPECT_EQ(TArrayUtils::GetArrayHashCode(longs, 0, 1), static_cast<int32_t>(h));
    // 32-bit wrap over a long array.
    TBytes big(1000, 0xAB);
    uint32_t expected = 1001u;
    for (int i = 0; i < 1000; ++i) expected = (expected * 257u) ^ 0xABu;
    EXPECT_EQ(TArrayUtils::GetArrayHashCode(big), static_cast<int32_t>(expected));
}

TEST(Bits, NumberOfLeadingZeros) {
    EXPECT_EQ(TBits::NumberOfLeadingZeros(0), 32);
    EXPECT_EQ(TBits::NumberOfLeadingZeros(1), 31);
    EXPECT_EQ(TBits::NumberOfLeadingZeros(2), 30);
    EXPECT_EQ(TBits::NumberOfLeadingZeros(0x80000000u), 0);
    EXPECT_EQ(TBits::NumberOfLeadingZeros(0xFFFFFFFFu), 0);
    // x | (x - 1) sets every bit below the top one, so the count depends only on the highest set
    // bit.
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t x = 1u << bit;
        EXPECT_EQ(TBits::NumberOfLeadingZeros(x), 31 - bit) << bit;
        EXPECT_EQ(TBits::NumberOfLeadingZeros(x | (x - 1)), 31 - bit) << bit;
    }
}

}  // namespace
