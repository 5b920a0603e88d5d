// The secp256k1 field routines and element, checked against GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/ec/secp256k1/SecP256K1Field.h"

namespace {

// A small RAII wrapper so the tests read like arithmetic.
struct Z {
    // The GMP integer. Every constructor initialises it and the destructor clears it, so each Z
    // owns exactly one live mpz_t for its whole lifetime.
    mpz_t v;
    Z() { mpz_init(v); }
    // Parses base-16 digits with no prefix. It builds the field constants and turns TBigInteger
    // text back into GMP values.
    explicit Z(const char* hex) { mpz_init_set_str(v, hex, 16); }
    Z(const Z& o) { mpz_init_set(v, o.v); }
    // Both sides are already initialised, so a plain mpz_set is enough; assigning an object to
    // itself copies the value onto itself.
    Z& operator=(const Z& o) {
        mpz_set(v, o.v);
        return *this;
    }
    ~Z() { mpz_clear(v); }
};

// Built once, on the first call, and then shared by every caller.
const Z& P() {
    static const Z p("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F");
    return p;
}

Z FromWords(const uint32_t* w, size_t n) {
    Z r;
    // Order -1 puts the least significant word first, with 4-byte native-endian words and no
    // nails, so w[0] holds the low 32 bits; for example {5, 1} gives 2^32 + 5.
    mpz_import(r.v, n, -1, sizeof(uint32_t), 0, 0, w);
    return r;
}

std::vector<uint32_t> ToWords(const Z& z, size_t n) {
    std::vector<uint32_t> w(n, 0);
    size_t count = 0;
    // Checks that z fits in n words. mpz_export writes only the words it needs and the zero fill
    // supplies the rest, so Ui(0) stays all zeros.
    EXPECT_LE(mpz_sizeinbase(z.v, 2), n * 32);
    mpz_export(w.data(), &count, -1, sizeof(uint32_t), 0, 0, z.v);
    return w;
}

Z ModP(const Z& a) {
    Z r;
    // mpz_mod never returns a negative result, so a negative difference still maps into [0, p);
    // for example 0 - 1 becomes p - 1.
    mpz_mod(r.v, a.v, P().v);
    return r;
}

std::string Hex(const Z& z) {
    // GMP gives lowercase digits with no leading zeros and "0" for zero. Comparing these strings
    // therefore compares values, whatever the word count of the source.
    char* s = mpz_get_str(nullptr, 16, z.v);
    std::string r(s);
    free(s);
    return r;
}

// These helpers return unreduced integers; callers apply ModP wherever a field result is expected.
Z Add(const Z& a, const Z& b) {
    Z r;
    mpz_add(r.v, a.v, b.v);
    return r;
}
Z Sub(const Z& a, const Z& b) {
    Z r;
    mpz_sub(r.v, a.v, b.v);
    return r;
}
Z Mul(const Z& a, const Z& b) {
    Z r;
    mpz_mul(r.v, a.v, b.v);
    return r;
}
Z Pow2(unsigned e) {
    Z r;
    mpz_ui_pow_ui(r.v, 2, e);
    return r;
}
Z Ui(unsigned long x) {
    Z r;
    mpz_set_ui(r.v, x);
    return r;
}

Z Random(std::mt19937_64& rng, unsigned bits) {
    // Rounds up to whole words: 256 bits gives 8 words, 512 gives 16 and 1 gives 1.
    std::vector<uint32_t> w((bits + 31) / 32);
    for (auto& x : w) x = static_cast<uint32_t>(rng());
    // Keeps only the low bits % 32 bits of the top word; for 33 bits, the second word keeps 1 bit.
    // When bits is a multiple of 32 no masking happens, which also avoids a shift by 32.
    if (bits % 32) w.back() &= (1u << (bits % 32)) - 1;
    return FromWords(w.data(), w.size());
}

// Reduced values that hit every correction path: 0, 1, small, around p/2, the top of the
// field, values whose top word is all ones, and random values.
std::vector<Z> FieldSamples() {
    std::vector<Z> v = {Ui(0),
                        Ui(1),
                        Ui(2),
                        Ui(977),
                        Sub(Pow2(32), Ui(1)),
                        Pow2(255),
                        Sub(Pow2(255), Ui(1)),
                        Sub(P(), Ui(1)),
                        Sub(P(), Ui(2)),
                        Sub(P(), Pow2(32)),
                        Z("FFFFFFFF00000000000000000000000000000000000000000000000000000000"),
                        Z("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC00")};
    // The fixed seed keeps the sample set the same on every run, so a failure repeats with the
    // same operands.
    std::mt19937_64 rng(0x5ec9256);
    // A random 256-bit value can be p or larger, so ModP keeps every sample reduced; the list ends
    // up with 12 fixed plus 24 random entries.
    for (int i = 0; i < 24; ++i) v.push_back(ModP(Random(rng, 256)));
    return v;
}

}  // namespace

TEST(SecP256K1Field, ConstantsArePAndItsSquare) {
    Z p2 = Mul(P(), P());
    // FP holds p as 8 little-endian words, and FPExt holds p^2 as 16 words.
    EXPECT_EQ(Hex(FromWords(TSecP256K1Field::FP, 8)), Hex(P()));
    EXPECT_EQ(Hex(FromWords(TSecP256K1Field::FPExt, 16)), Hex(p2));
    // The 512-bit complement of p^2 must fit in the low 10 words that FPExtInv provides.
    EXPECT_EQ(Hex(FromWords(TSecP256K1Field::FPExtInv, 10)), Hex(Sub(Pow2(512), p2)));
    // Pins P33 by the identity 2^256 - p = 2^32 + P33.
    EXPECT_EQ(Hex(Sub(Pow2(256), P())), Hex(Add(Pow2(32), Ui(TSecP256K1Field::P33))));
}

TEST(SecP256K1Field, BinaryOperationsMatchGmp) {
    // All 36 x 36 ordered pairs are tried, so each operation runs 1296 times.
    auto s = FieldSamples();
    for (const Z& a : s) {
        auto aw = ToWords(a, 8);
        for (const Z& b : s) {
            auto bw = ToWords(b, 8);
            uint32_t z[8];
            TSecP256K1Field::FieldAdd(aw.data(), bw.data(), z);
            // ASSERT stops at the first mismatch, and the streamed operands name the failing pair.
            ASSERT_EQ(Hex(FromWords(z, 8)), Hex(ModP(Add(a, b)))) << Hex(a) << " + " << Hex(b);
            TSecP256K1Field::FieldSubtract(aw.data(), bw.data(), z);
            // a - b is negative whenever b > a; ModP brings the expected value back into [0, p).
            ASSERT_EQ(Hex(FromWords(z, 8)), Hex(ModP(Sub(a, b)))) << Hex(a) << " - " << Hex(b);
            TSecP256K1Field::FieldMultiply(aw.data(), bw.data(), z);
            ASSERT_EQ(Hex(FromWords(z, 8)), Hex(ModP(Mul(a, b)))) << Hex(a) << " * " << Hex(b);
            // In place (output aliasing the first input).
            uint32_t y[8];
            std::memcpy(y, aw.data(), 32);
            // y is both the first input and the output, so the routine must read its inputs before
            // overwriting them.
            TSecP256K1Field::FieldMultiply(y, bw.data(), y);
            ASSERT_EQ(Hex(FromWords(y, 8)), Hex(ModP(Mul(a, b))));
        }
    }
}

TEST(SecP256K1Field, UnaryOperationsMatchGmp) {
    for (const Z& a : FieldSamples()) {
        auto aw = ToWords(a, 8);
        uint32_t z[8];
        TSecP256K1Field::FieldSquare(aw.data(), z);
        EXPECT_EQ(Hex(FromWords(z, 8)), Hex(ModP(Mul(a, a))));
        TSecP256K1Field::FieldDouble(aw.data(), z);
        EXPECT_EQ(Hex(FromWords(z, 8)), Hex(ModP(Add(a, a))));
        TSecP256K1Field::FieldAddOne(aw.data(), z);
        EXPECT_EQ(Hex(FromWords(z, 8)), Hex(ModP(Add(a, Ui(1)))));
        TSecP256K1Field::FieldNegate(aw.data(), z);
        EXPECT_EQ(Hex(FromWords(z, 8)), Hex(ModP(Sub(Ui(0), a))));
        Z a8 = a;
        // Five squarings give a^(2^5) = a^32, the value FieldSquareTimes(a, 5) must match.
        for (int i = 0; i < 5; ++i) a8 = ModP(Mul(a8, a8));
        TSecP256K1Field::FieldSquareTimes(aw.data(), 5, z);
        EXPECT_EQ(Hex(FromWords(z, 8)), Hex(a8));
        // Zero has no inverse, so it is skipped here; its throwing is checked in
        // InvertMatchesGmpOnManyValues.
        if (mpz_sgn(a.v) != 0) {
            Z inv;
            // Any nonzero value below the prime p is invertible, so mpz_invert always succeeds
            // here.
            mpz_invert(inv.v, a.v, P().v);
            TSecP256K1Field::FieldInvert(aw.data(), z);
            EXPECT_EQ(Hex(FromWords(z, 8)), Hex(inv)) << Hex(a);
        }
    }
}

TEST(SecP256K1Field, EdgeIdentities) {
    auto pm1 = ToWords(Sub(P(), Ui(1)), 8);
    // The {1} initialiser sets only word 0, which is the value 1 in the low-word-first layout; the
    // rest are zero.
    uint32_t one[8] = {1}, zero[8] = {0}, z[8];
    TSecP256K1Field::FieldAdd(pm1.data(), one, z);  // (p - 1) + 1 = 0
    // IsZero, Eq and IsOne are checked directly here, without a GMP comparison.
    EXPECT_TRUE(TSecP256K1Field::IsZero(z));
    TSecP256K1Field::FieldSubtract(zero, one, z);  // 0 - 1 = p - 1
    EXPECT_TRUE(TSecP256K1Field::Eq(z, pm1.data()));
    TSecP256K1Field::FieldNegate(zero, z);  // -0 = 0, not p
    EXPECT_TRUE(TSecP256K1Field::IsZero(z));
    TSecP256K1Field::FieldSquare(pm1.data(), z);  // (p - 1)^2 = 1
    EXPECT_TRUE(TSecP256K1Field::IsOne(z));
}

// Wide reduction of 512-bit values, including unreduced inputs p, p + 1, 2^256 - 1, the
// largest products and 2^512 - 1.
TEST(SecP256K1Field, ReduceWideMatchesGmp) {
    Z p2 = Mul(P(), P());
    // 2^512 - 1 lies above p^2, so the reduction must accept any 16-word value and not only
    // products of reduced elements.
    std::vector<Z> cases = {Ui(0),
                            P(),
                            Add(P(), Ui(1)),
                            Sub(Pow2(256), Ui(1)),
                            Add(P(), Pow2(32)),
                            Sub(p2, Ui(1)),
                            p2,
                            Sub(Pow2(512), Ui(1)),
                            Mul(P(), Sub(Pow2(256), Ui(1))),
                            Mul(Sub(Pow2(256), Ui(1)), Sub(Pow2(256), Ui(1))),
                            Pow2(511)};
    std::mt19937_64 rng(7);
    // Random 512-bit values usually exceed p^2 and cover the full input width.
    for (int i = 0; i < 50; ++i) cases.push_back(Random(rng, 512));
    for (const Z& t : cases) {
        auto tw = ToWords(t, 16);
        uint32_t z[8];
        TSecP256K1Field::FieldReduceWide(tw.data(), z);
        EXPECT_EQ(Hex(FromWords(z, 8)), Hex(ModP(t))) << Hex(t);
    }
    // p^2 - 1 reduces to p - 1.
    auto tw = ToWords(Sub(p2, Ui(1)), 16);
    uint32_t z[8];
    TSecP256K1Field::FieldReduceWide(tw.data(), z);
    EXPECT_EQ(Hex(FromWords(z, 8)), Hex(Sub(P(), Ui(1))));
}

// A sum of up to three reduced values, folded from its low 256 bits and carry word.
TEST(SecP256K1Field, ReduceCarryMatchesGmp) {
    auto s = FieldSamples();
    // Sums three consecutive samples, giving 34 sums. Each sum is below 3p < 3 * 2^256, so the
    // carry word is 0, 1 or 2.
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        Z sum = Add(Add(s[i], s[i + 1]), s[i + 2]);
        Z low, high;
        mpz_fdiv_r_2exp(low.v, sum.v, 256);
        mpz_fdiv_q_2exp(high.v, sum.v, 256);
        auto w = ToWords(low, 8);
        // The carry is at most 2, so narrowing it to uint32_t loses nothing.
        TSecP256K1Field::FieldReduceCarry(static_cast<uint32_t>(mpz_get_ui(high.v)), w.data());
        EXPECT_EQ(Hex(FromWords(w.data(), 8)), Hex(ModP(sum)));
    }
    // Unreduced low part without carry: p, p + 1, 2^256 - 1.
    for (const Z& v : {P(), Add(P(), Ui(1)), Sub(Pow2(256), Ui(1))}) {
        auto w = ToWords(v, 8);
        // With a zero carry, only the final comparison with p can bring these values below p.
        TSecP256K1Field::FieldReduceCarry(0, w.data());
        EXPECT_EQ(Hex(FromWords(w.data(), 8)), Hex(ModP(v)));
    }
}

TEST(SecP256K1Field, MultiplyAddWideStaysBelowPSquared) {
    // acc < p^2 and x*y < p^2, so acc + x*y < 2p^2. The routine must leave the sum below p^2, and
    // one subtraction of p^2 is enough.
    Z p2 = Mul(P(), P());
    auto s = FieldSamples();
    std::mt19937_64 rng(11);
    // p^2 - 1 and p^2 - 2^300 sit near the bound, so most products push the sum over p^2 and force
    // the subtraction.
    std::vector<Z> accs = {Ui(0), Sub(p2, Ui(1)), Sub(p2, Pow2(300))};
    for (int i = 0; i < 6; ++i) {
        Z r;
        mpz_mod(r.v, Random(rng, 512).v, p2.v);
        accs.push_back(r);
    }
    for (const Z& acc : accs) {
        // Steps by 3 through the samples, giving the pairs (0, 1), (3, 4) up to (33, 34): 12
        // products per accumulator.
        for (size_t i = 0; i + 1 < s.size(); i += 3) {
            auto zz = ToWords(acc, 16);
            auto x = ToWords(s[i], 8), y = ToWords(s[i + 1], 8);
            TSecP256K1Field::FieldMultiplyAddWide(x.data(), y.data(), zz.data());
            Z expect = Add(acc, Mul(s[i], s[i + 1]));
            // Mirrors the single conditional subtraction of p^2 that the routine is expected to
            // apply.
            if (mpz_cmp(expect.v, p2.v) >= 0) expect = Sub(expect, p2);
            EXPECT_EQ(Hex(FromWords(zz.data(), 16)), Hex(expect));
        }
    }
}

TEST(SecP256K1Field, SqrtOfSquaresAndNonSquares) {
    std::mt19937_64 rng(3);
    int roots = 0, nonRoots = 0;
    for (int i = 0; i < 40; ++i) {
        Z a = ModP(Random(rng, 256));
        auto aw = ToWords(a, 8);
        uint32_t z[8];
        bool ok = TSecP256K1Field::FieldSqrt(aw.data(), z);
        // mpz_legendre returns 0 for zero, 1 for squares and -1 otherwise, so ">= 0" counts zero
        // as a square and FieldSqrt must succeed on it.
        bool isSquare = mpz_legendre(a.v, P().v) >= 0;
        ASSERT_EQ(ok, isSquare) << Hex(a);
        if (ok) {
            // Either of the two roots is accepted; the check is only that z squares back to a.
            EXPECT_EQ(Hex(ModP(Mul(FromWords(z, 8), FromWords(z, 8)))), Hex(a));
            ++roots;
        } else {
            ++nonRoots;
        }
    }
    // Both counts must pass the threshold, so that for this seed the success and failure paths are
    // both exercised.
    EXPECT_GT(roots, 5);
    EXPECT_GT(nonRoots, 5);
}

// The inversion has data-dependent control flow (batches of division steps, shrinking
// limb count), so it gets many values: random ones, powers of two, p minus powers of two
// and values with long runs of zero or one bits.
TEST(SecP256K1Field, InvertMatchesGmpOnManyValues) {
    std::vector<Z> cases;
    for (unsigned k = 0; k < 256; ++k) {
        // For each k this adds 2^k, p - 2^k and 2^(k+1) - 1 (k + 1 one bits). At k = 255 the last
        // one is 2^256 - 1, which ModP reduces below.
        cases.push_back(Pow2(k));
        cases.push_back(Sub(P(), Pow2(k)));
        cases.push_back(Sub(Pow2(k + 1), Ui(1)));
    }
    cases.push_back(Ui(3));
    cases.push_back(Sub(P(), Ui(1)));
    std::mt19937_64 rng(1234);
    // Bit lengths 1 to 256 give values of every size, so the small ones reach the short limb
    // counts.
    for (int i = 0; i < 3000; ++i) cases.push_back(Random(rng, 1 + static_cast<unsigned>(rng() % 256)));
    for (const Z& raw : cases) {
        Z a = ModP(raw);
        // Skips any case that reduces to zero, since zero has no inverse.
        if (mpz_sgn(a.v) == 0) continue;
        auto aw = ToWords(a, 8);
        uint32_t z[8];
        TSecP256K1Field::FieldInvert(aw.data(), z);
        Z inv;
        mpz_invert(inv.v, a.v, P().v);
        ASSERT_EQ(Hex(FromWords(z, 8)), Hex(inv)) << Hex(a);
    }
    uint32_t zero[8] = {0}, z[8];
    // Inverting zero must raise std::runtime_error instead of returning a value.
    EXPECT_THROW(TSecP256K1Field::FieldInvert(zero, z), std::runtime_error);
}
