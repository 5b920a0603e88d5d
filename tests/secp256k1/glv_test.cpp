// The GLV endomorphism of secp256k1: its constants, the scalar split against a GMP
// model, and the point map against OpenSSL.
#include <gtest/gtest.h>

#include <random>

#include "SecpTestSupport.h"
#include "crypto/ec/endo/GlvTypeBEndomorphism.h"
#include "crypto/ec/secp256k1/SecP256K1Curve.h"
#include "crypto/hash/CryptoExceptions.h"

using namespace secp_test;

namespace {

TBigInteger Big(const Z& z) {
    // A negative value is parsed from its magnitude and then negated, so Create only ever sees hex
    // digits.
    if (mpz_sgn(z.v) < 0) {
        Z m;
        mpz_neg(m.v, z.v);
        return TBigInteger::Create(Hex(m), 16).Negate();
    }
    return TBigInteger::Create(Hex(z), 16);
}
// Converts back through base-16 text.
Z ZOf(const TBigInteger& b) { return Z(b.ToString(16)); }

// round(k*g / 2^t) as the split computes it (g > 0, k >= 0).
Z RoundQuotient(const Z& k, const Z& g, unsigned t) {
    Z b = Mul(k, g), q;
    mpz_fdiv_q_2exp(q.v, b.v, t);
    if (mpz_tstbit(b.v, t - 1)) mpz_add_ui(q.v, q.v, 1);
    return q;
}

}  // namespace

TEST(GlvEndomorphism, ConstantsAreCubeRootsAndLatticeVectors) {
    auto glv = CreateSecP256K1GlvParameters();
    auto split = glv->GetSplitParams();
    Z beta = ZOf(glv->GetBeta()), lambda = ZOf(glv->GetLambda());
    // beta is a cube root of 1 mod p and lambda a cube root of 1 mod n; the NE checks rule out the
    // trivial root 1.
    EXPECT_EQ(Hex(PowMod(beta, Ui(3), P())), "1");
    EXPECT_EQ(Hex(PowMod(lambda, Ui(3), N())), "1");
    EXPECT_NE(Hex(beta), "1");
    EXPECT_NE(Hex(lambda), "1");
    Z v1A = ZOf(split->GetV1A()), v1B = ZOf(split->GetV1B());
    Z v2A = ZOf(split->GetV2A()), v2B = ZOf(split->GetV2B());
    // Pins the sign of v1B, which the formula for g2 relies on through -v1B.
    EXPECT_LT(mpz_sgn(v1B.v), 0);
    // Each lattice vector (A, B) satisfies A + B*lambda = 0 mod n. Subtracting integer multiples
    // of them from (k, 0) therefore keeps a + b*lambda = k mod n.
    EXPECT_EQ(Hex(Mod(Add(v1A, Mul(v1B, lambda)), N())), "0");
    EXPECT_EQ(Hex(Mod(Add(v2A, Mul(v2B, lambda)), N())), "0");
    EXPECT_EQ(split->GetBits(), 272);
    // g1 = round(2^272 * v2B / n), g2 = round(2^272 * -v1B / n).
    auto roundDiv = [](const Z& num, const Z& den) {
        // floor((2*num + den) / (2*den)) equals num/den rounded half up when den > 0; for num = 5
        // and den = 2 it gives 12 / 4 = 3 = round(2.5).
        Z twice = Mul(num, Ui(2)), q;
        mpz_add(twice.v, twice.v, den.v);
        mpz_fdiv_q(q.v, twice.v, Mul(den, Ui(2)).v);
        return q;
    };
    Z negV1B;
    mpz_neg(negV1B.v, v1B.v);
    EXPECT_EQ(Hex(ZOf(split->GetG1())), Hex(roundDiv(Mul(Pow2(272), v2B), N())));
    EXPECT_EQ(Hex(ZOf(split->GetG2())), Hex(roundDiv(Mul(Pow2(272), negV1B), N())));
}

TEST(GlvEndomorphism, LambdaTimesGIsBetaTimesGx) {
    auto glv = CreateSecP256K1GlvParameters();
    TOpenSsl ossl;
    // OpenSSL computes lambda*G independently; the endomorphism must give (beta*Gx mod p, Gy).
    TAffine lg = ossl.MulG(ZOf(glv->GetLambda()));
    EXPECT_EQ(Hex(lg.x), Hex(ModP(Mul(ZOf(glv->GetBeta()), Gx()))));
    EXPECT_EQ(Hex(lg.y), Hex(Gy()));

    // The endomorphism's point map on the 8-word curve gives the same point.
    auto curve = TSecP256K1Curve::Create();
    TGlvTypeBEndomorphism endo(curve, glv);
    EXPECT_TRUE(endo.GetHasEfficientPointMap());
    IECPointPtr G = curve->CreatePoint(Big(Gx()), Big(Gy()));
    // Normalize turns the mapped point into affine coordinates before they are compared.
    IECPointPtr mapped = endo.GetPointMap()->Map(G)->Normalize();
    EXPECT_EQ(Hex(ZOf(mapped->GetAffineXCoord()->ToBigInteger())), Hex(lg.x));
    EXPECT_EQ(Hex(ZOf(mapped->GetAffineYCoord()->ToBigInteger())), Hex(lg.y));
    // Also on a projective point (the map scales X only, Z unchanged).
    IECPointPtr p = G->Twice();
    // The expected point is lambda*(2G); only its x coordinate is compared below.
    TAffine want = ossl.Mul(ossl.Dbl({Gx(), Gy()}), ZOf(glv->GetLambda()));
    IECPointPtr mp = endo.GetPointMap()->Map(p)->Normalize();
    EXPECT_EQ(Hex(ZOf(mp->GetAffineXCoord()->ToBigInteger())), Hex(want.x));
}

TEST(GlvEndomorphism, SplitMatchesModelAndHalvesTheLength) {
    auto glv = CreateSecP256K1GlvParameters();
    auto curve = TSecP256K1Curve::Create();
    TGlvTypeBEndomorphism endo(curve, glv);
    auto sp = glv->GetSplitParams();
    Z lambda = ZOf(glv->GetLambda());
    Z g1 = ZOf(sp->GetG1()), g2 = ZOf(sp->GetG2());
    Z v1A = ZOf(sp->GetV1A()), v1B = ZOf(sp->GetV1B()), v2A = ZOf(sp->GetV2A()), v2B = ZOf(sp->GetV2B());

    std::mt19937_64 rng(99);
    // 2^256 - 1 is n or larger, so it is split but skipped by the length bound at the end of the
    // loop.
    std::vector<Z> ks = {Ui(0),  Ui(1),     Ui(2),     Sub(N(), Ui(1)),      Sub(N(), Ui(2)),
                         lambda, Pow2(255), Pow2(128), Sub(Pow2(256), Ui(1))};
    for (int i = 0; i < 60; ++i) ks.push_back(RandomScalar(rng));
    for (const Z& k : ks) {
        auto ab = endo.DecomposeScalar(Big(k));
        Z a = ZOf(ab[0]), b = ZOf(ab[1]);
        // The model: b1 = round(k*g1 / 2^272), b2 = round(k*g2 / 2^272),
        // a = k - (b1*v1A + b2*v2A), b = -(b1*v1B + b2*v2B).
        Z b1 = RoundQuotient(k, g1, 272), b2 = RoundQuotient(k, g2, 272);
        Z ma = Sub(k, Add(Mul(b1, v1A), Mul(b2, v2A)));
        Z mb = Sub(Ui(0), Add(Mul(b1, v1B), Mul(b2, v2B)));
        // mpz_cmp compares exact integers, sign included, so a result that only matches mod n
        // still fails.
        ASSERT_EQ(mpz_cmp(a.v, ma.v), 0) << Hex(k);
        ASSERT_EQ(mpz_cmp(b.v, mb.v), 0) << Hex(k);
        // a + b*lambda = k mod n holds for every scalar in ks.
        EXPECT_EQ(Hex(Mod(Sub(Add(a, Mul(b, lambda)), k), N())), "0") << Hex(k);
        // The bound of 129 bits for a and b is checked only for scalars already below n.
        if (mpz_cmp(k.v, N().v) < 0) {
            EXPECT_LE(mpz_sizeinbase(a.v, 2), 129u) << Hex(k);
            EXPECT_LE(mpz_sizeinbase(b.v, 2), 129u) << Hex(k);
        }
    }
    // Zero splits into two zero components.
    auto zero = endo.DecomposeScalar(TBigInteger::Zero());
    EXPECT_EQ(zero[0].GetSignValue(), 0);
    EXPECT_EQ(zero[1].GetSignValue(), 0);
}

TEST(GlvEndomorphism, SplitVectorsMustHoldTwoInitialisedValues) {
    TBigInteger one = TBigInteger::One();
    struct Case {
        std::vector<TBigInteger> v1, v2;
        const char* message;
    } cases[] = {
        {{one}, {one, one}, "\"v1\" must consist of exactly 2 (initialized) values"},
        {{one, one, one}, {one, one}, "\"v1\" must consist of exactly 2 (initialized) values"},
        {{one, TBigInteger()}, {one, one}, "\"v1\" must consist of exactly 2 (initialized) values"},
        {{one, one}, {}, "\"v2\" must consist of exactly 2 (initialized) values"},
        {{one, one}, {TBigInteger(), one}, "\"v2\" must consist of exactly 2 (initialized) values"},
    };
    for (const auto& c : cases) {
        try {
            // Arguments are v1, v2, g1, g2 and bits. A vector of the wrong length, or one holding
            // a default-constructed TBigInteger, must throw the message paired with it.
            TScalarSplitParameters p(c.v1, c.v2, one, one, 8);
            // Runs only if the constructor did not throw, which fails the case.
            FAIL() << c.message;
        } catch (const EArgumentCryptoException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    TScalarSplitParameters ok({one, TBigInteger::Two()}, {TBigInteger::Three(), TBigInteger::Four()},
                              TBigInteger::Ten(), one, 8);
    // The getters read components in order: v1B is v1[1], v2A is v2[0] and G1 is the third
    // argument.
    EXPECT_EQ(ok.GetV1B().GetInt32Value(), 2);
    EXPECT_EQ(ok.GetV2A().GetInt32Value(), 3);
    EXPECT_EQ(ok.GetG1().GetInt32Value(), 10);
    EXPECT_EQ(ok.GetBits(), 8);
}

// The endomorphism turns beta into a field element of its curve, whose range check
// rejects a beta outside [0, p).
TEST(GlvEndomorphism, BetaOutsideTheFieldIsRejected) {
    auto good = CreateSecP256K1GlvParameters();
    auto curve = TSecP256K1Curve::Create();
    // p, p + 5 and -1 all lie outside [0, p).
    for (const TBigInteger& beta : {Big(P()), Big(Add(P(), Ui(5))), TBigInteger::ValueOf(-1)}) {
        auto params = std::make_shared<TGlvTypeBParameters>(beta, good->GetLambda(), good->GetSplitParams());
        try {
            TGlvTypeBEndomorphism endo(curve, params);
            FAIL() << beta.ToString(16);
        } catch (const EArgumentCryptoException& e) {
            EXPECT_STREQ(e.what(), "Value Invalid for SecP256K1FieldElement \"x\"");
        }
    }
    auto params =
        std::make_shared<TGlvTypeBParameters>(Big(Sub(P(), Ui(1))), good->GetLambda(), good->GetSplitParams());
    // p - 1, the top of the range, is accepted.
    EXPECT_NO_THROW(TGlvTypeBEndomorphism(curve, params));
}
