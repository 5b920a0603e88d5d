// Group law of the generic prime curve in coordinate systems 0, 1, 2 and 4 on P-256
// (a = -3) and secp256k1 (a = 0), against OpenSSL, compared after normalisation.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EcTestUtil.h"
#include "crypto/hash/CryptoExceptions.h"

using namespace ectest;

namespace {

// One parameter of the suite: the curve constants and the coordinate-system number passed to
// MakeCurve. SetUp asserts that the built curve reports the same number.
struct GroupCase {
    const CurveConsts* consts;
    int32_t coord;
};

// gtest test names allow only letters, digits and underscores, so each '-' in the curve name
// becomes '_'. For example, a curve named P-256 with coord 2 yields P_256_coord2.
std::string CaseName(const testing::TestParamInfo<GroupCase>& info) {
    std::string n = info.param.consts->name;
    for (auto& ch : n)
        if (ch == '-') ch = '_';
    return n + "_coord" + std::to_string(info.param.coord);
}

// Normalizing before encoding gives points with different Z but the same affine value the same
// uncompressed bytes, which is what lets the tests compare them directly with OpenSSL's encodings.
TBytes Enc(const IECPointPtr& p) { return p->Normalize()->GetEncoded(false); }

class GroupLaw : public testing::TestWithParam<GroupCase> {
protected:
    // Runs before each test. The ASSERT ends the test early if MakeCurve built a curve in a
    // different coordinate system than the one requested.
    void SetUp() override {
        consts = GetParam().consts;
        curve = MakeCurve(*consts, GetParam().coord);
        ASSERT_EQ(curve->GetCoordinateSystem(), GetParam().coord);
        ossl = std::make_unique<Ossl>(consts->nid);
        // Parsed once per test. RandomPoint uses it to keep k in range, and the order test uses it
        // to check that n·G is infinity.
        n = Hex(consts->n);
    }

    // A random multiple of G, decoded onto our curve (affine, Z = 1), and its encoding.
    std::pair<IECPointPtr, TBytes> RandomPoint(std::mt19937_64& rng) {
        // k = (r mod (n - 1)) + 1 always lies in [1, n - 1], so k·G is never infinity. For
        // example, r = n - 1 gives 0 + 1 = 1.
        TBigInteger k = RandomBig(rng, 256).Mod(n.Subtract(TBigInteger::One())).Add(TBigInteger::One());
        // OpenSSL computes k·G, and decoding those bytes gives an affine point on this curve.
        // Every operand therefore starts with Z = 1 and comes with a reference encoding.
        TBytes enc = ossl->MulG(k);
        return {curve->DecodePoint(enc), enc};
    }

    // Jacobian (systems 2, 4) copy of an affine point with the given Z.
    IECPointPtr WithZ(const IECPointPtr& affine, const IECFieldElementPtr& z) {
        // A Jacobian triple (X, Y, Z) stands for the affine point (X/Z², Y/Z³), so scaling x by Z²
        // and y by Z³ keeps the affine point while giving it the chosen Z.
        IECFieldElementPtr z2 = z->Square();
        IECFieldElementPtr x = affine->GetAffineXCoord()->Multiply(z2);
        IECFieldElementPtr y = affine->GetAffineYCoord()->Multiply(z2->Multiply(z));
        TECFieldElementArray zs{z};
        // In the modified Jacobian system a point carries a second Z coordinate, W. Passing
        // nullptr leaves W to be computed when needed, and CoZAddition checks that the computed
        // value equals a·Z⁴.
        if (curve->GetCoordinateSystem() == COORD_JACOBIAN_MODIFIED) zs.push_back(nullptr);  // W filled lazily
        return curve->CreateRawPoint(x, y, zs, false);
    }

    const CurveConsts* consts = nullptr;
    IECCurvePtr curve;
    std::unique_ptr<Ossl> ossl;
    TBigInteger n;
};

TEST_P(GroupLaw, AddTwiceTwicePlusThreeTimesAgainstOpenSsl) {
    // The seed depends on the coordinate system, so each parameter case is reproducible but draws
    // different points.
    std::mt19937_64 rng(1000 + GetParam().coord);
    for (int round = 0; round < 4; ++round) {
        auto [P, encP] = RandomPoint(rng);
        auto [Q, encQ] = RandomPoint(rng);
        // Projective operands: 2P and 3Q carry Z != 1 outside the affine system.
        IECPointPtr P2 = P->Twice();
        IECPointPtr Q3 = Q->ThreeTimes();
        const TBytes enc2P = ossl->Dbl(encP);
        const TBytes enc3Q = ossl->Mul(encQ, TBigInteger::Three());
        // Only the projective systems leave Twice's result un-normalized, so these two checks are
        // skipped for the affine system.
        if (GetParam().coord != COORD_AFFINE) {
            EXPECT_FALSE(P2->IsNormalized());
            EXPECT_TRUE(P2->IsValidPartial());
        }

        EXPECT_EQ(Enc(P2), enc2P);
        EXPECT_EQ(Enc(Q3), enc3Q);
        EXPECT_EQ(Enc(P->Add(Q)), ossl->Add(encP, encQ));      // Z1 = Z2 = 1
        EXPECT_EQ(Enc(P2->Add(Q3)), ossl->Add(enc2P, enc3Q));  // both Z != 1
        EXPECT_EQ(Enc(Q->Add(P2)), ossl->Add(encQ, enc2P));    // Z1 = 1
        EXPECT_EQ(Enc(P2->Add(Q)), ossl->Add(enc2P, encQ));    // Z2 = 1
        EXPECT_EQ(Enc(P2->Twice()), ossl->Dbl(enc2P));
        // TwicePlus(Q) yields 2·this + Q. The reference composes OpenSSL's doubling with an
        // addition.
        EXPECT_EQ(Enc(P2->TwicePlus(Q)), ossl->Add(ossl->Dbl(enc2P), encQ));
        EXPECT_EQ(Enc(P->TwicePlus(Q3)), ossl->Add(ossl->Dbl(encP), enc3Q));
        // Passing the receiver itself as the addend gives 2·(2P) + 2P, that is, three times 2P.
        EXPECT_EQ(Enc(P2->TwicePlus(P2)), ossl->Mul(enc2P, TBigInteger::Three()));
        EXPECT_EQ(Enc(P2->ThreeTimes()), ossl->Mul(enc2P, TBigInteger::Three()));
        // Subtraction is checked as addition of OpenSSL's negation of 3Q.
        EXPECT_EQ(Enc(P2->Subtract(Q3)), ossl->Add(enc2P, ossl->Neg(enc3Q)));
        EXPECT_EQ(Enc(P2->Negate()), ossl->Neg(enc2P));
        EXPECT_EQ(Enc(P->Negate()), ossl->Neg(encP));
    }
}

TEST_P(GroupLaw, TimesPow2EqualsRepeatedTwice) {
    std::mt19937_64 rng(2000 + GetParam().coord);
    auto [P, encP] = RandomPoint(rng);
    IECPointPtr P2 = P->Twice();
    // An exponent of zero returns the very same object, so the test compares pointers rather than
    // encodings.
    EXPECT_EQ(P2->TimesPow2(0).get(), P2.get());
    EXPECT_EQ(Enc(P2->TimesPow2(1)), Enc(P2->Twice()));
    for (int32_t e : {2, 3, 7, 20}) {
        SCOPED_TRACE(e);
        IECPointPtr twice = P2;
        for (int32_t i = 0; i < e; ++i) twice = twice->Twice();
        IECPointPtr fast = P2->TimesPow2(e);
        EXPECT_EQ(Enc(fast), Enc(twice));
        // The base is 2P, so doubling it e times gives 2^(e+1)·P. For example, e = 3 gives 16P.
        EXPECT_EQ(Enc(fast), ossl->Mul(encP, TBigInteger::One().ShiftLeft(e + 1)));
        EXPECT_EQ(Enc(P->TimesPow2(e)), ossl->Mul(encP, TBigInteger::One().ShiftLeft(e)));
        EXPECT_TRUE(fast->IsValid());
    }
    // A negative exponent raises an argument exception with this exact message.
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { P2->TimesPow2(-1); }), "Cannot be Negative, \"e\"");
}

TEST_P(GroupLaw, DoublingAndCancellationCases) {
    std::mt19937_64 rng(3000 + GetParam().coord);
    auto [P, encP] = RandomPoint(rng);
    IECPointPtr P2 = P->Twice();
    IECPointPtr inf = curve->GetInfinity();
    const TBytes enc2P = ossl->Dbl(encP);

    // Same point in two different objects: Add doubles.
    IECPointPtr P2copy = curve->CreateRawPoint(P2->RawXCoord(), P2->RawYCoord(), P2->GetZCoords(), false);
    IECPointPtr Pcopy = curve->DecodePoint(encP);
    // The copy is a separate object, so Add must recognize equal points by their coordinates and
    // switch to doubling, rather than relying on object identity.
    EXPECT_NE(P2copy.get(), P2.get());
    EXPECT_EQ(Enc(P2->Add(P2copy)), ossl->Dbl(enc2P));
    EXPECT_EQ(Enc(P->Add(Pcopy)), ossl->Dbl(encP));
    EXPECT_EQ(Enc(P->Add(P)), ossl->Dbl(encP));

    // A point plus its negation is infinity, projective or affine.
    EXPECT_TRUE(P2->Add(P2->Negate())->GetIsInfinity());
    EXPECT_TRUE(P->Add(P->Negate())->GetIsInfinity());
    EXPECT_TRUE(P2->Subtract(P2)->GetIsInfinity());
    // 2P − P = P, so the result must encode exactly as P.
    EXPECT_EQ(Enc(P2->Subtract(P)), encP);

    // Infinity is the neutral element.
    EXPECT_EQ(P2->Add(inf).get(), P2.get());
    EXPECT_EQ(inf->Add(P2).get(), P2.get());
    EXPECT_EQ(P2->Subtract(inf).get(), P2.get());
    EXPECT_TRUE(inf->Twice()->GetIsInfinity());
    EXPECT_TRUE(inf->Negate()->GetIsInfinity());
    // 2·∞ + P = P, and in the next check 2P + ∞ = 2P.
    EXPECT_EQ(Enc(inf->TwicePlus(P)), encP);
    EXPECT_EQ(Enc(P->TwicePlus(inf)), ossl->Dbl(encP));
    // The point at infinity encodes as the single byte 0x00.
    EXPECT_EQ(Enc(inf), TBytes{0x00});
}

// Co-Z addition exists only in the Jacobian systems.
class JacobianGroupLaw : public GroupLaw {};

TEST_P(JacobianGroupLaw, CoZAddition) {
    std::mt19937_64 rng(4000 + GetParam().coord);
    auto [P, encP] = RandomPoint(rng);
    auto [Q, encQ] = RandomPoint(rng);
    // Borrows the Z of 2P, which the first test shows is not normalized in the Jacobian systems,
    // so both copies share one Z that is not 1.
    IECFieldElementPtr z = P->Twice()->GetZCoord(0);
    IECPointPtr Pz = WithZ(P, z);
    IECPointPtr Qz = WithZ(Q, z);
    // A shared Z is the co-Z premise. The ASSERT stops the test if WithZ did not keep it.
    ASSERT_TRUE(Pz->GetZCoord(0)->Equals(Qz->GetZCoord(0)));
    EXPECT_TRUE(Pz->IsValid());
    EXPECT_EQ(Enc(Pz), encP);
    EXPECT_EQ(Enc(Pz->Add(Qz)), ossl->Add(encP, encQ));
    // Two separate objects holding the same point with the same Z must take the doubling path.
    EXPECT_EQ(Enc(Pz->Add(WithZ(P, z))), ossl->Dbl(encP));
    // P plus −P with a shared Z must cancel to infinity.
    EXPECT_TRUE(Pz->Add(WithZ(P->Negate(), z))->GetIsInfinity());
    if (GetParam().coord == COORD_JACOBIAN_MODIFIED) {
        // The lazily filled W equals a*Z^4.
        IECFieldElementPtr w = Pz->GetZCoord(1);
        EXPECT_TRUE(w->Equals(curve->GetA()->Multiply(z->Square()->Square())));
    }
}

TEST_P(GroupLaw, MultiplyByOrderAndDefaultMultiplier) {
    IECPointPtr G = Generator(curve, *consts);
    EXPECT_TRUE(G->IsValid());
    // n·G being infinity confirms that n is the order of G on this curve.
    EXPECT_TRUE(G->Multiply(n)->GetIsInfinity());
    std::mt19937_64 rng(5000 + GetParam().coord);
    // Unlike in RandomPoint, k here can be zero.
    TBigInteger k = RandomBig(rng, 256).Mod(n);
    EXPECT_EQ(Enc(G->Multiply(k)), ossl->MulG(k));
}

}  // namespace

// Eight cases: both curves, each in coordinate systems 0, 1, 2 and 4.
INSTANTIATE_TEST_SUITE_P(Curves, GroupLaw,
                         testing::Values(GroupCase{&P256(), 0}, GroupCase{&P256(), 1}, GroupCase{&P256(), 2},
                                         GroupCase{&P256(), 4}, GroupCase{&Secp256k1(), 0}, GroupCase{&Secp256k1(), 1},
                                         GroupCase{&Secp256k1(), 2}, GroupCase{&Secp256k1(), 4}),
                         CaseName);

// Only systems 2 and 4, because WithZ builds Jacobian points.
INSTANTIATE_TEST_SUITE_P(Curves, JacobianGroupLaw,
                         testing::Values(GroupCase{&P256(), 2}, GroupCase{&P256(), 4}, GroupCase{&Secp256k1(), 2},
                                         GroupCase{&Secp256k1(), 4}),
                         CaseName);
