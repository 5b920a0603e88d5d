// Bits, comparison, bytes and text of TBigInteger, checked against GMP and the
// documented examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "GmpRef.h"
#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/bigint/BigIntegers.h"
#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/SecureRandom.h"

using gmpref::FromMpz;
using gmpref::ToMpz;

namespace {

// Builds the test inputs: the shared edge values from gmpref first, then count pseudo-random
// values of at most maxBits bits. The same seed always gives the same list.
std::vector<mpz_class> Values(uint64_t seed, int count, unsigned maxBits) {
    std::vector<mpz_class> v = gmpref::EdgeValues();
    gmpref::TValues rnd(seed);
    for (int i = 0; i < count; ++i) v.push_back(rnd.Random(maxBits));
    return v;
}

// Two's-complement big-endian bytes of v in the minimal length (bit length + 8) / 8.
TBytes TwosComplement(const mpz_class& v, size_t len) {
    // u is v in unsigned form. For a negative v, adding 2^(8*len) gives its two's-complement
    // pattern: v = -1 with len = 1 gives u = 255, which is the byte FF.
    mpz_class u = v;
    if (v < 0) u += gmpref::Pow2(static_cast<unsigned>(8 * len));
    TBytes out(len, 0);
    size_t count = 0;
    // mpz_export writes only the significant bytes of u and stores their number in count. For u =
    // 0, count is 0 and out stays all zeros.
    TBytes tmp(len + 1);
    mpz_export(tmp.data(), &count, 1, 1, 1, 0, u.get_mpz_t());
    // Right-aligns the exported bytes in out, so any bytes left over at the front stay as leading
    // zeros.
    std::copy(tmp.begin(), tmp.begin() + static_cast<ptrdiff_t>(count), out.end() - static_cast<ptrdiff_t>(count));
    return out;
}

// Bit length of the two's-complement form without the sign bit.
int32_t RefBitLength(const mpz_class& v) {
    // For a negative v, ~v = -v - 1 has the same bits below the sign. For example, -5 maps to 4,
    // which has 3 bits. -1 maps to 0, which has length 0.
    const mpz_class a = v < 0 ? mpz_class(-v - 1) : v;
    return a == 0 ? 0 : static_cast<int32_t>(mpz_sizeinbase(a.get_mpz_t(), 2));
}

template <typename E, typename F>
std::string Raises(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "<no exception>";
}

// A random source that hands out a fixed byte pattern.
class TFixedRandom : public IRandom {
public:
    // Every NextBytes call fills the whole buffer with Fb. The other overrides return 0 or the
    // lower bound, so any value drawn from this source depends only on Fb.
    explicit TFixedRandom(uint8_t b) : Fb(b) {}
    void NextBytes(TBytes& buf) override { std::fill(buf.begin(), buf.end(), Fb); }
    double NextDouble() override { return 0; }
    int32_t Next() override { return 0; }
    int32_t Next(int32_t) override { return 0; }
    int32_t Next(int32_t minValue, int32_t) override { return minValue; }

private:
    uint8_t Fb;
};

}  // namespace

TEST(BigIntegerBits, BitQueriesMatchGmp) {
    // 150 random values of up to 300 bits, plus the edge values. The bit positions probed below go
    // past 300, so they reach bits that only the sign defines.
    for (const auto& v : Values(11, 150, 300)) {
        const TBigInteger x = FromMpz(v);
        SCOPED_TRACE(gmpref::Hex(v));
        ASSERT_EQ(x.GetBitLength(), RefBitLength(v));
        // For a negative value the expected bit count is the popcount of ~v. That is the number of
        // bits that differ from the sign bit.
        const mpz_class pc = v < 0 ? mpz_class(-v - 1) : v;
        ASSERT_EQ(x.GetBitCount(), static_cast<int32_t>(mpz_popcount(pc.get_mpz_t())));
        if (v == 0) {
            // Zero has no set bit, and the expected result for it is -1.
            ASSERT_EQ(x.GetLowestSetBit(), -1);
        } else {
            ASSERT_EQ(x.GetLowestSetBit(), static_cast<int32_t>(mpz_scan1(v.get_mpz_t(), 0)));
        }
        // Probes every position below 70, then every 23rd: 70, 93, ... up to 323. This covers word
        // boundaries and positions past the value's length.
        for (int32_t n = 0; n < 340; n += (n < 70 ? 1 : 23)) {
            ASSERT_EQ(x.TestBit(n), mpz_tstbit(v.get_mpz_t(), static_cast<mp_bitcnt_t>(n)) != 0) << n;
            mpz_class s = v, c = v, f = v;
            mpz_setbit(s.get_mpz_t(), static_cast<mp_bitcnt_t>(n));
            mpz_clrbit(c.get_mpz_t(), static_cast<mp_bitcnt_t>(n));
            mpz_combit(f.get_mpz_t(), static_cast<mp_bitcnt_t>(n));
            ASSERT_EQ(ToMpz(x.SetBit(n)), s) << n;
            ASSERT_EQ(ToMpz(x.ClearBit(n)), c) << n;
            ASSERT_EQ(ToMpz(x.FlipBit(n)), f) << n;
        }
        // GMP's & treats a negative v as two's complement. Masking it to 32 bits therefore gives
        // the low word that GetInt32Value is expected to return, reinterpreted as signed.
        ASSERT_EQ(x.GetInt32Value(),
                  static_cast<int32_t>(static_cast<uint32_t>(mpz_class(v & mpz_class(0xFFFFFFFFu)).get_ui())));
    }
}

TEST(BigIntegerBits, LogicOperationsMatchGmpTwosComplement) {
    // Every pair from 25 random 200-bit values plus the edge values is checked. This includes the
    // mixed-sign pairs, where infinite sign extension matters.
    const auto vals = Values(12, 25, 200);
    for (const auto& a : vals) {
        const TBigInteger x = FromMpz(a);
        mpz_class com;
        mpz_com(com.get_mpz_t(), a.get_mpz_t());
        ASSERT_EQ(ToMpz(x.Not()), com);
        for (const auto& b : vals) {
            const TBigInteger y = FromMpz(b);
            SCOPED_TRACE(gmpref::Hex(a) + " , " + gmpref::Hex(b));
            mpz_class r;
            mpz_and(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
            ASSERT_EQ(ToMpz(x.And(y)), r);
            mpz_ior(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
            ASSERT_EQ(ToMpz(x.Or(y)), r);
            mpz_xor(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
            ASSERT_EQ(ToMpz(x.Xor(y)), r);
            mpz_class nb;
            mpz_com(nb.get_mpz_t(), b.get_mpz_t());
            mpz_and(r.get_mpz_t(), a.get_mpz_t(), nb.get_mpz_t());
            // AndNot(y) is x & ~y. The reference builds ~b with mpz_com and then takes the and.
            ASSERT_EQ(ToMpz(x.AndNot(y)), r);
        }
    }
    // -6 is ...11010 and -3 is ...11101, so their and is ...11000, which is -8. Below, -6 xor 3 is
    // ...11001, which is -7.
    EXPECT_EQ(TBigInteger::ValueOf(-6).And(TBigInteger::ValueOf(-3)).ToString(), "-8");
    EXPECT_EQ(TBigInteger::ValueOf(-6).Xor(TBigInteger::ValueOf(3)).ToString(), "-7");
}

TEST(BigIntegerBits, ShiftsMatchGmp) {
    for (const auto& v : Values(13, 200, 300)) {
        const TBigInteger x = FromMpz(v);
        // The counts sit around the 32- and 64-bit word edges and the 300-bit maximum input size.
        // 400 also shifts every input past its length.
        for (int32_t n : {0, 1, 5, 31, 32, 33, 63, 64, 65, 100, 299, 300, 301, 400}) {
            SCOPED_TRACE(gmpref::Hex(v) + " shifted by " + std::to_string(n));
            mpz_class l;
            mpz_mul_2exp(l.get_mpz_t(), v.get_mpz_t(), static_cast<mp_bitcnt_t>(n));
            ASSERT_EQ(ToMpz(x.ShiftLeft(n)), l);
            // A negative count reverses the direction, so ShiftRight(-n) must equal ShiftLeft(n).
            ASSERT_EQ(ToMpz(x.ShiftRight(-n)), l);
            // Right shifts move the magnitude (rounding toward zero); a shift by the bit
            // length or more leaves -1 for negative values.
            mpz_class r;
            mpz_tdiv_q_2exp(r.get_mpz_t(), v.get_mpz_t(), static_cast<mp_bitcnt_t>(n));
            // Example: v = -5 has bit length 3. For n = 3, tdiv gives 0, but the expected result
            // is -1. For v = -1, whose bit length is 0, any n > 0 gives -1.
            if (v < 0 && n > 0 && n >= RefBitLength(v)) r = -1;
            ASSERT_EQ(ToMpz(x.ShiftRight(n)), r);
            ASSERT_EQ(ToMpz(x.ShiftLeft(-n)), r);
            // A shifted value's cached bit count and bit length are those of the value.
            const TBigInteger shifted = x.ShiftLeft(n);
            const mpz_class pc = l < 0 ? mpz_class(-l - 1) : l;
            // Checks the shifted value's bit count against GMP's popcount of the shifted value
            // itself. For negatives it uses the complement, as in RefBitLength.
            ASSERT_EQ(shifted.GetBitCount(), static_cast<int32_t>(mpz_popcount(pc.get_mpz_t())));
            ASSERT_EQ(shifted.GetBitLength(), RefBitLength(l));
        }
    }
}

TEST(BigIntegerBits, ComparisonAndHashing) {
    const auto vals = Values(14, 40, 200);
    for (const auto& a : vals) {
        for (const auto& b : vals) {
            // ref is the sign of a - b: 1, 0 or -1.
            const int ref = (a > b) - (a < b);
            ASSERT_EQ(FromMpz(a).CompareTo(FromMpz(b)), ref);
            ASSERT_EQ(FromMpz(a).Equals(FromMpz(b)), ref == 0);
        }
        const TBigInteger x = FromMpz(a);
        if (a != 0) {
            // The hash of a nonzero value is expected to be the bitwise complement of its
            // negation's hash. Zero is left out because it is its own negation.
            EXPECT_EQ(x.GetHashCode(), ~x.Negate().GetHashCode());
        }
    }
    // Hash: word count xor most significant word xor least significant word.
    EXPECT_EQ(TBigInteger::Create("123456789abcdef0", 16).GetHashCode(),
              static_cast<int32_t>(2u ^ 0x12345678u ^ 0x9abcdef0u));
    // A single-word value is expected to hash to 1 ^ 5 = 4.
    EXPECT_EQ(TBigInteger::ValueOf(5).GetHashCode(), 1 ^ 5);
    EXPECT_EQ(TBigInteger::Zero().GetHashCode(), 0);
    EXPECT_EQ(TBigInteger::ValueOf(3).Max(TBigInteger::ValueOf(-4)).ToString(), "3");
    EXPECT_EQ(TBigInteger::ValueOf(3).Min(TBigInteger::ValueOf(-4)).ToString(), "-4");
}

TEST(BigIntegerBits, EdgeCases) {
    // These bit lengths are those of ~v: -2 gives 1, which takes 1 bit; -4 gives 3, which takes 2
    // bits; -5 gives 4, which takes 3 bits.
    EXPECT_EQ(TBigInteger::ValueOf(-1).GetBitLength(), 0);
    EXPECT_EQ(TBigInteger::ValueOf(-2).GetBitLength(), 1);
    EXPECT_EQ(TBigInteger::ValueOf(-4).GetBitLength(), 2);
    EXPECT_EQ(TBigInteger::ValueOf(-5).GetBitLength(), 3);
    EXPECT_EQ(TBigInteger::ValueOf(-1).GetBitCount(), 0);
    // In two's complement a negative value has every high bit set, so bit 300 of -12345 reads as
    // 1.
    EXPECT_TRUE(TBigInteger::ValueOf(-12345).TestBit(300));
    EXPECT_FALSE(TBigInteger::ValueOf(12345).TestBit(300));
    EXPECT_EQ(Raises<EArithmeticCryptoException>([] { TBigInteger::ValueOf(1).TestBit(-1); }),
              "Bit Position must not be Negative");
    // The unary plus turns each captureless lambda into a plain function pointer. This gives the
    // initializer list a single element type.
    for (auto op : {+[] { TBigInteger::ValueOf(1).SetBit(-1); }, +[] { TBigInteger::ValueOf(1).ClearBit(-1); },
                    +[] { TBigInteger::ValueOf(1).FlipBit(-1); }})
        EXPECT_EQ(Raises<EArithmeticCryptoException>(op), "Bit Address less than Zero");
    EXPECT_EQ(TBigInteger::ValueOf(5).ShiftRight(3).GetSignValue(), 0);
    // -5 has bit length 3, so a right shift by 3 reaches the -1 floor shown in ShiftsMatchGmp.
    EXPECT_EQ(TBigInteger::ValueOf(-5).ShiftRight(3).ToString(), "-1");
    // Extreme shift counts: a left shift by INT32_MIN is a right shift past every bit
    // length; results whose bit length would not fit 32 bits are refused, not wrapped.
    const struct {
        // Value to shift left.
        TBigInteger value;
        // Left shift count, possibly negative.
        int32_t left;
        // Expected ToString result, or the expected exception message.
        const char* expected;
    } extreme[] = {
        {TBigInteger::ValueOf(5), INT32_MIN, "0"},
        {TBigInteger::ValueOf(-5), INT32_MIN, "-1"},
        {TBigInteger::Zero(), INT32_MIN, "0"},
        {TBigInteger::Zero(), INT32_MAX, "0"},
        {TBigInteger::ValueOf(3), INT32_MAX, "Result too Large"},
        {TBigInteger::ValueOf(-3), INT32_MAX - 1, "Result too Large"},
    };
    // A thrown EArithmeticCryptoException is turned into its message, so one table can hold both
    // results and refusals.
    for (const auto& c : extreme) {
        std::string got;
        try {
            got = c.value.ShiftLeft(c.left).ToString();
        } catch (const EArithmeticCryptoException& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected) << c.value.ToString() << " << " << c.left;
    }
    // Zero shifted by any count stays zero, even for INT32_MIN.
    EXPECT_EQ(TBigInteger::Zero().ShiftRight(INT32_MIN).ToString(), "0");
    // A right shift by INT32_MIN is a left shift by 2^31, so a nonzero value is refused.
    EXPECT_EQ(Raises<EArithmeticCryptoException>([] { TBigInteger::ValueOf(1).ShiftRight(INT32_MIN); }),
              "Result too Large");
    // Small values are shared constants; the most negative 64-bit value is exact.
    EXPECT_EQ(TBigInteger::ValueOf(16).GetWordsLE(), TBigInteger::ValueOf(16).GetWordsLE());
    // 16 is expected to come from shared storage while 17 is not, so two separate ValueOf(17)
    // calls must not share words.
    EXPECT_NE(TBigInteger::ValueOf(17).GetWordsLE(), TBigInteger::ValueOf(17).GetWordsLE());
    EXPECT_EQ(TBigInteger::ValueOf(INT64_MIN).ToString(), "-9223372036854775808");
    EXPECT_EQ(TBigInteger::ValueOf(INT64_MAX).ToString(), "9223372036854775807");
    // A copy is an independent value; negation shares the words.
    const TBigInteger a = TBigInteger::Create("abcdef0123456789", 16);
    const TBigInteger b = a;
    EXPECT_EQ(a.Negate().GetWordsLE(), a.GetWordsLE());
    EXPECT_NE(a.Clone().GetWordsLE(), a.GetWordsLE());
    EXPECT_TRUE(a.Clone().Equals(a));
    EXPECT_TRUE(b.Equals(a));
}

TEST(BigIntegerConversions, BytesMatchGmp) {
    for (const auto& v : Values(15, 300, 300)) {
        const TBigInteger x = FromMpz(v);
        SCOPED_TRACE(gmpref::Hex(v));
        // The signed length includes room for a sign bit. For example, 128 has bit length 8 and
        // needs 2 bytes (00 80), while -128 has bit length 7 and fits 1 byte (80).
        const size_t signedLen = static_cast<size_t>(RefBitLength(v) + 8) / 8;
        const TBytes sb = x.ToByteArray();
        ASSERT_EQ(sb, TwosComplement(v, v == 0 ? 1 : signedLen));
        const TBytes ub = x.ToByteArrayUnsigned();
        if (v > 0) {
            // The unsigned form has no sign byte: (bit length + 7) / 8 bytes, so 128 is just 80.
            ASSERT_EQ(ub, TwosComplement(v, static_cast<size_t>(RefBitLength(v) + 7) / 8));
            ASSERT_EQ(TBigIntegers::AsUnsignedByteArray(x), ub);
            const TBytes fixed = TBigIntegers::AsUnsignedByteArray(48, x);
            // Inputs are at most 300 bits, which is 38 bytes, so every positive value fits the
            // 48-byte fixed form, zero-padded on the left.
            ASSERT_EQ(fixed, TwosComplement(v, 48));
        } else if (v < 0) {
            // For a negative value, the unsigned conversion is expected to return the same
            // two's-complement bytes as ToByteArray.
            ASSERT_EQ(ub, sb);
        } else {
            ASSERT_TRUE(ub.empty());
        }
        // Round trips: signed bytes, and sign + unsigned bytes (also from a window).
        ASSERT_TRUE(TBigInteger::Create(sb).Equals(x));
        // 0xAA, 0xBB and 0xCC frame the magnitude. Decoding from offset 2 with length mag.size()
        // then proves that the bytes outside the window are ignored.
        TBytes padded = {0xAA, 0xBB};
        // The sign-and-magnitude constructor needs the absolute value, so for a negative v the
        // magnitude comes from -v.
        const TBytes mag = v < 0 ? FromMpz(mpz_class(-v)).ToByteArrayUnsigned() : ub;
        padded.insert(padded.end(), mag.begin(), mag.end());
        padded.push_back(0xCC);
        // sgn(v) supplies -1, 0 or 1. For zero the magnitude is empty and the window has length 0.
        ASSERT_TRUE(TBigInteger::Create(sgn(v), padded, 2, static_cast<int32_t>(mag.size())).Equals(x));
    }
}

TEST(BigIntegerConversions, ByteEdgeCases) {
    EXPECT_EQ(TBigInteger::Zero().ToByteArray(), TBytes{0x00});
    EXPECT_TRUE(TBigInteger::Zero().ToByteArrayUnsigned().empty());
    EXPECT_EQ(TBigIntegers::AsUnsignedByteArray(32, TBigInteger::Zero()), TBytes(32, 0));
    EXPECT_EQ(TBigInteger::ValueOf(-1).ToByteArray(), TBytes{0xFF});
    EXPECT_EQ(TBigInteger::ValueOf(-128).ToByteArray(), TBytes{0x80});
    // -129 needs 9 bits, so it takes two bytes: FF 7F.
    EXPECT_EQ(TBigInteger::ValueOf(-129).ToByteArray(), (TBytes{0xFF, 0x7F}));
    EXPECT_EQ(TBigInteger::ValueOf(128).ToByteArray(), (TBytes{0x00, 0x80}));
    EXPECT_EQ(TBigInteger::ValueOf(128).ToByteArrayUnsigned(), TBytes{0x80});
    const TBytes top(32, 0xF0);
    // Each byte is 0xF0, so the top bit of the magnitude is set. The signed form therefore needs
    // an extra leading 00, giving 33 bytes.
    const TBigInteger big = TBigInteger::Create(1, top);
    EXPECT_EQ(big.ToByteArray().size(), 33u);
    EXPECT_EQ(big.ToByteArray()[0], 0x00);
    EXPECT_EQ(big.ToByteArrayUnsigned(), top);
    // 33 nonzero bytes cannot fit the 32-byte fixed form, so a length error is expected.
    TBytes v33(33, 0x01);
    EXPECT_EQ(
        Raises<EArgumentCryptoException>([&] { TBigIntegers::AsUnsignedByteArray(32, TBigInteger::Create(1, v33)); }),
        "Standard Length Exceeded, \"n\"");
    EXPECT_EQ(TBigInteger::Create(1, TBytes(32, 0)).GetSignValue(), 0);
    // With sign 0, the value is zero whatever the bytes are.
    EXPECT_EQ(TBigInteger::Create(0, TBytes{1, 2, 3}).GetSignValue(), 0);
    EXPECT_EQ(TBigInteger::Create(-1, TBytes{}).GetSignValue(), 0);
    EXPECT_EQ(Raises<EFormatCryptoException>([] { TBigInteger::Create(2, TBytes{1}); }), "Invalid Sign Value");
    EXPECT_EQ(Raises<EFormatCryptoException>([] { TBigInteger::Create(TBytes{}); }), "Zero length BigInteger");
    // 0x8000 read as signed two's complement is -32768.
    EXPECT_EQ(TBigInteger::Create(TBytes{0x80, 0x00}).ToString(), "-32768");
    EXPECT_EQ(TBigInteger::Create(TBytes{0xFF, 0xFF}).ToString(), "-1");
}

TEST(BigIntegerConversions, TextMatchesGmpInEveryRadix) {
    for (const auto& v : Values(16, 300, 400)) {
        const TBigInteger x = FromMpz(v);
        for (int radix : {2, 8, 10, 16}) {
            SCOPED_TRACE(gmpref::Hex(v) + " radix " + std::to_string(radix));
            // GMP writes lowercase digits with a leading '-', which is the form ToString is
            // expected to produce apart from the hex padding below.
            std::string ref = v.get_str(radix);
            if (radix == 16 && v != 0) {
                // The most significant word is written with at least two digits.
                const size_t digits = ref.size() - (v < 0 ? 1 : 0);
                // A digit count of 1 modulo 8 means the top 32-bit word has a single hex digit, so
                // a 0 is inserted after any sign. For example, 0x123456789 becomes "0123456789".
                if (digits % 8 == 1) ref.insert(v < 0 ? 1 : 0, "0");
            }
            ASSERT_EQ(x.ToString(radix), ref);
            ASSERT_EQ(ToMpz(TBigInteger::Create(v.get_str(radix), radix)), v);
            std::string upper = v.get_str(radix);
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](char c) { return static_cast<char>(std::toupper(c)); });
            const bool neg = v < 0;
            // Parsing must accept uppercase digits and leading zeros placed after the minus sign.
            upper.insert(neg ? 1 : 0, "000");
            ASSERT_EQ(ToMpz(TBigInteger::Create(upper, radix)), v);
        }
    }
}

TEST(BigIntegerConversions, TextEdgeCasesAndErrors) {
    EXPECT_EQ(TBigInteger::Create("-e4437ed6010e88286f547fa90abfe4c3", 16).GetSignValue(), -1);
    EXPECT_EQ(TBigInteger::Create("-e4437ed6010e88286f547fa90abfe4c3", 16).ToString(16),
              "-e4437ed6010e88286f547fa90abfe4c3");
    for (const char* zero : {"-0", "000", "0", "-000"}) {
        // Every spelling of zero, with or without '-', must give sign 0 in each radix.
        for (int radix : {2, 8, 10, 16}) EXPECT_EQ(TBigInteger::Create(zero, radix).GetSignValue(), 0) << zero;
    }
    EXPECT_EQ(TBigInteger::Create("12345678901234567890", 10).ToString(), "12345678901234567890");  // 19 + 1 digits
    EXPECT_EQ(TBigInteger::Create("100000000000000000001", 10).ToString(), "100000000000000000001");
    // 5 is a single hex digit in its only word, so it is padded to "05".
    EXPECT_EQ(TBigInteger::ValueOf(5).ToString(16), "05");
    // 0x1234567890 has 10 hex digits, so its top word already has two digits and gets no padding.
    EXPECT_EQ(TBigInteger::Create("1234567890", 16).ToString(16), "1234567890");
    // A default-constructed value is uninitialized and prints as "Nil".
    EXPECT_EQ(TBigInteger().ToString(), "Nil");
    EXPECT_FALSE(TBigInteger().GetIsInitialized());
    EXPECT_TRUE(TBigInteger::Zero().GetIsInitialized());
    // Adding to an uninitialized value is expected to act as if it were zero.
    EXPECT_EQ(TBigInteger().Add(TBigInteger::ValueOf(3)).ToString(), "3");
    EXPECT_EQ(TBigInteger::Zero().ToString(16), "0");

    const struct {
        // Input text.
        const char* text;
        // Radix passed to Create.
        int radix;
        // Expected EFormatCryptoException message.
        const char* message;
    } errors[] = {
        {"", 10, "Zero length BigInteger"},
        {"-", 16, "Zero length BigInteger"},
        {"12", 3, "Only bases 2, 8, 10, or 16 allowed"},
        {"102", 2, "Bad Character in radix 2 string: 102"},
        {"1789", 8, "Bad Character in radix 8 string: 1789"},
        {"12a", 10, "'a' is not a valid integer value"},
        {"1g", 16, "'g' is not a valid integer value"},
        {"1 2", 10, "' ' is not a valid integer value"},
        {"+5", 10, "'+' is not a valid integer value"},
    };
    for (const auto& e : errors)
        EXPECT_EQ(Raises<EFormatCryptoException>([&] { TBigInteger::Create(e.text, e.radix); }), e.message) << e.text;
    // ToString with a bad radix is expected to fail with a different message from the parser's.
    EXPECT_EQ(Raises<EFormatCryptoException>([] { TBigInteger::ValueOf(5).ToString(3); }),
              "Only bases 2, 8, 10, 16 are allowed");
}

TEST(BigIntegerConversions, RandomValues) {
    EXPECT_EQ(Raises<EArgumentCryptoException>([] { TBigInteger::Arbitrary(-1); }), "sizeInBits must be non-negative");
    // A size of zero bits gives zero.
    EXPECT_EQ(TBigInteger::Arbitrary(0).GetSignValue(), 0);
    // The surplus high bits of the first byte are cleared.
    const auto ones = std::make_shared<TFixedRandom>(0xFF);
    // 13 bits take two bytes of 0xFF, which is 16 bits. The 3 surplus top bits are cleared,
    // leaving 0x1fff.
    EXPECT_EQ(TBigInteger::Create(13, ones).ToString(16), "1fff");
    // 256 bits is exactly 32 bytes, so no bit is cleared and the top bit stays set.
    EXPECT_EQ(TBigInteger::Create(256, ones).GetBitLength(), 256);
    EXPECT_EQ(TBigInteger::Create(64, std::make_shared<TFixedRandom>(0)).GetSignValue(), 0);
    bool sawTop = false;
    for (int i = 0; i < 64; ++i) {
        const TBigInteger r = TBigInteger::Arbitrary(61);
        // 61-bit random values must be non-negative and at most 61 bits long. The test also
        // expects at least one of the 64 draws to reach the full length.
        ASSERT_LE(r.GetBitLength(), 61);
        ASSERT_GE(r.GetSignValue(), 0);
        sawTop = sawTop || r.GetBitLength() == 61;
    }
    EXPECT_TRUE(sawTop);
    const ISecureRandomPtr sr = TSecureRandom::Create();
    EXPECT_LE(TBigInteger::Create(255, sr).GetBitLength(), 255);
}

TEST(BigIntegerConversions, WordArrayConstructorAndPrimes) {
    const TBigInteger v = TBigInteger::Create(-1, std::vector<uint32_t>{0, 0, 1, 2}, true);
    // The leading zero words are dropped. The value is -(1 * 2^32 + 2), and its one-digit top word
    // is printed as "01".
    EXPECT_EQ(v.ToString(16), "-0100000002");
    EXPECT_EQ(v.GetMagnitude(), (std::vector<uint32_t>{1, 2}));
    // A magnitude of all-zero words gives zero, whatever sign is passed.
    EXPECT_EQ(TBigInteger::Create(1, std::vector<uint32_t>{0, 0}, true).GetSignValue(), 0);
    const TBigInteger p = TBigInteger::Create("fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f", 16);
    EXPECT_TRUE(p.IsProbablePrime(50));
    // p + 2 is expected to be rejected as composite.
    EXPECT_FALSE(p.Add(TBigInteger::Two()).IsProbablePrime(50));
    EXPECT_FALSE(TBigInteger::ValueOf(561).IsProbablePrime(50));  // Carmichael number
    EXPECT_TRUE(TBigInteger::ValueOf(1289).IsProbablePrime(50));
    // 1291 is the first prime above 1290.
    EXPECT_EQ(TBigInteger::ValueOf(1290).NextProbablePrime().ToString(), "1291");
    // 3^2 = 9 ≡ 2 (mod 7), so 2 is a square mod 7 and its symbol is 1. 3 is not a square mod 7, so
    // its symbol is -1.
    EXPECT_EQ(TBigInteger::Jacobi(TBigInteger::ValueOf(2), TBigInteger::ValueOf(7)), 1);
    EXPECT_EQ(TBigInteger::Jacobi(TBigInteger::ValueOf(3), TBigInteger::ValueOf(7)), -1);
    // The gcd is expected to be non-negative even when one argument is negative.
    EXPECT_EQ(TBigInteger::ValueOf(84).Gcd(TBigInteger::ValueOf(-36)).ToString(), "12");
    const TBigInteger q = TBigInteger::ProbablePrime(96, TSecureRandom::Create());
    // A 96-bit probable prime must have its top bit set. GMP's own primality test checks the
    // result independently.
    EXPECT_EQ(q.GetBitLength(), 96);
    EXPECT_TRUE(mpz_probab_prime_p(ToMpz(q).get_mpz_t(), 30) > 0);
}
