// secp256k1 curve, point arithmetic and lookup table, checked against OpenSSL.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "SecpTestSupport.h"
#include "crypto/ec/curve/FpCurve.h"
#include "crypto/ec/secp256k1/SecP256K1Curve.h"
#include "crypto/hash/CryptoExceptions.h"

using namespace secp_test;

namespace {

TBigInteger Big(const Z& z) { return TBigInteger::Create(Hex(z), 16); }
Z ZOf(const TBigInteger& b) { return Z(b.ToString(16)); }

class SecP256K1PointTest : public ::testing::Test {
protected:
    std::shared_ptr<TSecP256K1Curve> curve = TSecP256K1Curve::Create();
    TOpenSsl ossl;

    IECPointPtr Point(const TAffine& a) {
        if (a.inf) return curve->GetInfinity();
        return curve->CreatePoint(Big(a.x), Big(a.y));
    }

    // The affine form of one of our points.
    static TAffine Affine(const IECPointPtr& p) {
        TAffine a;
        if (p->GetIsInfinity()) {
            a.inf = true;
            return a;
        }
        IECPointPtr n = p->Normalize();
        a.x = ZOf(n->GetAffineXCoord()->ToBigInteger());
        a.y = ZOf(n->GetAffineYCoord()->ToBigInteger());
        return a;
    }

    static void ExpectSame(const TAffine& got, const TAffine& want, const char* what) {
        ASSERT_EQ(got.inf, want.inf) << what;
        if (!want.inf) {
            EXPECT_EQ(Hex(got.x), Hex(want.x)) << what;
            EXPECT_EQ(Hex(got.y), Hex(want.y)) << what;
        }
    }

    // A Jacobian representation (Z != 1) of the same affine point, made by scaling.
    IECPointPtr Jacobian(const TAffine& a, const Z& z) {
        Z z2 = ModP(Mul(z, z)), z3 = ModP(Mul(z2, z));
        return curve->CreateRawPoint(curve->FromBigInteger(Big(ModP(Mul(a.x, z2)))),
                                     curve->FromBigInteger(Big(ModP(Mul(a.y, z3)))),
                                     TECFieldElementArray{curve->FromBigInteger(Big(z))}, false);
    }
};

}  // namespace

// Add, Twice, Negate, TwicePlus and ThreeTimes on random points, with affine (Z = 1) and
// Jacobian operands in every combination.
TEST_F(SecP256K1PointTest, GroupOperationsMatchOpenSsl) {
    std::mt19937_64 rng(2024);
    for (int i = 0; i < 12; ++i) {
        TAffine a = ossl.MulG(RandomScalar(rng));
        TAffine b = ossl.MulG(RandomScalar(rng));
        TAffine sum = ossl.AddPoints(a, b);
        TAffine dbl = ossl.Dbl(a);
        Z za = ModP(Random(rng, 256)), zb = ModP(Random(rng, 256));
        for (int form = 0; form < 4; ++form) {
            IECPointPtr pa = (form & 1) ? Jacobian(a, za) : Point(a);
            IECPointPtr pb = (form & 2) ? Jacobian(b, zb) : Point(b);
            ExpectSame(Affine(pa->Add(pb)), sum, "Add");
            ExpectSame(Affine(pb->Add(pa)), sum, "Add reversed");
            ExpectSame(Affine(pa->Twice()), dbl, "Twice");
            ExpectSame(Affine(pa->Negate()), ossl.Neg(a), "Negate");
            ExpectSame(Affine(pa->TwicePlus(pb)), ossl.AddPoints(dbl, b), "TwicePlus");
            ExpectSame(Affine(pa->ThreeTimes()), ossl.AddPoints(dbl, a), "ThreeTimes");
            ExpectSame(Affine(pa->Subtract(pb)), ossl.AddPoints(a, ossl.Neg(b)), "Subtract");
        }
    }
}

TEST_F(SecP256K1PointTest, SpecialCasesOfTheGroupLaw) {
    TAffine g{Gx(), Gy()};
    IECPointPtr G = Point(g);
    IECPointPtr G2 = Point(g);  // another object, same point
    IECPointPtr inf = curve->GetInfinity();
    TAffine twoG = ossl.Dbl(g);

    // P + P through two objects doubles; P + (-P) and P - P are infinity.
    ExpectSame(Affine(G->Add(G2)), twoG, "G + G");
    ExpectSame(Affine(G->Add(G)), twoG, "G + itself");
    EXPECT_TRUE(G->Add(G->Negate())->GetIsInfinity());
    EXPECT_TRUE(G->Subtract(G2)->GetIsInfinity());
    // Jacobian forms of the same point and of its negation.
    Z z("1234567890ABCDEF");
    EXPECT_TRUE(Jacobian(g, z)->Add(G->Negate())->GetIsInfinity());
    ExpectSame(Affine(Jacobian(g, z)->Add(G2)), twoG, "Jacobian G + G");
    // Infinity is neutral.
    EXPECT_EQ(inf->Add(G).get(), G.get());
    EXPECT_EQ(G->Add(inf).get(), G.get());
    EXPECT_EQ(G->Subtract(inf).get(), G.get());
    EXPECT_TRUE(inf->Twice()->GetIsInfinity());
    EXPECT_TRUE(inf->Negate()->GetIsInfinity());
    EXPECT_EQ(G->TwicePlus(inf)->Normalize()->GetEncoded(false), Point(twoG)->GetEncoded(false));
    EXPECT_EQ(inf->TwicePlus(G).get(), G.get());
    // TwicePlus with itself is 3P; TwicePlus(G) on G equals Add(Twice(G), G).
    TAffine threeG = ossl.AddPoints(twoG, g);
    ExpectSame(Affine(G->TwicePlus(G)), threeG, "TwicePlus self");
    ExpectSame(Affine(G->Twice()->Add(G)), threeG, "Twice + G");
    // 2P + b where b = -2P gives infinity; where b = 2P gives 4P.
    IECPointPtr twoGp = Point(twoG);
    EXPECT_TRUE(G->TwicePlus(twoGp->Negate())->GetIsInfinity());
    ExpectSame(Affine(G->TwicePlus(twoGp)), ossl.Dbl(twoG), "TwicePlus doubling case");
    // A raw point with Y = 0 (not on the curve: secp256k1 has no point of order 2) doubles
    // to infinity.
    IECPointPtr y0 = curve->CreateRawPoint(curve->FromBigInteger(TBigInteger::One()),
                                           curve->FromBigInteger(TBigInteger::Zero()), false);
    EXPECT_TRUE(y0->Twice()->GetIsInfinity());
    EXPECT_EQ(y0->ThreeTimes().get(), y0.get());
}

TEST_F(SecP256K1PointTest, AddMayFlipSignsOfYAndZButNotThePoint) {
    IECPointPtr G = Point({Gx(), Gy()});
    IECPointPtr s = G->Twice()->Add(G);  // projective
    ASSERT_FALSE(s->IsNormalized());
    EXPECT_TRUE(s->IsValid());
    // Raw values are whatever the formulas give; only the normal form is compared.
    EXPECT_EQ(s->Normalize()->GetEncoded(true), G->ThreeTimes()->Normalize()->GetEncoded(true));
}

TEST_F(SecP256K1PointTest, CurveProperties) {
    EXPECT_EQ(curve->GetFieldSize(), 256);
    EXPECT_EQ(curve->GetCoordinateSystem(), COORD_JACOBIAN);
    for (int32_t c : {0, 1, 3, 4, 5, 6, 7}) EXPECT_FALSE(curve->SupportsCoordinateSystem(c)) << c;
    EXPECT_TRUE(curve->SupportsCoordinateSystem(2));
    EXPECT_EQ(Hex(ZOf(curve->GetQ())), Hex(P()));
    EXPECT_EQ(Hex(ZOf(curve->GetOrder())), Hex(N()));
    EXPECT_TRUE(curve->GetCofactor().Equals(TBigInteger::One()));
    EXPECT_TRUE(curve->GetA()->GetIsZero());
    EXPECT_EQ(curve->GetB()->ToBigInteger().GetInt32Value(), 7);
    EXPECT_EQ(curve->GetEndomorphism(), nullptr);
    EXPECT_TRUE(curve->GetInfinity()->GetIsInfinity());
    // A configured clone is a new curve object that equals the original.
    IECCurvePtr clone = curve->Configure()->CreateCurve();
    EXPECT_NE(clone.get(), curve.get());
    EXPECT_TRUE(clone->Equals(curve));
    EXPECT_NE(dynamic_cast<TSecP256K1Curve*>(clone.get()), nullptr);
    try {
        curve->Configure()->SetCoordinateSystem(0)->CreateCurve();
        FAIL();
    } catch (const EInvalidOperationCryptoException& e) {
        EXPECT_STREQ(e.what(), "UnSupported Coordinate System");
    }
    // Field values outside [0, p) raise the field element's error.
    EXPECT_THROW(curve->FromBigInteger(Big(P())), EArgumentCryptoException);
    // Exactly one coordinate missing.
    try {
        curve->CreateRawPoint(curve->FromBigInteger(TBigInteger::One()), nullptr, false);
        FAIL();
    } catch (const EArgumentCryptoException& e) {
        EXPECT_STREQ(e.what(), "Exactly One of the Field Elements is Nil");
    }
}

TEST_F(SecP256K1PointTest, GeneratorDecodesValidatesAndEncodes) {
    TBytes enc(65);
    auto gx = ToWords(Gx(), 8), gy = ToWords(Gy(), 8);
    enc[0] = 0x04;
    for (int i = 0; i < 32; ++i) {
        enc[1 + i] = static_cast<uint8_t>(gx[7 - i / 4] >> (24 - 8 * (i % 4)));
        enc[33 + i] = static_cast<uint8_t>(gy[7 - i / 4] >> (24 - 8 * (i % 4)));
    }
    IECPointPtr G = curve->DecodePoint(enc);
    EXPECT_TRUE(G->IsValid());
    EXPECT_EQ(G->GetEncoded(false), enc);
    TBytes comp = G->GetEncoded(true);
    ASSERT_EQ(comp.size(), 33u);
    EXPECT_EQ(comp[0], 0x02);  // Gy is even
    // Compressed decoding takes the square root in the 8-word field.
    EXPECT_TRUE(curve->DecodePoint(comp)->Equals(G));
    TBytes odd = comp;
    odd[0] = 0x03;
    ExpectSame(Affine(curve->DecodePoint(odd)), ossl.Neg({Gx(), Gy()}), "0x03 decoding");
    // Off-curve Y.
    enc[64] ^= 1;
    EXPECT_THROW(curve->DecodePoint(enc), EArgumentCryptoException);
}

TEST_F(SecP256K1PointTest, LookupTableReadsEveryEntryAlike) {
    // Entries (i + 1)*G for i < 64, normalised as the comb passes them.
    TECPointArray pts;
    IECPointPtr G = Point({Gx(), Gy()});
    IECPointPtr acc = G;
    for (int i = 0; i < 64; ++i) {
        pts.push_back(acc);
        acc = acc->Add(G);
    }
    curve->NormalizeAll(pts);
    IECLookupTablePtr table = curve->CreateCacheSafeLookupTable(pts, 0, 64);
    ASSERT_EQ(table->GetSize(), 64);
    for (int i = 0; i < 64; ++i) {
        IECPointPtr a = table->Lookup(i), b = table->LookupVar(i);
        EXPECT_TRUE(a->IsNormalized());
        EXPECT_FALSE(a->GetIsCompressed());
        EXPECT_EQ(a->GetEncoded(false), pts[static_cast<size_t>(i)]->GetEncoded(false)) << i;
        EXPECT_EQ(b->GetEncoded(false), pts[static_cast<size_t>(i)]->GetEncoded(false)) << i;
        EXPECT_EQ(a->GetCurve().get(), curve.get());
    }
    ExpectSame(Affine(table->Lookup(63)), ossl.MulG(Ui(64)), "entry 63");
    // A window of the array.
    IECLookupTablePtr part = curve->CreateCacheSafeLookupTable(pts, 10, 3);
    EXPECT_EQ(part->GetSize(), 3);
    EXPECT_EQ(part->Lookup(2)->GetEncoded(false), pts[12]->GetEncoded(false));
    // Indices outside the table raise instead of reading past it (or giving (0, 0)).
    for (int32_t bad : {-1, 3, 64}) {
        try {
            part->Lookup(bad);
            FAIL() << bad;
        } catch (const EArgumentOutOfRangeCryptoException& e) {
            EXPECT_STREQ(e.what(), "Lookup Index out of Range, \"index\"");
        }
        EXPECT_THROW(part->LookupVar(bad), EArgumentOutOfRangeCryptoException);
    }
}

// Packing checks its range and that every entry is a finite normalised point of this
// curve: a projective entry would otherwise become a wrong affine entry.
TEST_F(SecP256K1PointTest, LookupTablePackingRejectsBadInput) {
    IECPointPtr G = Point({Gx(), Gy()});
    TECPointArray ok = {G, G->Twice()->Normalize()};
    struct Case {
        TECPointArray points;
        int32_t off, len;
        const char* message;
    } cases[] = {
        {ok, 1, 2, "Invalid Range Specified\", \"points\""},
        {ok, -1, 1, "Invalid Range Specified\", \"points\""},
        {{G, nullptr}, 0, 2, "Entries must be finite points, \"points\""},
        {{curve->GetInfinity()}, 0, 1, "Entries must be finite points, \"points\""},
        {{TSecP256K1Curve::Create()->CreatePoint(Big(Gx()), Big(Gy()))},
         0,
         1,
         "Entries must be null or on this curve, \"points\""},
    };
    for (const auto& c : cases) {
        try {
            curve->CreateCacheSafeLookupTable(c.points, c.off, c.len);
            FAIL() << c.message;
        } catch (const EArgumentCryptoException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    TECPointArray projective = {G->Twice()};
    EXPECT_THROW(curve->CreateCacheSafeLookupTable(projective, 0, 1), EInvalidOperationCryptoException);
}

TEST_F(SecP256K1PointTest, DetachKeepsAffineCoordinatesWithoutCurve) {
    IECPointPtr G = Point({Gx(), Gy()});
    IECPointPtr d = G->Twice()->GetDetachedPoint();
    EXPECT_EQ(d->GetCurve(), nullptr);
    ExpectSame(Affine(d), ossl.Dbl({Gx(), Gy()}), "detached");
    EXPECT_THROW(G->Twice()->Detach(), EInvalidOperationCryptoException);
}

TEST_F(SecP256K1PointTest, OperandOfAnotherCurveClassIsRejected) {
    IECPointPtr G = Point({Gx(), Gy()});
    auto fpCurve =
        TFpCurve::Create(Big(P()), TBigInteger::Zero(), TBigInteger::ValueOf(7), Big(N()), TBigInteger::One());
    IECPointPtr fpG = fpCurve->CreatePoint(Big(Gx()), Big(Gy()));
    EXPECT_THROW(G->Add(fpG), EInvalidCastCryptoException);
    EXPECT_THROW(G->TwicePlus(fpG), EInvalidCastCryptoException);
}

TEST_F(SecP256K1PointTest, DetachedPointsRefuseGroupOperations) {
    IECPointPtr d = Point({Gx(), Gy()})->GetDetachedPoint();
    for (auto op : {+[](const IECPointPtr& p) { p->Twice(); }, +[](const IECPointPtr& p) { p->Add(p->Negate()); },
                    +[](const IECPointPtr& p) { p->TwicePlus(p->Negate()); }}) {
        try {
            op(d);
            FAIL();
        } catch (const EInvalidOperationCryptoException& e) {
            EXPECT_STREQ(e.what(), "Detached Point has no Curve");
        }
    }
}

// Both forms of the masked selection (256-bit registers where available, and the
// portable one) pick exactly the requested entry.
TEST(SecP256K1LookupTable, SelectionFormsAgree) {
    std::mt19937_64 rng(77);
    for (int32_t size : {1, 2, 16, 64}) {
        std::vector<uint64_t> table(static_cast<size_t>(size) * 8);
        for (auto& w : table) w = rng();
        for (int32_t index = 0; index < size; ++index) {
            for (bool wide : {false, true}) {
                uint64_t xy[8];
                TSecP256K1Curve::TSecP256K1LookupTable::SelectEntry(table.data(), size, index, xy, wide);
                for (int j = 0; j < 8; ++j)
                    ASSERT_EQ(xy[j], table[static_cast<size_t>(index) * 8 + j]) << size << " " << index;
            }
        }
    }
}

// A table made directly must hold exactly eight limbs per entry (and have its curve), so
// that Lookup never reads past the array.
TEST(SecP256K1LookupTable, ConstructorChecksTheArrayAgainstTheSize) {
    auto curve = TSecP256K1Curve::Create();
    struct Case {
        std::shared_ptr<const TSecP256K1Curve> outer;
        size_t limbs;
        int32_t size;
    } bad[] = {{curve, 8, 2}, {curve, 24, 2}, {curve, 15, 2}, {curve, 0, -1}, {nullptr, 16, 2}};
    for (const auto& c : bad) {
        try {
            TSecP256K1Curve::TSecP256K1LookupTable t(c.outer, std::vector<uint64_t>(c.limbs), c.size);
            FAIL() << c.limbs << " " << c.size;
        } catch (const EArgumentCryptoException& e) {
            EXPECT_STREQ(e.what(), "Table Does Not Match its Size, \"size\"");
        }
    }
    // G as the only entry.
    std::vector<uint64_t> g(8);
    auto gx = ToWords(Gx(), 8), gy = ToWords(Gy(), 8);
    std::memcpy(g.data(), gx.data(), 32);
    std::memcpy(g.data() + 4, gy.data(), 32);
    TSecP256K1Curve::TSecP256K1LookupTable one(curve, g, 1);
    EXPECT_EQ(one.GetSize(), 1);
    EXPECT_TRUE(one.Lookup(0)->Equals(
        curve->CreatePoint(TBigInteger::Create(Hex(Gx()), 16), TBigInteger::Create(Hex(Gy()), 16))));
}
