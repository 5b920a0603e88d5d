// Word arithmetic (TNat, TNat256) and inversion (TMod) checked against GMP.
#include <gtest/gtest.h>

#include <array>

#include "GmpRef.h"
#include "crypto/ec/nat/Mod.h"
#include "crypto/ec/nat/Nat.h"
#include "crypto/ec/nat/Nat256.h"
#include "crypto/hash/CryptoExceptions.h"

using gmpref::FromMpz;
using gmpref::ToMpz;
using gmpref::ToWords;
using gmpref::Words;

namespace {

const mpz_class kP("fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f", 16);
const mpz_class kN("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141", 16);
const mpz_class k2_256 = gmpref::Pow2(256);

// 256-bit operands: edges (0, 1, all ones, p, n, single words) and random values.
std::vector<mpz_class> Values256(uint64_t seed, int count) {
    // Edge operands: 0, 1, 2, 2^256 - 1, kP and kN and their predecessors, the top bit alone, one
    // full word, and seven full words.
    std::vector<mpz_class> v = {
        0, 1, 2, k2_256 - 1, kP, kP - 1, kN, kN - 1, gmpref::Pow2(255), gmpref::Pow2(32) - 1, gmpref::Pow2(224) - 1};
    gmpref::TValues rnd(seed);
    // abs keeps the random operands non-negative, since the word routines take unsigned values
    // only.
    for (int i = 0; i < count; ++i) v.push_back(abs(rnd.Random(256)));
    return v;
}

using W8 = std::array<uint32_t, 8>;
using W16 = std::array<uint32_t, 16>;

W8 To8(const mpz_class& v) {
    // Converts v to 8 words, which the tests read back with Words. The shown carry tests treat
    // word 0 as the least significant.
    const auto w = ToWords(v, 8);
    W8 r{};
    std::copy(w.begin(), w.end(), r.begin());
    return r;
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

}  // namespace

TEST(Nat256, AddSubMatchGmp) {
    const auto vals = Values256(21, 40);
    for (const auto& a : vals) {
        for (const auto& b : vals) {
            SCOPED_TRACE(gmpref::Hex(a) + " , " + gmpref::Hex(b));
            const W8 x = To8(a), y = To8(b);
            W8 z{};
            const mpz_class sum = a + b;
            // Add returns the carry out of 256 bits: 1 exactly when a + b >= 2^256. The stored sum
            // wraps modulo 2^256.
            ASSERT_EQ(TNat256::Add(x.data(), y.data(), z.data()), sum >= k2_256 ? 1u : 0u);
            ASSERT_EQ(Words(z.data(), 8), mpz_class(sum % k2_256));
            z = y;
            // AddTo adds x into z in place. Here z starts as a copy of y.
            ASSERT_EQ(TNat256::AddTo(x.data(), z.data()), sum >= k2_256 ? 1u : 0u);
            ASSERT_EQ(Words(z.data(), 8), mpz_class(sum % k2_256));
            z = y;
            const mpz_class both = a + b + b;
            // AddBothTo computes z += x + y with z = y, so the carry can be 0, 1 or 2. It is
            // compared with the integer part of (a + 2b) / 2^256.
            ASSERT_EQ(TNat256::AddBothTo(x.data(), y.data(), z.data()), mpz_class(both / k2_256).get_ui());
            ASSERT_EQ(Words(z.data(), 8), mpz_class(both % k2_256));
            const mpz_class diff = a - b;
            // Sub returns -1 when b > a. The stored difference then wraps to a - b + 2^256.
            ASSERT_EQ(TNat256::Sub(x.data(), y.data(), z.data()), diff < 0 ? -1 : 0);
            ASSERT_EQ(Words(z.data(), 8), diff < 0 ? mpz_class(diff + k2_256) : diff);
            z = x;
            // SubFrom computes z -= y in place, starting from z = x.
            ASSERT_EQ(TNat256::SubFrom(y.data(), z.data()), diff < 0 ? -1 : 0);
            ASSERT_EQ(Words(z.data(), 8), diff < 0 ? mpz_class(diff + k2_256) : diff);
            ASSERT_EQ(TNat256::Eq(x.data(), y.data()), a == b);
            ASSERT_EQ(TNat256::Gte(x.data(), y.data()), a >= b);
        }
    }
    const W8 ones = To8(k2_256 - 1);
    W8 z{};
    EXPECT_EQ(TNat256::Add(ones.data(), ones.data(), z.data()), 1u);
    // (2^256 - 1) * 2 = 2^257 - 2, which stores 2^256 - 2 with carry 1.
    EXPECT_EQ(Words(z.data(), 8), k2_256 - 2);
    z = ones;
    // Three all-ones operands sum to 3 * 2^256 - 3, which carries 2 out of the top word.
    EXPECT_EQ(TNat256::AddBothTo(ones.data(), ones.data(), z.data()), 2u);
}

TEST(Nat256, MulSquareMatchGmp) {
    const auto vals = Values256(22, 40);
    for (const auto& a : vals) {
        const W8 x = To8(a);
        W16 zz{};
        // Square writes the full 512-bit product into 16 words.
        TNat256::Square(x.data(), zz.data());
        ASSERT_EQ(Words(zz.data(), 16), a * a) << gmpref::Hex(a);
        for (const auto& b : vals) {
            SCOPED_TRACE(gmpref::Hex(a) + " * " + gmpref::Hex(b));
            const W8 y = To8(b);
            TNat256::Mul(x.data(), y.data(), zz.data());
            ASSERT_EQ(Words(zz.data(), 16), a * b);
            // zz += x * y on top of the previous product.
            const mpz_class acc = a * b + a * b;
            // MulAddTo adds x * y onto the 16-word product already in zz. Two products of values
            // below 2^256 can reach past 2^512, and the carry is then 1.
            ASSERT_EQ(TNat256::MulAddTo(x.data(), y.data(), zz.data()), acc >= gmpref::Pow2(512) ? 1u : 0u);
            ASSERT_EQ(Words(zz.data(), 16), mpz_class(acc % gmpref::Pow2(512)));
        }
    }
}

TEST(Nat256, Mul33FamilyMatchesGmp) {
    const auto vals = Values256(23, 30);
    gmpref::TValues rnd(24);
    for (const auto& a : vals) {
        for (const auto& b : vals) {
            // The multipliers are kept below 2^31, because a multiplier with the top bit set
            // raises EAssertionFailure, as the end of this test checks.
            for (uint32_t w : {0u, 977u, 0x7FFFFFFFu, static_cast<uint32_t>(rnd.Next() & 0x7FFFFFFF)}) {
                const W8 x = To8(a), y = To8(b);
                std::array<uint32_t, 10> z{};
                const mpz_class r = b + (gmpref::Pow2(32) + w) * a;
                // Expected to compute y + (2^32 + w) * x. The low 256 bits go to z[1..9), since
                // zOff is 1, and the bits above 2^256 are returned as the 64-bit value.
                const uint64_t hi = TNat256::Mul33Add(w, x.data(), 0, y.data(), 0, z.data(), 1);
                ASSERT_EQ(Words(z.data() + 1, 8), mpz_class(r % k2_256));
                ASSERT_EQ(mpz_class(static_cast<unsigned long>(hi)), mpz_class(r / k2_256));
            }
        }
        // Word forms: z[zOff..8) += (2^32 + x) * y, carry out of word 7.
        for (int zOff = 0; zOff <= 5; ++zOff) {
            const uint32_t x = static_cast<uint32_t>(rnd.Next() & 0x7FFFFFFF);
            const uint32_t y32 = static_cast<uint32_t>(rnd.Next());
            const uint64_t y64 = rnd.Next();
            W8 z = To8(a);
            const mpz_class base = a;
            const mpz_class add32 =
                (gmpref::Pow2(32) + x) * mpz_class(static_cast<unsigned long>(y32)) * gmpref::Pow2(32u * zOff);
            const mpz_class s32 = base + add32;
            // y32 times (2^32 + x) is added at word zOff. The return value is the carry out of
            // word 7.
            ASSERT_EQ(TNat256::Mul33WordAdd(x, y32, z.data(), zOff), s32 >= k2_256 ? 1u : 0u);
            ASSERT_EQ(Words(z.data(), 8), mpz_class(s32 % k2_256));
            // The 64-bit form is only run up to offset 4. Offset 5 is expected to fail an
            // assertion, as checked below.
            if (zOff <= 4) {
                z = To8(a);
                const mpz_class s64 = base + (gmpref::Pow2(32) + x) * mpz_class(static_cast<unsigned long>(y64)) *
                                                 gmpref::Pow2(32u * zOff);
                ASSERT_EQ(TNat256::Mul33DWordAdd(x, y64, z.data(), zOff), s64 >= k2_256 ? 1u : 0u);
                ASSERT_EQ(Words(z.data(), 8), mpz_class(s64 % k2_256));
            }
        }
    }
    W8 z{};
    EXPECT_THROW(TNat256::Mul33WordAdd(0x80000000u, 1, z.data(), 0), EAssertionFailure);
    EXPECT_THROW(TNat256::Mul33DWordAdd(1, 1, z.data(), 5), EAssertionFailure);
}

TEST(Nat256, ConversionsAndTests) {
    for (const auto& a : Values256(25, 30)) {
        // FromBigInteger returns an 8-word vector whose words read back to the same value.
        const auto w = TNat256::FromBigInteger(FromMpz(a));
        ASSERT_EQ(w.size(), 8u);
        ASSERT_EQ(Words(w.data(), 8), a);
        ASSERT_EQ(ToMpz(TNat256::ToBigInteger(w.data())), a);
        ASSERT_EQ(TNat256::IsZero(w.data()), a == 0);
        ASSERT_EQ(TNat256::IsOne(w.data()), a == 1);
    }
    const auto ones = TNat256::FromBigInteger(FromMpz(k2_256 - 1));
    EXPECT_EQ(ones, std::vector<uint32_t>(8, 0xFFFFFFFFu));
    // Values of 2^256 or more, and negative values, are refused with an empty message.
    EXPECT_EQ(Raises<EArgumentCryptoException>([] { TNat256::FromBigInteger(FromMpz(k2_256)); }), "");
    EXPECT_EQ(Raises<EArgumentCryptoException>([] { TNat256::FromBigInteger(TBigInteger::ValueOf(-1)); }), "");
    const W8 zeros{};
    const TBigInteger z = TNat256::ToBigInteger(zeros.data());
    EXPECT_EQ(z.GetSignValue(), 0);
    EXPECT_TRUE(z.GetMagnitude().empty());
    // Any width.
    const mpz_class v("123456789abcdef0123456789", 16);
    const auto w5 = TNat::FromBigInteger(100, FromMpz(v));
    // The value has 25 hex digits, which is 97 bits. A 100-bit width gives ceil(100 / 32) = 4
    // words.
    EXPECT_EQ(w5.size(), 4u);
    EXPECT_EQ(Words(w5.data(), 4), v);
    EXPECT_EQ(ToMpz(TNat::ToBigInteger(4, w5.data())), v);
    // A 90-bit width is too small for the 97-bit value, so the conversion is refused.
    EXPECT_EQ(Raises<EArgumentCryptoException>([&] { TNat::FromBigInteger(90, FromMpz(v)); }), "");
    const auto w64 = TNat::FromBigInteger64(100, FromMpz(v));
    // The 100-bit width gives two 64-bit words, least significant first.
    EXPECT_EQ(w64, (std::vector<uint64_t>{0xabcdef0123456789ull, 0x123456789ull}));
}

TEST(Nat, CarryBorrowAndShiftHelpers) {
    // IncAt / DecAt at the end of the array return at once.
    W8 z{};
    z.fill(7);
    // Position 8 equals the length, so there is nothing to update. IncAt reports carry 1, DecAt
    // reports borrow -1, and z is left unchanged.
    EXPECT_EQ(TNat::IncAt(8, z.data(), 8), 1u);
    EXPECT_EQ(TNat::DecAt(8, z.data(), 8), -1);
    EXPECT_EQ(z, (W8{7, 7, 7, 7, 7, 7, 7, 7}));
    // Position 9 lies past the end, so an assertion failure is expected.
    EXPECT_THROW(TNat::IncAt(8, z.data(), 9), EAssertionFailure);
    W8 carry = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 5, 0, 0, 0};
    // The increment at word 2 carries through the two all-ones words into word 4 (5 becomes 6), so
    // there is no carry out. DecAt then undoes it exactly.
    EXPECT_EQ(TNat::IncAt(8, carry.data(), 2), 0u);
    EXPECT_EQ(carry, (W8{0, 0, 0, 0, 6, 0, 0, 0}));
    EXPECT_EQ(TNat::DecAt(8, carry.data(), 2), 0);
    EXPECT_EQ(carry, (W8{0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 5, 0, 0, 0}));
    W8 allOnes;
    allOnes.fill(0xFFFFFFFF);
    // Incrementing all ones wraps to zero with carry 1. Decrementing that zero wraps back with
    // borrow -1.
    EXPECT_EQ(TNat::IncAt(8, allOnes.data(), 0), 1u);
    EXPECT_EQ(allOnes, W8{});
    EXPECT_EQ(TNat::DecAt(8, allOnes.data(), 0), -1);

    // ShiftDownBit brings in bit 0 of c at the top and returns the old bit 0 at bit 31.
    W8 s = {3, 0, 0, 0, 0, 0, 0, 0};
    // 3 shifted down by one leaves 1 in word 0. Bit 0 of c, which is 1, enters at the top as
    // 0x80000000, and the old bit 0, also 1, is returned at bit 31.
    EXPECT_EQ(TNat::ShiftDownBit(8, s.data(), 0xFFFFFFFFu), 0x80000000u);
    EXPECT_EQ(s, (W8{1, 0, 0, 0, 0, 0, 0, 0x80000000u}));
    // Word 0 is now 1, so its bit falls out and is returned. With c = 0, nothing enters at the
    // top, and the top word moves from 0x80000000 to 0x40000000.
    EXPECT_EQ(TNat::ShiftDownBit(8, s.data(), 0), 0x80000000u);
    EXPECT_EQ(s, (W8{0, 0, 0, 0, 0, 0, 0, 0x40000000u}));

    gmpref::TValues rnd(26);
    for (int i = 0; i < 200; ++i) {
        const mpz_class a = abs(rnd.Random(256));
        const mpz_class b = abs(rnd.Random(256));
        // Bit counts from 1 to 31, which is the range the assertions at the end of this test
        // allow.
        const int bits = 1 + static_cast<int>(rnd.Next() % 31);
        const uint32_t c = static_cast<uint32_t>(rnd.Next());
        const W8 x = To8(a), y = To8(b);
        W8 z{};
        // Shift up: c's top bits come in, the top bits of x fall out.
        ASSERT_EQ(TNat::ShiftUpBits(8, x.data(), bits, c, z.data()), mpz_class(a >> (256 - bits)).get_ui());
        ASSERT_EQ(Words(z.data(), 8), mpz_class(((a << bits) + (c >> (32 - bits))) % k2_256));
        ASSERT_EQ(TNat::ShiftUpBit(8, x.data(), c, z.data()), mpz_class(a >> 255).get_ui());
        ASSERT_EQ(Words(z.data(), 8), mpz_class(((a << 1) + (c >> 31)) % k2_256));
        // Shift down: c's low bits come in at the top, the low bits of x fall out (at the top).
        z = x;
        const uint32_t out = TNat::ShiftDownBits(8, z.data(), bits, c);
        // The bits that fall out of word 0 are returned aligned to the top of the word.
        ASSERT_EQ(out, static_cast<uint32_t>(x[0] << (32 - bits)));
        const mpz_class cin = mpz_class(static_cast<unsigned long>(c & ((1u << bits) - 1))) << (256 - bits);
        ASSERT_EQ(Words(z.data(), 8), mpz_class((a >> bits) + cin));
        z = x;
        // A whole-word shift returns the old word 0, and all of c enters as the new top word.
        ASSERT_EQ(TNat::ShiftDownWord(8, z.data(), c), x[0]);
        ASSERT_EQ(Words(z.data(), 8), mpz_class((a >> 32) + (mpz_class(static_cast<unsigned long>(c)) << 224)));
        // 33-bit add / subtract at the bottom.
        z = x;
        const uint32_t w = static_cast<uint32_t>(rnd.Next());
        const mpz_class add = a + gmpref::Pow2(32) + w;
        // Add33To adds the 33-bit value 2^32 + w at the bottom and returns the carry out of the
        // top word.
        ASSERT_EQ(TNat::Add33To(8, w, z.data()), add >= k2_256 ? 1u : 0u);
        ASSERT_EQ(Words(z.data(), 8), mpz_class(add % k2_256));
        z = x;
        const mpz_class sub = a - gmpref::Pow2(32) - w;
        ASSERT_EQ(TNat::Sub33From(8, w, z.data()), sub < 0 ? -1 : 0);
        ASSERT_EQ(Words(z.data(), 8), sub < 0 ? mpz_class(sub + k2_256) : sub);
        // Generic-length add / sub over 5 words.
        std::array<uint32_t, 5> z5{};
        // The 5-word routines read only the first 5 words of x and y, which are a and b modulo
        // 2^160.
        const mpz_class a5 = a % gmpref::Pow2(160), b5 = b % gmpref::Pow2(160);
        ASSERT_EQ(TNat::Add(5, x.data(), y.data(), z5.data()), a5 + b5 >= gmpref::Pow2(160) ? 1u : 0u);
        ASSERT_EQ(Words(z5.data(), 5), mpz_class((a5 + b5) % gmpref::Pow2(160)));
        // z5 gets x's first five words so that SubFrom computes a5 - b5 in place.
        std::copy(x.begin(), x.begin() + 5, z5.begin());
        ASSERT_EQ(TNat::SubFrom(5, y.data(), z5.data()), a5 < b5 ? -1 : 0);
        ASSERT_EQ(TNat::Gte(5, x.data(), y.data()), a5 >= b5);
        ASSERT_EQ(TNat::Inc(5, x.data(), z5.data()), a5 == gmpref::Pow2(160) - 1 ? 1u : 0u);
        ASSERT_EQ(Words(z5.data(), 5), mpz_class((a5 + 1) % gmpref::Pow2(160)));
    }
    // A shift of 0 bits is rejected, as is a shift of 32.
    EXPECT_THROW(TNat::ShiftDownBits(8, s.data(), 0, 0), EAssertionFailure);
    EXPECT_THROW(TNat::ShiftUpBits(8, s.data(), 32, 0), EAssertionFailure);
}

TEST(Mod, InvertMatchesGmp) {
    gmpref::TValues rnd(27);
    // The fixed moduli are kP, kN, the smallest odd modulus 3, and two single-constant moduli of
    // one and two words.
    std::vector<mpz_class> moduli = {kP, kN, 3, mpz_class(0xFFFFFFFBul), gmpref::Pow2(64) - 59};
    for (int i = 0; i < 20; ++i) {
        mpz_class m = abs(rnd.Random(40 + static_cast<unsigned>(i) * 30));
        // Moduli are kept at least 3 and forced odd, since Invert rejects even moduli.
        if (m < 3) m = 3;
        mpz_setbit(m.get_mpz_t(), 0);
        moduli.push_back(m);
    }
    for (int i = 0; i < 6; ++i)
        moduli.push_back(gmpref::Pow2(32u * static_cast<unsigned>(i + 1)) - 1);  // all-ones words
    for (const auto& m : moduli) {
        // len is the number of 32-bit words needed for m, rounded up from its bit size.
        const int len = static_cast<int>((mpz_sizeinbase(m.get_mpz_t(), 2) + 31) / 32);
        const auto p = ToWords(m, len);
        // (m + 1) / 2 is the inverse of 2 for odd m, so both directions of that pair are checked.
        std::vector<mpz_class> xs = {1, 2, m - 1, m - 2, (m + 1) / 2};
        for (int i = 0; i < 40; ++i) xs.push_back(mpz_class(abs(rnd.Random(static_cast<unsigned>(len) * 32)) % m));
        for (const auto& x : xs) {
            // Zero is skipped because it raises an argument error, which InvertEdgeCases covers.
            if (x == 0) continue;
            SCOPED_TRACE(gmpref::Hex(x) + " ^-1 mod " + gmpref::Hex(m));
            std::vector<uint32_t> z;
            mpz_class inv;
            // mpz_invert returns 0 when x and m share a factor. That case must produce the
            // not-relatively-prime error.
            if (mpz_invert(inv.get_mpz_t(), x.get_mpz_t(), m.get_mpz_t()) != 0) {
                TMod::Invert(p, ToWords(x, len), z);
                ASSERT_EQ(Words(z.data(), len), inv);
                // The plain binary Euclid agrees.
                std::vector<uint32_t> zb(static_cast<size_t>(len));
                // InvertBinary writes into the caller's len-word buffer, so zb is sized before the
                // call.
                TMod::InvertBinary(len, p.data(), ToWords(x, len).data(), zb.data());
                ASSERT_EQ(Words(zb.data(), len), inv);
            } else {
                // Sharing a factor with the modulus ends with an error, never a hang.
                ASSERT_EQ(Raises<EArithmeticCryptoException>([&] { TMod::Invert(p, ToWords(x, len), z); }),
                          "Numbers not Relatively Prime.");
            }
        }
    }
}

TEST(Mod, InvertEdgeCases) {
    const auto p = ToWords(kP, 8);
    std::vector<uint32_t> z;
    TMod::Invert(p, ToWords(1, 8), z);
    EXPECT_EQ(Words(z.data(), 8), 1);
    // p - 1 ≡ -1, and (-1)^2 = 1, so it is its own inverse.
    TMod::Invert(p, ToWords(kP - 1, 8), z);
    EXPECT_EQ(Words(z.data(), 8), kP - 1);
    TMod::Invert(p, ToWords(2, 8), z);
    // 2 * (p + 1) / 2 = p + 1 ≡ 1 (mod p).
    EXPECT_EQ(Words(z.data(), 8), (kP + 1) / 2);
    EXPECT_EQ(Raises<EArgumentCryptoException>([&] { TMod::Invert(p, ToWords(0, 8), z); }), "cannot be 0, \"x\"");
    // kP + 1 is even, so it is refused as a modulus.
    EXPECT_EQ(Raises<EArgumentCryptoException>([&] { TMod::Invert(ToWords(kP + 1, 8), ToWords(3, 8), z); }),
              "Modulus must be Odd");
    // 15 and 6 share the factor 3.
    EXPECT_EQ(Raises<EArithmeticCryptoException>([&] { TMod::Invert(ToWords(15, 1), ToWords(6, 1), z); }),
              "Numbers not Relatively Prime.");
    // 3 * kP needs 9 words and shares the factor kP with x, so there is no inverse.
    EXPECT_EQ(Raises<EArithmeticCryptoException>([&] { TMod::Invert(ToWords(kP * 3, 9), ToWords(kP, 9), z); }),
              "Numbers not Relatively Prime.");
}
