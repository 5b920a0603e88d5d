// Big-integer arithmetic checked against GMP on edge values and seeded random values.
#include <gtest/gtest.h>

#include <functional>

#include "GmpRef.h"
#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/hash/CryptoExceptions.h"

using gmpref::FromMpz;
using gmpref::ToMpz;

namespace {

// Operand list: edge values (parsed, so without cached bit counts), the powers of two
// again as shifts of one (which carry the cached bit count 1 and take the
// power-of-two shortcuts), and seeded random values.
struct TOperand {
    // GMP's value, which every result computed from value must equal.
    mpz_class ref;
    // The same number built by the class under test, by the path the list comment names.
    TBigInteger value;
};

// Builds the operand list in a fixed order: the 84 edge values through FromMpz, 18 signed powers
// of two made by shifting One, 0 to 16 through ValueOf, then randomCount seeded random values.
// With randomCount 30 that is 149 operands, so the pair loops below check 22201 pairs. The same
// seed always gives the same list, so a failure can be rerun.
std::vector<TOperand> Operands(uint64_t seed, int randomCount, unsigned maxBits) {
    std::vector<TOperand> ops;
    for (const auto& v : gmpref::EdgeValues()) ops.push_back({v, FromMpz(v)});
    for (int k : {0, 1, 4, 31, 32, 33, 64, 100, 256}) {
        ops.push_back({gmpref::Pow2(static_cast<unsigned>(k)), TBigInteger::One().ShiftLeft(k)});
        // Negating a shifted one shows whether the cached bit count still holds for a negative
        // value; k = 0 gives plus and minus one a second time.
        ops.push_back({-gmpref::Pow2(static_cast<unsigned>(k)), TBigInteger::One().ShiftLeft(k).Negate()});
    }
    // ValueOf builds small values with their bit count cached, unlike the parsed edge values 0 to
    // 7.
    for (int i = 0; i <= 16; ++i) ops.push_back({i, TBigInteger::ValueOf(i)});
    gmpref::TValues rnd(seed);
    for (int i = 0; i < randomCount; ++i) {
        const mpz_class v = rnd.Random(maxBits);
        ops.push_back({v, FromMpz(v)});
    }
    return ops;
}

// Runs f and returns the message of the arithmetic exception it throws, or "<no exception>".
// Callers compare exact message text. Any other exception type is not caught here and reaches the
// test framework.
template <typename F>
std::string Raises(F&& f) {
    try {
        f();
    } catch (const EArithmeticCryptoException& e) {
        return e.what();
    }
    return "<no exception>";
}

}  // namespace

// Every ordered pair is checked, so a and b meet in both orders. ASSERT stops at the first wrong
// result, and the trace shows both operands in hex.
TEST(BigIntegerArithmetic, AddSubtractMultiplySquareMatchGmp) {
    const auto ops = Operands(1, 30, 600);
    for (const auto& a : ops) {
        for (const auto& b : ops) {
            SCOPED_TRACE(gmpref::Hex(a.ref) + " , " + gmpref::Hex(b.ref));
            ASSERT_EQ(ToMpz(a.value.Add(b.value)), a.ref + b.ref);
            ASSERT_EQ(ToMpz(a.value.Subtract(b.value)), a.ref - b.ref);
            ASSERT_EQ(ToMpz(a.value.Multiply(b.value)), a.ref * b.ref);
        }
        // Square is compared beside Multiply of a value with itself, so both ways of squaring must
        // agree with GMP.
        ASSERT_EQ(ToMpz(a.value.Square()), a.ref * a.ref);
        ASSERT_EQ(ToMpz(a.value.Multiply(a.value)), a.ref * a.ref);
        ASSERT_EQ(ToMpz(a.value.Negate()), -a.ref);
        ASSERT_EQ(ToMpz(a.value.Abs()), abs(a.ref));
        ASSERT_EQ(ToMpz(a.value.Inc()), a.ref + 1);
    }
}

// Division truncates toward zero, and the remainder takes the dividend's sign: -7 / 2 gives -3
// remainder -1. Mod with a positive modulus is never negative: -7 mod 2 is 1. A zero divisor is
// skipped here; ErrorTable covers it.
TEST(BigIntegerArithmetic, TruncatingDivisionAndModMatchGmp) {
    const auto ops = Operands(2, 30, 600);
    for (const auto& a : ops) {
        for (const auto& b : ops) {
            if (b.ref == 0) continue;
            SCOPED_TRACE(gmpref::Hex(a.ref) + " / " + gmpref::Hex(b.ref));
            mpz_class q, r;
            mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.ref.get_mpz_t(), b.ref.get_mpz_t());
            ASSERT_EQ(ToMpz(a.value.Divide(b.value)), q);
            ASSERT_EQ(ToMpz(a.value.Remainder(b.value)), r);
            const auto qr = a.value.DivideAndRemainder(b.value);
            ASSERT_EQ(ToMpz(qr[0]), q);
            ASSERT_EQ(ToMpz(qr[1]), r);
            if (b.ref > 0) {
                mpz_class m;
                mpz_mod(m.get_mpz_t(), a.ref.get_mpz_t(), b.ref.get_mpz_t());
                ASSERT_EQ(ToMpz(a.value.Mod(b.value)), m);
            } else {
                // A negative divisor is legal for Divide and Remainder but not for Mod.
                ASSERT_EQ(Raises([&] { a.value.Mod(b.value); }), "Modulus must be Positive");
            }
        }
    }
}

TEST(BigIntegerArithmetic, LongDivisionAndProductsMatchGmp) {
    // Long dividends over short and long divisors: exercises the quotient-digit
    // correction of the long division many times.
    gmpref::TValues rnd(3);
    for (int i = 0; i < 400; ++i) {
        // Dividends reach 3000 bits, about 94 words, and divisors reach 700 bits, about 22 words.
        // Random can choose zero bits, so a zero divisor is possible and is skipped.
        const mpz_class a = rnd.Random(3000), b = rnd.Random(700);
        if (b == 0) continue;
        mpz_class q, r;
        mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        const auto qr = FromMpz(a).DivideAndRemainder(FromMpz(b));
        ASSERT_EQ(ToMpz(qr[0]), q) << gmpref::Hex(a) << " / " << gmpref::Hex(b);
        ASSERT_EQ(ToMpz(qr[1]), r);
        // Long products too (beyond the sizes that run on 64-bit limbs).
        ASSERT_EQ(ToMpz(FromMpz(a).Multiply(FromMpz(b))), a * b);
        ASSERT_EQ(ToMpz(FromMpz(a).Square()), a * a);
    }
}

// A modulus of zero or below raises for every value, whatever the value is. When mpz_invert finds
// no inverse, the class must raise the relatively-prime message rather than return something.
TEST(BigIntegerArithmetic, ModInverseMatchesGmp) {
    const auto ops = Operands(4, 20, 300);
    for (const auto& m : ops) {
        if (m.ref <= 0) {
            for (const auto& a : ops)
                ASSERT_EQ(Raises([&] { a.value.ModInverse(m.value); }), "Modulus must be Positive");
            continue;
        }
        for (const auto& a : ops) {
            SCOPED_TRACE(gmpref::Hex(a.ref) + " ^-1 mod " + gmpref::Hex(m.ref));
            // Modulus 1 is checked apart, because its expected answer is 0 for every value.
            if (m.ref == 1) continue;  // checked below
            mpz_class inv;
            if (mpz_invert(inv.get_mpz_t(), a.ref.get_mpz_t(), m.ref.get_mpz_t()) != 0) {
                ASSERT_EQ(ToMpz(a.value.ModInverse(m.value)), inv);
            } else {
                ASSERT_EQ(Raises([&] { a.value.ModInverse(m.value); }), "Numbers not Relatively Prime.");
            }
        }
    }
    // Everything is its own inverse modulo 1 (odd values on the power-of-two path too).
    EXPECT_EQ(TBigInteger::ValueOf(5).ModInverse(TBigInteger::Create("1", 10)).GetSignValue(), 0);
    EXPECT_EQ(TBigInteger::ValueOf(5).ModInverse(TBigInteger::One()).GetSignValue(), 0);
}

// The four moduli are all 1 but are made in different ways. Each way may take a different code
// path.
TEST(BigIntegerArithmetic, InverseModuloOneIsZeroHoweverTheModulusWasMade) {
    // Every inverse modulo 1 is 0: even, odd, zero and negative values alike, whether the
    // modulus comes from ValueOf (its bit count cached), from text or from bytes.
    const TBigInteger moduli[] = {TBigInteger::ValueOf(1), TBigInteger::One(), TBigInteger::Create("1", 10),
                                  TBigInteger::Create(1, TBytes{0x01})};
    for (int64_t value : {2, 4, 0, -2, 5, -7}) {
        for (const TBigInteger& m : moduli) {
            SCOPED_TRACE(value);
            // sign starts at -2, which no sign value can be. If the call never stores its result,
            // the EXPECT below fails.
            int32_t sign = -2;
            ASSERT_EQ(Raises([&] { sign = TBigInteger::ValueOf(value).ModInverse(m).GetSignValue(); }),
                      "<no exception>");
            EXPECT_EQ(sign, 0);
        }
    }
}

// Two odd 256-bit moduli, their even multiples, and two powers of two. Random values reach 520
// bits and may be negative, so reduction before inversion is exercised. Values that GMP finds not
// invertible are skipped.
TEST(BigIntegerArithmetic, ModInverseOnCurveOrdersAndEvenModuli) {
    const mpz_class n("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141", 16);
    const mpz_class p("fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f", 16);
    gmpref::TValues rnd(5);
    for (const mpz_class& m : {n, p, mpz_class(n * 2), mpz_class(p * 6), gmpref::Pow2(200), gmpref::Pow2(64)}) {
        for (int i = 0; i < 60; ++i) {
            mpz_class a = rnd.Random(520);
            mpz_class inv;
            if (mpz_invert(inv.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t()) == 0) continue;
            ASSERT_EQ(ToMpz(FromMpz(a).ModInverse(FromMpz(m))), inv) << gmpref::Hex(a) << " mod " << gmpref::Hex(m);
            if (m == gmpref::Pow2(200) || m == gmpref::Pow2(64)) {
                // For 2^200, mpz_sizeinbase gives 201, so One is shifted by 200. The shifted value
                // carries its cached bit count and takes the power-of-two path.
                const TBigInteger cached =
                    TBigInteger::One().ShiftLeft(static_cast<int32_t>(mpz_sizeinbase(m.get_mpz_t(), 2)) - 1);
                ASSERT_EQ(ToMpz(FromMpz(a).ModInverse(cached)), inv);
            }
        }
    }
}

TEST(BigIntegerArithmetic, ModPowMatchesGmp) {
    const mpz_class n("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141", 16);
    const mpz_class p("fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f", 16);
    gmpref::TValues rnd(6);
    std::vector<mpz_class> moduli = {
        1, 2, 3,    4, 7, 10, mpz_class(0xFFFFFFFFul), gmpref::Pow2(32) + 1, gmpref::Pow2(64), gmpref::Pow2(127) - 1,
        n, p, n * 2};
    // abs plus 1 keeps each random modulus at least 1.
    for (int i = 0; i < 12; ++i) moduli.push_back(abs(rnd.Random(700)) + 1);
    for (const auto& m : moduli) {
        const TBigInteger mv = FromMpz(m);
        for (int i = 0; i < 12; ++i) {
            const mpz_class b = rnd.Random(800);
            // The first six exponents stay within 20 bits and the rest reach 300. Either may be
            // negative.
            mpz_class e = rnd.Random(i < 6 ? 20 : 300);
            SCOPED_TRACE(gmpref::Hex(b) + " ^ " + gmpref::Hex(e) + " mod " + gmpref::Hex(m));
            const TBigInteger bv = FromMpz(b), ev = FromMpz(e);
            // A negative exponent raises the base's inverse to |e|. The branches are checked in
            // order: modulus 1 gives 0, then a zero base gives 0, then a base with no inverse
            // raises. Only then is mpz_powm used, which itself inverts for a negative exponent.
            if (e < 0) {
                mpz_class inv;
                if (m == 1) {
                    ASSERT_EQ(bv.ModPow(ev, mv).GetSignValue(), 0);
                } else if (b == 0) {
                    // A zero base stays zero whatever the exponent.
                    ASSERT_EQ(bv.ModPow(ev, mv).GetSignValue(), 0);
                } else if (mpz_invert(inv.get_mpz_t(), b.get_mpz_t(), m.get_mpz_t()) == 0) {
                    ASSERT_EQ(Raises([&] { bv.ModPow(ev, mv); }), "Numbers not Relatively Prime.");
                } else {
                    mpz_class r;
                    mpz_powm(r.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
                    ASSERT_EQ(ToMpz(bv.ModPow(ev, mv)), r);
                }
                continue;
            }
            mpz_class r;
            mpz_powm(r.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
            ASSERT_EQ(ToMpz(bv.ModPow(ev, mv)), r);
        }
    }
}

TEST(BigIntegerArithmetic, PowMatchesGmp) {
    for (const auto& b : gmpref::EdgeValues()) {
        for (int e : {0, 1, 2, 3, 5, 16, 40}) {
            mpz_class r;
            mpz_pow_ui(r.get_mpz_t(), b.get_mpz_t(), static_cast<unsigned long>(e));
            ASSERT_EQ(ToMpz(FromMpz(b).Pow(e)), r) << gmpref::Hex(b) << "^" << e;
        }
    }
    // (2^7)^9 is 2^63. The base is built by shifting, so its cached bit count is used.
    EXPECT_EQ(ToMpz(TBigInteger::One().ShiftLeft(7).Pow(9)), gmpref::Pow2(63));
}

TEST(BigIntegerArithmetic, EdgeCases) {
    const TBigInteger m7 = TBigInteger::ValueOf(-7);
    // The same 2 is built three ways so that each path truncates alike: -7 / 2 is -3 remainder -1,
    // and -7 mod 2 is 1.
    const TBigInteger twos[] = {TBigInteger::ValueOf(2), TBigInteger::Create("2", 10), TBigInteger::One().ShiftLeft(1)};
    for (const auto& two : twos) {
        EXPECT_EQ(m7.Divide(two).ToString(), "-3");
        EXPECT_EQ(m7.Remainder(two).ToString(), "-1");
        EXPECT_EQ(m7.Mod(two).ToString(), "1");
        const auto qr = m7.DivideAndRemainder(two);
        EXPECT_EQ(qr[0].ToString(), "-3");
        EXPECT_EQ(qr[1].ToString(), "-1");
    }
    EXPECT_EQ(TBigInteger::ValueOf(3).ModInverse(TBigInteger::ValueOf(7)).ToString(), "5");
    // Reduced first: a negative value coprime to the modulus has an inverse (-3 = 4 mod 7).
    EXPECT_EQ(TBigInteger::ValueOf(-3).ModInverse(TBigInteger::ValueOf(7)).ToString(), "2");
    // 3 * 3 = 9, which is 1 mod 8, so 3 is its own inverse mod 8.
    EXPECT_EQ(TBigInteger::ValueOf(3).ModInverse(TBigInteger::ValueOf(8)).ToString(), "3");
    EXPECT_EQ(TBigInteger::ValueOf(3).ModPow(TBigInteger::ValueOf(0), TBigInteger::ValueOf(5)).ToString(), "1");
    // 0^0 mod 5 is taken as 1.
    EXPECT_EQ(TBigInteger::Zero().ModPow(TBigInteger::Zero(), TBigInteger::ValueOf(5)).ToString(), "1");
    EXPECT_EQ(TBigInteger::ValueOf(3).ModPow(TBigInteger::ValueOf(4), TBigInteger::One()).ToString(), "0");
    // 3 * 5 = 15, which is 1 mod 7, so 3^-1 mod 7 is 5.
    EXPECT_EQ(TBigInteger::ValueOf(3).ModPow(TBigInteger::ValueOf(-1), TBigInteger::ValueOf(7)).ToString(), "5");
    EXPECT_EQ(TBigInteger::Zero().Pow(0).ToString(), "1");
    // An uninitialised value counts as zero: its powers are a real zero, not "Nil".
    EXPECT_EQ(TBigInteger().Pow(3).ToString(), "0");
    EXPECT_TRUE(TBigInteger().Pow(3).GetIsInitialized());
    EXPECT_EQ(TBigInteger().Pow(0).ToString(), "1");
    // 3^40 = 12157665459056928801 lies above 2^63 and below 2^64, so it needs two words.
    EXPECT_EQ(TBigInteger::ValueOf(3).Pow(40).ToString(), "12157665459056928801");

    const TBigInteger x = TBigInteger::Create("123456789abcdef0123456789", 16);
    // A zero result is always canonical: sign 0 and no magnitude words, whether it comes from x -
    // x or from -1 + 1.
    const TBigInteger diff = x.Subtract(x);
    EXPECT_EQ(diff.GetSignValue(), 0);
    EXPECT_TRUE(diff.GetMagnitude().empty());
    const TBigInteger sum = TBigInteger::ValueOf(-1).Add(TBigInteger::One());
    EXPECT_EQ(sum.GetSignValue(), 0);
    EXPECT_TRUE(sum.GetMagnitude().empty());
    // 0xFFFF^2 fits one word.
    EXPECT_EQ(TBigInteger::ValueOf(0xFFFF).Square().GetMagnitude().size(), 1u);
    // 0x10000 squared is 2^32, which needs a second word.
    EXPECT_EQ(TBigInteger::ValueOf(0x10000).Square().GetMagnitude().size(), 2u);
}

// Each case names the call, runs it and gives the exact message it must raise. A zero or negative
// modulus raises the modulus message, not the division message.
TEST(BigIntegerArithmetic, ErrorTable) {
    const TBigInteger five = TBigInteger::ValueOf(5), zero = TBigInteger::Zero();
    const struct {
        const char* name;
        std::function<void()> op;
        const char* message;
    } cases[] = {
        {"Divide by 0", [&] { five.Divide(zero); }, "Division by Zero Error"},
        {"Remainder by 0", [&] { five.Remainder(zero); }, "Division by Zero Error"},
        {"DivideAndRemainder by 0", [&] { five.DivideAndRemainder(zero); }, "Division by Zero Error"},
        {"Mod 0", [&] { five.Mod(zero); }, "Modulus must be Positive"},
        {"Mod -5", [&] { five.Mod(five.Negate()); }, "Modulus must be Positive"},
        {"ModInverse 0", [&] { five.ModInverse(zero); }, "Modulus must be Positive"},
        {"ModPow mod -5", [&] { five.ModPow(five, five.Negate()); }, "Modulus must be Positive"},
        {"6 ^-1 mod 9", [&] { TBigInteger::ValueOf(6).ModInverse(TBigInteger::ValueOf(9)); },
         "Numbers not Relatively Prime."},
        {"2 ^-1 mod cached 4", [&] { TBigInteger::ValueOf(2).ModInverse(TBigInteger::ValueOf(4)); },
         "Numbers not Relatively Prime."},
        {"0 ^-1 mod 7", [&] { zero.ModInverse(TBigInteger::ValueOf(7)); }, "Numbers not Relatively Prime."},
        {"14 ^-1 mod 7", [&] { TBigInteger::ValueOf(14).ModInverse(TBigInteger::ValueOf(7)); },
         "Numbers not Relatively Prime."},
        {"6 ^-1 mod 10 (even, general path)", [&] { TBigInteger::ValueOf(6).ModInverse(TBigInteger::ValueOf(10)); },
         "Numbers not Relatively Prime."},
        {"3 ^ -1 mod 9", [&] { TBigInteger::ValueOf(3).ModPow(TBigInteger::ValueOf(-1), TBigInteger::ValueOf(9)); },
         "Numbers not Relatively Prime."},
        {"Pow -1", [&] { five.Pow(-1); }, "Negative Exponent"},
        {"4 ^ 2^30", [&] { TBigInteger::ValueOf(4).Pow(1 << 30); }, "Result too Large"},
        // The shift carries the cached bit count, so the shortcut sees a power of two.
        {"2^100 ^ 2^25", [&] { TBigInteger::One().ShiftLeft(100).Pow(1 << 25); }, "Result too Large"},
    };
    for (const auto& c : cases) EXPECT_EQ(Raises(c.op), c.message) << c.name;
}

// Each operation runs on a and b, and the hex text of both is compared before and after. The
// inverse uses b + 1 so that its modulus is positive.
TEST(BigIntegerArithmetic, OperandsAreUnchanged) {
    const TBigInteger a = TBigInteger::Create("-123456789abcdef0123456789abcdef", 16);
    const TBigInteger b = TBigInteger::Create("fedcba9876543210f", 16);
    const std::string as = a.ToString(16), bs = b.ToString(16);
    (void)a.Add(b);
    (void)a.Multiply(b);
    (void)a.DivideAndRemainder(b);
    (void)a.ModPow(b, b);
    (void)a.ModInverse(b.Add(TBigInteger::One()));
    (void)a.And(b);
    (void)a.ShiftLeft(77);
    EXPECT_EQ(a.ToString(16), as);
    EXPECT_EQ(b.ToString(16), bs);
}

// kWords holds 9 entries, so rng() % 9 picks each of them. Dividends have 1 to 8 words and
// divisors 1 to 5.
TEST(BigIntegerArithmetic, DivisionOfStructuredWordsMatchesGmp) {
    // Words near 0, 2^31 and 2^32 make the quotient-digit estimate too large and need
    // the add-back step of the long division.
    static const uint32_t kWords[] = {0, 1, 2, 3, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF};
    std::mt19937_64 rng(8);
    auto make = [&rng](int n) {
        std::vector<uint32_t> w(static_cast<size_t>(n));
        for (auto& x : w) x = kWords[rng() % 9];
        // A nonzero top word fixes the length at exactly n words and keeps every divisor above
        // zero.
        if (w.back() == 0) w.back() = 1;
        return gmpref::Words(w.data(), n);
    };
    for (int i = 0; i < 6000; ++i) {
        const mpz_class a = make(1 + static_cast<int>(rng() % 8)), b = make(1 + static_cast<int>(rng() % 5));
        const auto qr = FromMpz(a).DivideAndRemainder(FromMpz(b));
        // Both operands are positive here, so GMP's / and % give the truncating quotient and
        // remainder.
        ASSERT_EQ(ToMpz(qr[0]), mpz_class(a / b)) << gmpref::Hex(a) << " / " << gmpref::Hex(b);
        ASSERT_EQ(ToMpz(qr[1]), mpz_class(a % b));
    }
}
