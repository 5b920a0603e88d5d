// Prime-field elements against GMP: every reduction branch (folding, Barrett-like,
// plain remainder) and every square-root branch (q = 3 mod 4, 5 mod 8, 1 mod 8).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "EcTestUtil.h"
#include "crypto/ec/field/FiniteFields.h"
#include "crypto/ec/field/FpFieldElement.h"
#include "crypto/hash/CryptoExceptions.h"

using namespace ectest;

namespace {

// One modulus under test. q is the field prime, and residueKind is the sign CalculateResidue must
// give, or 0 when it must return an uninitialised value.
struct ModulusCase {
    const char* name;
    TBigInteger q;
    // Expected kind of residue: +1 folding, -1 Barrett-like, 0 none.
    int residueKind;
};

// A prime >= start with q = rem (mod 8), found with GMP.
TBigInteger PrimeWithResidue(const char* startHex, unsigned rem) {
    // mpz_nextprime moves to the next probable prime above the current value, so the loop walks
    // primes upward from startHex. It returns the first one congruent to rem mod 8 and has no
    // other exit.
    Mpz p(startHex);
    for (;;) {
        mpz_nextprime(p.v, p.v);
        if (mpz_fdiv_ui(p.v, 8) == rem) return p.Big();
    }
}

// Each entry is labelled with the reduction kind and the q mod 8 class it is meant to exercise.
// ResidueKindPerModulus checks the kind, and the other tests run their arithmetic over every
// entry. The PrimeWithResidue searches are redone on each call to Moduli.
std::vector<ModulusCase> Moduli() {
    return {
        {"secp256k1 p (folding, 3 mod 4)", Hex(Secp256k1().p), 1},
        {"P-256 p (Barrett, 3 mod 4)", Hex(P256().p), -1},
        {"2^255-19 (folding r=19, 5 mod 8)", Hex("7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFED"),
         1},
        {"P-224 p (folding, 1 mod 8)", Hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000001"), 1},
        {"256-bit prime 1 mod 8 (Barrett)",
         PrimeWithResidue("C0FFEE0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789", 1), -1},
        {"256-bit prime 5 mod 8 (Barrett)",
         PrimeWithResidue("B0FFEE0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789", 5), -1},
        {"61-bit prime (no residue, 3 mod 4)", Hex("1FFFFFFFFFFFFFFF"), 0},
        {"small prime 1 mod 8 (no residue)", PrimeWithResidue("F4240", 1), 0},
        {"small prime 5 mod 8 (no residue)", PrimeWithResidue("F4240", 5), 0},
        {"100-bit prime, odd bit length (no residue)", PrimeWithResidue("8000000000000000000000001", 3), 0},
    };
}

std::shared_ptr<TFpFieldElement> El(const TBigInteger& q, const TBigInteger& x) {
    return TFpFieldElement::Create(q, x);
}

// Applies a GMP binary operation to a and b, then reduces with mpz_mod, whose result always lies
// in [0, q). So Ref(q, mpz_sub, 0, a) gives q − a for non-zero a and 0 for a = 0, the expected
// value of Negate.
TBigInteger Ref(const TBigInteger& q, void (*op)(mpz_t, const mpz_t, const mpz_t), const TBigInteger& a,
                const TBigInteger& b) {
    Mpz mq(q), ma(a), mb(b), r;
    op(r.v, ma.v, mb.v);
    mpz_mod(r.v, r.v, mq.v);
    return r.Big();
}

// Edge values and random values below q.
std::vector<TBigInteger> Values(const TBigInteger& q, std::mt19937_64& rng, int randomCount) {
    const TBigInteger one = TBigInteger::One();
    // Edge values: 0, 1, 2, q − 1, q − 2 and both integers next to q/2.
    std::vector<TBigInteger> v{TBigInteger::Zero(),
                               one,
                               TBigInteger::Two(),
                               q.Subtract(one),
                               q.Subtract(TBigInteger::Two()),
                               q.ShiftRight(1),
                               q.ShiftRight(1).Add(one)};
    const int bits = q.GetBitLength();
    // Adds 2^k and 2^k − 1 for k just below the bit length, at half of it and at the 32-bit word
    // boundary, skipping any k outside (0, bits). For the 61-bit modulus k runs over 60, 59, 30,
    // 32 and 31. At 32 bits or fewer the 32 entry is dropped, and the 31 entry too at 31 bits or
    // fewer.
    for (int k : {bits - 1, bits - 2, bits / 2, 32, 31}) {
        if (k > 0 && k < bits) {
            v.push_back(one.ShiftLeft(k));
            v.push_back(one.ShiftLeft(k).Subtract(one));
        }
    }
    // Random values use the full bit length and are then reduced mod q. The rng is shared, so the
    // values drawn for one modulus depend on how many earlier moduli drew.
    for (int i = 0; i < randomCount; ++i) v.push_back(RandomBig(rng, bits).Mod(q));
    return v;
}

}  // namespace

TEST(FpFieldElement, ResidueKindPerModulus) {
    for (const auto& m : Moduli()) {
        SCOPED_TRACE(m.name);
        // The test expects an uninitialised TBigInteger when the modulus has no residue form, a
        // positive value for folding and a negative one for the Barrett-like form.
        const TBigInteger r = TFpFieldElement::CalculateResidue(m.q);
        if (m.residueKind == 0) {
            EXPECT_FALSE(r.GetIsInitialized());
        } else {
            ASSERT_TRUE(r.GetIsInitialized());
            EXPECT_EQ(r.GetSignValue(), m.residueKind);
        }
    }
    // Pins the exact decimal value of the secp256k1 residue.
    EXPECT_EQ(TFpFieldElement::CalculateResidue(Hex(Secp256k1().p)).ToString(10), "4294968273");
    // Barrett constant: -(4^bits div p).
    Mpz p(Hex(P256().p)), mu;
    // For the 256-bit P-256 p, 4^bits is 2^512.
    mpz_ui_pow_ui(mu.v, 2, 512);
    mpz_fdiv_q(mu.v, mu.v, p.v);
    mpz_neg(mu.v, mu.v);
    EXPECT_TRUE(TFpFieldElement::CalculateResidue(Hex(P256().p)).Equals(mu.Big()));
}

TEST(FpFieldElement, ArithmeticMatchesGmp) {
    std::mt19937_64 rng(42);
    for (const auto& m : Moduli()) {
        SCOPED_TRACE(m.name);
        const TBigInteger& q = m.q;
        const auto values = Values(q, rng, 12);
        Mpz mq(q);
        for (size_t i = 0; i < values.size(); ++i) {
            const TBigInteger& a = values[i];
            // Partners come from the same list at strides 7, 5 and 3 with different offsets, so
            // the four operands differ for most i; for i = 0 they are values[3], values[1] and
            // values[2].
            const TBigInteger& b = values[(i * 7 + 3) % values.size()];
            const TBigInteger& c = values[(i * 5 + 1) % values.size()];
            const TBigInteger& d = values[(i * 3 + 2) % values.size()];
            auto ea = El(q, a), eb = El(q, b), ec = El(q, c), ed = El(q, d);
            SCOPED_TRACE(a.ToString(16) + " , " + b.ToString(16));

            // Each operation is checked against GMP working on unreduced integers, followed by a
            // single mpz_mod.
            EXPECT_TRUE(ea->Add(eb)->ToBigInteger().Equals(Ref(q, mpz_add, a, b)));
            EXPECT_TRUE(ea->Subtract(eb)->ToBigInteger().Equals(Ref(q, mpz_sub, a, b)));
            EXPECT_TRUE(ea->Multiply(eb)->ToBigInteger().Equals(Ref(q, mpz_mul, a, b)));
            EXPECT_TRUE(ea->Square()->ToBigInteger().Equals(Ref(q, mpz_mul, a, a)));
            EXPECT_TRUE(ea->AddOne()->ToBigInteger().Equals(Ref(q, mpz_add, a, TBigInteger::One())));
            EXPECT_TRUE(ea->Negate()->ToBigInteger().Equals(Ref(q, mpz_sub, TBigInteger::Zero(), a)));

            // One-reduction products: a*b -/+ c*d and a^2 -/+ c*d.
            Mpz ma(a), mb(b), mc(c), md(d), t, u;
            // t = a·b and u = c·d are formed as full integers and reduced once, after the sum or
            // difference, which the one-reduction methods must match.
            mpz_mul(t.v, ma.v, mb.v);
            mpz_mul(u.v, mc.v, md.v);
            Mpz minus, plus;
            mpz_sub(minus.v, t.v, u.v);
            mpz_mod(minus.v, minus.v, mq.v);
            mpz_add(plus.v, t.v, u.v);
            mpz_mod(plus.v, plus.v, mq.v);
            EXPECT_TRUE(ea->MultiplyMinusProduct(eb, ec, ed)->ToBigInteger().Equals(minus.Big()));
            EXPECT_TRUE(ea->MultiplyPlusProduct(eb, ec, ed)->ToBigInteger().Equals(plus.Big()));
            mpz_mul(t.v, ma.v, ma.v);
            mpz_sub(minus.v, t.v, u.v);
            mpz_mod(minus.v, minus.v, mq.v);
            mpz_add(plus.v, t.v, u.v);
            mpz_mod(plus.v, plus.v, mq.v);
            EXPECT_TRUE(ea->SquareMinusProduct(ec, ed)->ToBigInteger().Equals(minus.Big()));
            EXPECT_TRUE(ea->SquarePlusProduct(ec, ed)->ToBigInteger().Equals(plus.Big()));

            // SquarePow(3) = a^8.
            Mpz p8;
            // SquarePow(3) squares three times: a^2, a^4, a^8.
            mpz_powm_ui(p8.v, ma.v, 8, mq.v);
            EXPECT_TRUE(ea->SquarePow(3)->ToBigInteger().Equals(p8.Big()));

            // Zero has no inverse, so Invert and Divide are checked only for non-zero b; a
            // non-zero return from mpz_invert confirms the inverse exists mod q.
            if (b.GetSignValue() != 0) {
                Mpz inv;
                ASSERT_NE(mpz_invert(inv.v, mb.v, mq.v), 0);
                EXPECT_TRUE(eb->Invert()->ToBigInteger().Equals(inv.Big()));
                EXPECT_TRUE(ea->Divide(eb)->ToBigInteger().Equals(Ref(q, mpz_mul, a, inv.Big())));
            }
        }
    }
}

TEST(FpFieldElement, ModReduceOfWideAndNegativeValues) {
    std::mt19937_64 rng(7);
    for (const auto& m : Moduli()) {
        SCOPED_TRACE(m.name);
        // The element's value plays no part; e only supplies the modulus to ModReduce.
        auto e = El(m.q, TBigInteger::One());
        const int bits = m.q.GetBitLength();
        // Inputs at and far above q: q itself, q^2, q·32, (q − 1)^2, random values of twice the
        // bit length, all-ones values of many widths, q + 1 and 2q − 1.
        std::vector<TBigInteger> xs{TBigInteger::Zero(), m.q, m.q.Multiply(m.q), m.q.ShiftLeft(5),
                                    m.q.Subtract(TBigInteger::One()).Multiply(m.q.Subtract(TBigInteger::One()))};
        for (int i = 0; i < 10; ++i) xs.push_back(RandomBig(rng, 2 * bits));
        // All-ones values of many widths, below, at and far beyond the word-folding limit.
        for (int k : {bits, bits + 1, bits + 32, 2 * bits, 2 * bits + 1, 600, 1100, 1150, 1200, 2000})
            xs.push_back(TBigInteger::One().ShiftLeft(k).Subtract(TBigInteger::One()));
        xs.push_back(m.q.Add(TBigInteger::One()));
        xs.push_back(m.q.ShiftLeft(1).Subtract(TBigInteger::One()));
        for (const TBigInteger& x : xs) {
            // Each input is also reduced negated. mpz_mod gives the non-negative remainder, so −(q
            // + 1) must reduce to q − 1, and the second check demands a non-negative result.
            for (const TBigInteger& v : {x, x.Negate()}) {
                Mpz mv(v), mq(m.q), r;
                mpz_mod(r.v, mv.v, mq.v);
                const TBigInteger got = e->ModReduce(v);
                EXPECT_TRUE(got.Equals(r.Big())) << v.ToString(16) << " -> " << got.ToString(16);
                EXPECT_GE(got.GetSignValue(), 0);
            }
        }
    }
}

// ModMult forms the product on words and folds it at once for word-aligned moduli with a
// small residue; operands up to the full word width (also >= q) and negative ones (which
// take the integer path) must all agree with GMP.
TEST(FpFieldElement, ModMultOfFullWidthAndNegativeOperands) {
    std::mt19937_64 rng(5);
    std::vector<ModulusCase> moduli = Moduli();
    // Folding moduli that need not be prime (ModMult does not care): the largest 64-bit
    // residue, r = 1, three limbs, eight limbs.
    const TBigInteger one = TBigInteger::One();
    // These four moduli are appended only for this test; their residueKind value is not read here.
    moduli.push_back(
        {"2^256 - (2^64 - 59)", one.ShiftLeft(256).Subtract(one.ShiftLeft(64).Subtract(TBigInteger::ValueOf(59))), 1});
    moduli.push_back({"2^256 - 1", one.ShiftLeft(256).Subtract(one), 1});
    moduli.push_back({"P-192 p", Hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFFFFFFFFFF"), 1});
    moduli.push_back({"2^512 - 569", one.ShiftLeft(512).Subtract(TBigInteger::ValueOf(569)), 1});
    for (const auto& m : moduli) {
        SCOPED_TRACE(m.name);
        auto e = El(m.q, TBigInteger::One());
        const int bits = m.q.GetBitLength();
        // The bit length rounded up to whole 32-bit words, e.g. 61 becomes 64 and 255 becomes 256,
        // so allOnes and the random values fill every word and are often above q.
        const int wordBits = (bits + 31) / 32 * 32;
        const TBigInteger allOnes = TBigInteger::One().ShiftLeft(wordBits).Subtract(TBigInteger::One());
        std::vector<TBigInteger> xs{TBigInteger::Zero(),
                                    TBigInteger::One(),
                                    m.q.Subtract(TBigInteger::One()),
                                    m.q,
                                    allOnes,
                                    TBigInteger::One().ShiftLeft(bits - 1)};
        for (int i = 0; i < 24; ++i) xs.push_back(RandomBig(rng, wordBits));
        for (size_t i = 0; i < xs.size(); ++i) {
            // Multiplication commutes, so only pairs with j ≥ i are needed, and stepping j by 3
            // keeps roughly a third of those.
            for (size_t j = i; j < xs.size(); j += 3) {
                // Only a is negated and b stays non-negative, so each negative case has exactly
                // one negative operand.
                for (const TBigInteger& a : {xs[i], xs[i].Negate()}) {
                    const TBigInteger& b = xs[j];
                    Mpz ma(a), mb(b), mq(m.q), r;
                    mpz_mul(r.v, ma.v, mb.v);
                    mpz_mod(r.v, r.v, mq.v);
                    EXPECT_TRUE(e->ModMult(a, b).Equals(r.Big())) << a.ToString(16) << " * " << b.ToString(16);
                }
            }
        }
    }
}

// ModAdd and ModSubtract correct by q once (256-bit moduli on limbs when both operands
// are reduced): reduced pairs agree with GMP, unreduced ones keep the one-correction
// result (x1 + x2 - q once, x1 - x2 + q once).
TEST(FpFieldElement, ModAddAndModSubtractCorrectOnce) {
    std::mt19937_64 rng(9);
    const TBigInteger one = TBigInteger::One();
    // Two 256-bit moduli and one 61-bit modulus.
    for (const TBigInteger& q : {Hex(Secp256k1().p), Hex(P256().p), Hex("1FFFFFFFFFFFFFFF")}) {
        SCOPED_TRACE(q.ToString(16));
        auto e = El(q, one);
        const int bits = q.GetBitLength();
        std::vector<TBigInteger> reduced{TBigInteger::Zero(), one, q.Subtract(one), q.ShiftRight(1),
                                         q.ShiftRight(1).Add(one)};
        for (int i = 0; i < 8; ++i) reduced.push_back(RandomBig(rng, bits).Mod(q));
        Mpz mq(q);
        for (const TBigInteger& a : reduced) {
            for (const TBigInteger& b : reduced) {
                Mpz ma(a), mb(b), sum, diff;
                mpz_add(sum.v, ma.v, mb.v);
                mpz_mod(sum.v, sum.v, mq.v);
                mpz_sub(diff.v, ma.v, mb.v);
                mpz_mod(diff.v, diff.v, mq.v);
                EXPECT_TRUE(e->ModAdd(a, b).Equals(sum.Big())) << a.ToString(16) << " + " << b.ToString(16);
                EXPECT_TRUE(e->ModSubtract(a, b).Equals(diff.Big())) << a.ToString(16) << " - " << b.ToString(16);
            }
        }
        const TBigInteger allOnes = one.ShiftLeft((bits + 31) / 32 * 32).Subtract(one);
        // Unreduced operands: the expected value applies exactly one correction and need not lie
        // in [0, q). For secp256k1 p, a = allOnes with b = 0 gives a diff of p − (2^256 − 1),
        // which stays negative, and a = b = allOnes gives a sum still above q. ModSubtract is
        // called as b − a, the reverse of the ModAdd order.
        for (const TBigInteger& a : {q, q.Add(one), allOnes}) {
            for (const TBigInteger& b : {TBigInteger::Zero(), one, q, allOnes}) {
                TBigInteger sum = a.Add(b);
                if (sum.CompareTo(q) >= 0) sum = sum.Subtract(q);
                TBigInteger diff = b.Subtract(a);
                if (diff.GetSignValue() < 0) diff = diff.Add(q);
                EXPECT_TRUE(e->ModAdd(a, b).Equals(sum)) << a.ToString(16) << " + " << b.ToString(16);
                EXPECT_TRUE(e->ModSubtract(b, a).Equals(diff)) << b.ToString(16) << " - " << a.ToString(16);
            }
        }
    }
}

TEST(FpFieldElement, HalvingAndDoubling) {
    const TBigInteger q = Hex(P256().p);
    auto e = El(q, TBigInteger::One());
    std::mt19937_64 rng(3);
    for (int i = 0; i < 20; ++i) {
        const TBigInteger x = RandomBig(rng, 256).Mod(q);
        // ModHalf must give a value whose double is x again, for odd x as well as even x.
        EXPECT_TRUE(e->ModDouble(e->ModHalf(x)).Equals(x));
        // Twice ModHalfAbs(x) is expected to equal x for even x and q − x for odd x.
        EXPECT_TRUE(e->ModAdd(e->ModHalfAbs(x), e->ModHalfAbs(x)).Equals(x.TestBit(0) ? q.Subtract(x) : x));
        // Adding q − 1 wraps past q, and subtracting x again must land on q − 1, which is −1 mod
        // q.
        EXPECT_TRUE(
            e->ModSubtract(e->ModAdd(x, q.Subtract(TBigInteger::One())), x).Equals(q.Subtract(TBigInteger::One())));
    }
}

TEST(FpFieldElement, SqrtEveryBranchAgainstLegendre) {
    std::mt19937_64 rng(11);
    for (const auto& m : Moduli()) {
        SCOPED_TRACE(m.name);
        Mpz mq(m.q);
        int roots = 0, nonRoots = 0;
        for (const TBigInteger& x : Values(m.q, rng, 16)) {
            auto e = El(m.q, x);
            Mpz mx(x);
            // mpz_legendre gives 0 for x = 0, which counts as having a root; −1 means no root
            // exists, and then Sqrt must return null.
            const int legendre = mpz_legendre(mx.v, mq.v);
            IECFieldElementPtr r = e->Sqrt();
            if (legendre >= 0) {
                ASSERT_TRUE(r) << x.ToString(16);
                EXPECT_TRUE(r->Square()->Equals(e)) << x.ToString(16);
                ++roots;
            } else {
                EXPECT_FALSE(r) << x.ToString(16);
                ++nonRoots;
            }
        }
        // Both outcomes must occur for each modulus, so neither the root path nor the no-root path
        // goes untested.
        EXPECT_GT(roots, 0);
        EXPECT_GT(nonRoots, 0);
    }
}

TEST(FpFieldElement, EdgeCasesAndErrors) {
    const TBigInteger q = Hex(Secp256k1().p);
    const TBigInteger qm1 = q.Subtract(TBigInteger::One());

    // (q − 1) + 1 wraps to zero.
    EXPECT_TRUE(El(q, qm1)->AddOne()->GetIsZero());
    auto zero = El(q, TBigInteger::Zero());
    // Negating zero, and taking the square root of zero or one, must return the same object rather
    // than a new element.
    EXPECT_EQ(zero->Negate().get(), zero.get());
    auto one = El(q, TBigInteger::One());
    EXPECT_EQ(zero->Sqrt().get(), zero.get());
    EXPECT_EQ(one->Sqrt().get(), one.get());
    EXPECT_TRUE(one->GetIsOne());
    EXPECT_TRUE(zero->GetIsZero());

    // The encoding is big-endian and as long as the field's byte length: 32 bytes for a 256-bit
    // field and 8 for the 61-bit one.
    TBytes enc = one->GetEncoded();
    ASSERT_EQ(enc.size(), 32u);
    for (size_t i = 0; i < 31; ++i) EXPECT_EQ(enc[i], 0);
    EXPECT_EQ(enc[31], 1);
    EXPECT_EQ(El(Hex("1FFFFFFFFFFFFFFF"), TBigInteger::One())->GetEncoded().size(), 8u);

    EXPECT_EQ(one->GetFieldName(), "Fp");
    EXPECT_EQ(one->GetFieldSize(), 256);
    // ToString gives lower-case hex without padding.
    EXPECT_EQ(El(q, TBigInteger::ValueOf(255))->ToString(), "ff");
    EXPECT_TRUE(El(q, TBigInteger::Two())->Equals(El(q, TBigInteger::Two())));
    // Equal values in different fields do not compare equal.
    EXPECT_FALSE(El(q, TBigInteger::Two())->Equals(El(Hex(P256().p), TBigInteger::Two())));
    EXPECT_FALSE(one->Equals(nullptr));
    EXPECT_EQ(El(q, TBigInteger::Two())->GetHashCode(), El(q, TBigInteger::Two())->GetHashCode());

    const std::string invalid = "Value Invalid in Fp Field Element, \" x \"";
    // Values ≥ q, negative values and a default-constructed TBigInteger are all rejected by Create
    // with the same message.
    for (const TBigInteger& bad : {q, q.Add(TBigInteger::One()), TBigInteger::ValueOf(-1), TBigInteger()}) {
        EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { El(q, bad); }), invalid);
    }

    // Square root in a field of even order.
    EXPECT_EQ(
        MessageOf<ENotImplementedCryptoException>([&] { El(TBigInteger::ValueOf(8), TBigInteger::Three())->Sqrt(); }),
        "Even Value of Q");
    // Inverting zero fails in the word inversion and passes through.
    EXPECT_THROW(zero->Invert(), ECryptoException);
    // Division by zero is expected to throw an ECryptoException as well.
    EXPECT_THROW(one->Divide(zero), ECryptoException);
}

TEST(FiniteFields, PrimeFieldFactory) {
    // Characteristics 2 and 3 come back as the same cached object on repeated calls.
    auto f2a = TFiniteFields::GetPrimeField(TBigInteger::Two());
    auto f2b = TFiniteFields::GetPrimeField(TBigInteger::Two());
    EXPECT_EQ(f2a.get(), f2b.get());
    EXPECT_EQ(TFiniteFields::GetPrimeField(TBigInteger::Three()).get(),
              TFiniteFields::GetPrimeField(TBigInteger::Three()).get());

    const std::string msg = "Must be >= 2 , \" characteristic \"";
    // Any characteristic below 2, zero and negatives included, throws with the same message.
    for (int64_t c : {1, 0, -2, -7}) {
        EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { TFiniteFields::GetPrimeField(TBigInteger::ValueOf(c)); }),
                  msg)
            << c;
    }

    // Larger characteristics give a new object on each call, yet two fields of the same prime are
    // equal and hash alike.
    auto a = TFiniteFields::GetPrimeField(Hex(Secp256k1().p));
    auto b = TFiniteFields::GetPrimeField(Hex(Secp256k1().p));
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a->Equals(b));
    EXPECT_FALSE(a->Equals(TFiniteFields::GetPrimeField(Hex(P256().p))));
    EXPECT_EQ(a->GetDimension(), 1);
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    EXPECT_TRUE(a->GetCharacteristic().Equals(Hex(Secp256k1().p)));
}
