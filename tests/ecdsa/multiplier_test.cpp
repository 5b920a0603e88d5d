// Point multipliers: comb, window NAF and GLV agree with each other and with
// libsecp256k1; comb table caching; digit forms; batch inversion; two-scalar products.
#include <cstdlib>
#include <thread>

#include "EcdsaTestSupport.h"
#include "crypto/ec/endo/ECEndomorphism.h"
#include "crypto/ec/endo/GlvTypeBEndomorphism.h"
#include "crypto/ec/multiplier/ECAlgorithms.h"
#include "crypto/ec/multiplier/EndoUtilities.h"
#include "crypto/ec/multiplier/FixedPointUtilities.h"
#include "crypto/ec/multiplier/Multipliers.h"
#include "crypto/ec/multiplier/WNafUtilities.h"
#include "crypto/hash/CryptoExceptions.h"

using namespace ecdsa_test;

namespace {

// The six fixed edges come first: 1, 2, n − 1, n − 2, a 64-bit all-ones value and 2^255. The count
// seeded scalars follow, so in the first test indices below 10 cover every edge plus four random
// scalars.
std::vector<TBigInteger> EdgeAndRandomScalars(uint64_t seed, int count) {
    std::vector<TBigInteger> ks{TBigInteger::One(),
                                TBigInteger::Two(),
                                N().Subtract(TBigInteger::One()),
                                N().Subtract(TBigInteger::Two()),
                                BI("FFFFFFFFFFFFFFFF"),
                                TBigInteger::One().ShiftLeft(255)};
    TScalarSource src(seed);
    for (int i = 0; i < count; ++i) ks.push_back(src.Scalar());
    return ks;
}

// Returns null when the curve's endomorphism is not an IGlvEndomorphism.
std::shared_ptr<IGlvEndomorphism> Glv(const IECCurvePtr& c) {
    return std::dynamic_pointer_cast<IGlvEndomorphism>(c->GetEndomorphism());
}

}  // namespace

TEST(Multipliers, BasePointProductsAgreeWithEachOtherAndLibsecp256k1) {
    TFixedPointCombMultiplier comb;
    TWNafL2RMultiplier wnaf;
    for (const auto& x9 : {Custom(), Sec()}) {
        TGlvMultiplier glv(x9->GetCurve(), Glv(x9->GetCurve()));
        // Seed 1 when x9 is the same object Custom() returns, otherwise 2.
        const std::vector<TBigInteger> ks = EdgeAndRandomScalars(x9 == Custom() ? 1 : 2, 20);
        for (size_t i = 0; i < ks.size(); ++i) {
            const TBigInteger& k = ks[i];
            const TBytes expected = LibPublicKey(k);
            // The ASSERT stops this test if libsecp256k1 rejected k and returned an empty vector.
            ASSERT_EQ(expected.size(), 65u);
            SCOPED_TRACE(k.ToString(16));
            EXPECT_EQ(Enc(comb.Multiply(x9->GetG(), k)), expected);
            if (i >= 10) continue;  // the window forms rebuild G's 64-point table each time
            EXPECT_EQ(Enc(glv.Multiply(x9->GetG(), k)), expected);
            EXPECT_EQ(Enc(wnaf.Multiply(x9->GetG(), k)), expected);
            EXPECT_EQ(Enc(x9->GetG()->Multiply(k)), expected);  // the curve's default (GLV) multiplier
        }
        // Zero gives infinity on every multiplier.
        for (IECMultiplier* m : std::initializer_list<IECMultiplier*>{&comb, &glv, &wnaf})
            EXPECT_TRUE(m->Multiply(x9->GetG(), TBigInteger::Zero())->GetIsInfinity());
    }
}

TEST(Multipliers, ArbitraryPointProductsAgreeWithLibsecp256k1) {
    TScalarSource src(3);
    for (const auto& x9 : {Custom(), Sec()}) {
        IECCurvePtr c = x9->GetCurve();
        TGlvMultiplier glv(c, Glv(c));
        TWNafL2RMultiplier wnaf;
        for (int i = 0; i < 4; ++i) {
            // A fresh point object each time: no cached tables.
            IECPointPtr P = c->DecodePoint(LibPublicKey(src.Scalar()));
            TBigInteger k = src.Scalar();
            // The reference is libsecp256k1's product with P's uncompressed encoding.
            const TBytes expected = LibMultiply(P->GetEncoded(false), k);
            EXPECT_EQ(Enc(glv.Multiply(P, k)), expected);
            EXPECT_EQ(Enc(wnaf.Multiply(P, k)), expected);
            if (i == 0) {
                // The reference multiply runs only for the first point of each registry.
                EXPECT_EQ(Enc(TECAlgorithms::ReferenceMultiply(P, k)), expected);
            }
            // Negative scalars negate the product.
            EXPECT_TRUE(glv.Multiply(P, k.Negate())->Equals(glv.Multiply(P, k)->Negate()));
            EXPECT_TRUE(wnaf.Multiply(P, k.Negate())->Equals(wnaf.Multiply(P, k)->Negate()));
        }
    }
}

TEST(CombMultiplier, EdgeScalars) {
    TFixedPointCombMultiplier comb;
    const TBigInteger one = TBigInteger::One();
    for (const auto& x9 : {Custom(), Sec()}) {
        IECPointPtr G = x9->GetG();
        IECCurvePtr c = x9->GetCurve();
        // In order: 0 → ∞, ∞·k → ∞, n·G → ∞, (n + 1)·G → G, then 1, −1 and n − 1, with the last
        // two both giving −G.
        EXPECT_TRUE(comb.Multiply(G, TBigInteger::Zero())->GetIsInfinity());
        EXPECT_TRUE(comb.Multiply(c->GetInfinity(), BI("1234"))->GetIsInfinity());
        EXPECT_TRUE(comb.Multiply(G, N())->GetIsInfinity());
        EXPECT_TRUE(comb.Multiply(G, N().Add(one))->Equals(G));
        EXPECT_EQ(Enc(comb.Multiply(G, one)), G->GetEncoded(false));
        EXPECT_TRUE(comb.Multiply(G, one.Negate())->Equals(G->Negate()));
        EXPECT_TRUE(comb.Multiply(G, N().Subtract(one))->Equals(G->Negate()));
        // The result comes from the curve's infinity: uncompressed by default.
        EXPECT_EQ(comb.Multiply(G, BI("77"))->Normalize()->GetEncoded().size(), 65u);
        // n + 1 is accepted above, while 2^256, one bit longer than the 256-bit comb, raises this
        // message.
        ExpectThrowMessage<EInvalidOperationCryptoException>(
            [&] { comb.Multiply(G, one.ShiftLeft(256)); },
            "Fixed-Point Comb Doesn't Support Scalars Larger Than The Curve Order");
    }
}

TEST(CombMultiplier, TableOfGIsBuiltOnceAndReused) {
    for (const auto& x9 : {Custom(), Sec()}) {
        IECPointPtr G = x9->GetG();
        // Returns the point's cached record, building it on the first call.
        auto first = TFixedPointUtilities::Precompute(G);
        TFixedPointCombMultiplier().Multiply(G, BI("123456789"));
        TECKeyPairGenerator::GetCorrespondingPublicKey(
            std::make_shared<TECPrivateKeyParameters>("ECDSA", BI("42"), Domain(x9)));
        auto second = TFixedPointUtilities::Precompute(G);
        // Neither the comb product nor key generation replaced the record, so both read the table
        // stored on the curve under the "ec_fixed_point" key.
        EXPECT_EQ(first.get(), second.get());
        EXPECT_EQ(first.get(), x9->GetCurve()->GetPreCompInfo(G, "ec_fixed_point").get());
        // The registry hands out the same G object, so a new domain shares the table.
        EXPECT_EQ(TFixedPointUtilities::Precompute(x9 == Custom() ? Custom()->GetG() : Sec()->GetG()).get(),
                  first.get());
        // Width 6 gives 2^6 = 64 entries, with the 256-bit comb split into 6 teeth spaced
        // ceil(256/6) = 43 bits apart.
        EXPECT_EQ(first->GetWidth(), 6);
        ASSERT_EQ(first->GetLookupTable()->GetSize(), 64);
        EXPECT_EQ(TFixedPointUtilities::GetCombSize(x9->GetCurve()), 256);

        // Entry j = P + sum of 2^(43q)·P over the set bits q of j; the offset is (1 - 2^43)·P.
        TFixedPointCombMultiplier comb;
        // For example, j = 5 has bits 0 and 2 set, so coeff = 1 + 1 + 2^86. j = 0 gives P itself.
        for (int j : {0, 1, 5, 32, 63}) {
            TBigInteger coeff = TBigInteger::One();
            for (int q = 0; q < 6; ++q)
                if (j & (1 << q)) coeff = coeff.Add(TBigInteger::One().ShiftLeft(43 * q));
            IECPointPtr entry = first->GetLookupTable()->Lookup(j);
            // Both lookup calls must return the same point for each index.
            EXPECT_TRUE(entry->Equals(first->GetLookupTable()->LookupVar(j)));
            EXPECT_EQ(Enc(entry), LibPublicKey(coeff)) << j;
        }
        // 1 − 2^43 is negative, so Mod(N()) brings it into [0, n − 1] before it is passed to
        // LibPublicKey.
        TBigInteger offset = TBigInteger::One().Subtract(TBigInteger::One().ShiftLeft(43)).Mod(N());
        EXPECT_EQ(Enc(first->GetOffset()), LibPublicKey(offset));
    }
}

// Four threads race to precompute the same new point. Every thread must receive the one record
// that gets stored.
TEST(CombMultiplier, ConcurrentFirstUseBuildsOneTable) {
    IECCurvePtr c = Custom()->GetCurve();
    IECPointPtr P = c->DecodePoint(LibPublicKey(BI("1001")));
    std::shared_ptr<IFixedPointPreCompInfo> seen[4];
    std::vector<std::thread> threads;
    // Each thread writes only its own slot. P is shared and only read.
    for (auto& slot : seen) threads.emplace_back([&P, &slot] { slot = TFixedPointUtilities::Precompute(P); });
    for (auto& t : threads) t.join();
    for (const auto& info : seen) EXPECT_EQ(info.get(), seen[0].get());
    // The shared table must still give correct products: 3·(0x1001·G) = 0x3003·G.
    EXPECT_EQ(Enc(TFixedPointCombMultiplier().Multiply(P, BI("3"))), LibPublicKey(BI("3003")));
}

TEST(WNafUtilities, WindowSizes) {
    // Pairs of (bit length, width): the width steps up at 13, 41, 121, 337, 897 and 2305 bits, and
    // stays at 8 beyond that.
    const std::pair<int, int> cases[] = {{0, 2},   {12, 2},  {13, 3},  {40, 3},   {41, 4},   {120, 4},   {121, 5},
                                         {256, 5}, {337, 6}, {897, 7}, {2304, 7}, {2305, 8}, {100000, 8}};
    for (auto [bits, width] : cases) EXPECT_EQ(TWNafUtilities::GetWindowSize(bits), width) << bits;
    // The second argument caps the width, here at 6.
    EXPECT_EQ(TWNafUtilities::GetWindowSize(100000, 6), 6);
    EXPECT_EQ(TWNafUtilities::GetWindowSize(256, std::vector<int32_t>{10, 20}, 16), 4);
}

namespace {

// Sum of digit_i · 2^i.
TBigInteger FromDigits(const std::vector<int>& digits) {
    // Horner's rule from the top digit. For example, digits {1, 0, −1} give ((−1)·2 + 0)·2 + 1 =
    // −3 = 1 − 4.
    TBigInteger sum = TBigInteger::Zero();
    for (size_t i = digits.size(); i-- > 0;) sum = sum.ShiftLeft(1).Add(TBigInteger::ValueOf(digits[i]));
    return sum;
}

// Checks the window-NAF shape: odd digits below 2^(w-1), at least w - 1 zeros after each.
void ExpectWindowNafShape(const std::vector<int>& digits, int width) {
    // Starting far below zero lets the first nonzero digit pass the gap check.
    int lastNonZero = -1000;
    for (int i = 0; i < static_cast<int>(digits.size()); ++i) {
        if (digits[static_cast<size_t>(i)] == 0) continue;
        EXPECT_EQ(std::abs(digits[static_cast<size_t>(i)]) % 2, 1);
        EXPECT_LT(std::abs(digits[static_cast<size_t>(i)]), 1 << (width - 1));
        // A gap of at least width positions leaves at least width − 1 zeros between nonzero
        // digits.
        EXPECT_GE(i - lastNonZero, width);
        lastNonZero = i;
    }
    if (!digits.empty()) {
        // No zero padding at the most significant end.
        EXPECT_NE(digits.back(), 0);
    }
}

std::vector<int> ExpandCompact(const std::vector<int32_t>& compact) {
    std::vector<int> digits;
    for (int32_t word : compact) {
        // Each word holds a run of zeros in its low 16 bits and a signed digit in its high 16
        // bits. A word with −3 high and 2 low expands to 0, 0, −3, from least significant upward.
        digits.insert(digits.end(), static_cast<size_t>(word & 0xFFFF), 0);
        digits.push_back(word >> 16);
    }
    return digits;
}

}  // namespace

TEST(WNafUtilities, DigitFormsReconstructTheScalar) {
    std::vector<TBigInteger> ks = EdgeAndRandomScalars(4, 12);
    ks.push_back(BI("3"));
    ks.push_back(BI("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    for (const TBigInteger& k : ks) {
        SCOPED_TRACE(k.ToString(16));
        // Window-NAF widths go up to 8 and compact widths up to 16, matching the ranges checked in
        // DigitFormErrorsAndZero.
        for (int w = 2; w <= 8; ++w) {
            auto naf = TWNafUtilities::GenerateWindowNaf(w, k);
            std::vector<int> digits(naf.begin(), naf.end());
            EXPECT_TRUE(FromDigits(digits).Equals(k)) << w;
            ExpectWindowNafShape(digits, w);
        }
        for (int w = 2; w <= 16; ++w) {
            std::vector<int> digits = ExpandCompact(TWNafUtilities::GenerateCompactWindowNaf(w, k));
            EXPECT_TRUE(FromDigits(digits).Equals(k)) << w;
            ExpectWindowNafShape(digits, w);
        }
        auto naf = TWNafUtilities::GenerateNaf(k);
        std::vector<int> nafDigits(naf.begin(), naf.end());
        EXPECT_TRUE(FromDigits(nafDigits).Equals(k));
        // The compact NAF must expand to exactly the plain NAF's digits.
        EXPECT_EQ(ExpandCompact(TWNafUtilities::GenerateCompactNaf(k)), nafDigits);
        int weight = 0;
        for (int d : nafDigits) weight += d != 0;
        EXPECT_EQ(TWNafUtilities::GetNafWeight(k), weight);

        // Joint sparse form of k and a second scalar: both rows recovered.
        TBigInteger h = k.ShiftRight(7).Add(BI("12345"));
        auto jsf = TWNafUtilities::GenerateJsf(k, h);
        std::vector<int> d0, d1;
        for (int8_t b : jsf) {
            // Each byte holds k's digit in its high nibble and h's in its low nibble. Casting to
            // int8_t before shifting sign-extends both, so byte 0xF1 yields −1 and 1.
            d0.push_back(static_cast<int8_t>(b) >> 4);
            d1.push_back(static_cast<int8_t>(static_cast<uint8_t>(b) << 4) >> 4);
        }
        EXPECT_TRUE(FromDigits(d0).Equals(k));
        EXPECT_TRUE(FromDigits(d1).Equals(h));
        // The form is at most one digit longer than the longer scalar.
        EXPECT_LE(static_cast<int>(jsf.size()), std::max(k.GetBitLength(), h.GetBitLength()) + 1);
    }
}

TEST(WNafUtilities, DigitFormErrorsAndZero) {
    const TBigInteger k = BI("123456789ABCDEF");
    for (int w : {1, 9}) {
        ExpectThrowMessage<EArgumentCryptoException>([&] { TWNafUtilities::GenerateWindowNaf(w, k); },
                                                     "Must be in the Range [2, 8], \"width\"");
    }
    for (int w : {1, 17}) {
        ExpectThrowMessage<EArgumentCryptoException>([&] { TWNafUtilities::GenerateCompactWindowNaf(w, k); },
                                                     "Must be in the Range [2, 16], \"width\"");
    }
    const TBigInteger huge = TBigInteger::One().ShiftLeft(65535);  // 65536 bits
    // A 65536-bit scalar is rejected by both compact forms with this message.
    ExpectThrowMessage<EArgumentCryptoException>([&] { TWNafUtilities::GenerateCompactWindowNaf(5, huge); },
                                                 "bitLength < 2");
    ExpectThrowMessage<EArgumentCryptoException>([&] { TWNafUtilities::GenerateCompactNaf(huge); }, "bitLength < 2");
    // Zero gives empty digit vectors, not a single zero digit.
    EXPECT_TRUE(TWNafUtilities::GenerateWindowNaf(4, TBigInteger::Zero()).empty());
    EXPECT_TRUE(TWNafUtilities::GenerateCompactWindowNaf(4, TBigInteger::Zero()).empty());
    EXPECT_TRUE(TWNafUtilities::GenerateNaf(TBigInteger::Zero()).empty());
    EXPECT_EQ(TWNafUtilities::GetNafWeight(TBigInteger::Zero()), 0);
}

TEST(WNafUtilities, ConfigureBasepointLeavesAnEmptyConfiguredRecord) {
    for (const auto& x9 : {Custom(), Sec()}) {
        // A fresh copy of G, so earlier products on the registry's G do not interfere.
        IECPointPtr G = x9->GetCurve()->DecodePoint(x9->GetG()->GetEncoded(false));
        EXPECT_EQ(TWNafUtilities::GetWNafPreCompInfo(G), nullptr);
        TWNafUtilities::ConfigureBasepoint(G);
        auto info = TWNafUtilities::GetWNafPreCompInfo(G);
        ASSERT_NE(info, nullptr);
        // The configured width is 8, but the width stays −1 until a product builds the table. A
        // countdown of 0 means the record is already promoted.
        EXPECT_EQ(info->GetConfWidth(), 8);
        EXPECT_EQ(info->GetWidth(), -1);
        EXPECT_EQ(info->GetPromotionCountdown(), 0);
        EXPECT_TRUE(info->IsPromoted());
        EXPECT_TRUE(info->GetPreComp().empty());
        EXPECT_EQ(info->GetTwice(), nullptr);
        // Configuring again keeps the record.
        TWNafUtilities::ConfigureBasepoint(G);
        // A second configuration keeps the same record object.
        EXPECT_EQ(TWNafUtilities::GetWNafPreCompInfo(G).get(), info.get());

        // The registry's G carries the same configuration.
        auto registryInfo = TWNafUtilities::GetWNafPreCompInfo(x9->GetG());
        ASSERT_NE(registryInfo, nullptr);
        EXPECT_EQ(registryInfo->GetConfWidth(), 8);
        EXPECT_TRUE(registryInfo->IsPromoted());

        // A product widens the record to the configured width; a configured (promoted) base
        // point keeps its 64 odd multiples for the next product, the same objects.
        TWNafL2RMultiplier().Multiply(G, BI("1234567"));
        info = TWNafUtilities::GetWNafPreCompInfo(G);
        // Width 8 keeps 2^6 = 64 odd multiples, with index i holding (2i + 1)·G, so index 3 is
        // 7·G.
        EXPECT_EQ(info->GetWidth(), 8);
        ASSERT_EQ(info->GetPreComp().size(), 64u);
        EXPECT_EQ(info->GetPreCompNeg().size(), 64u);
        IECPointPtr seven = info->GetPreComp()[3];
        EXPECT_EQ(Enc(seven), LibPublicKey(BI("7")));
        TWNafL2RMultiplier().Multiply(G, BI("7654321"));
        // The same object after another product shows the table was reused rather than rebuilt.
        EXPECT_EQ(TWNafUtilities::GetWNafPreCompInfo(G)->GetPreComp()[3].get(), seven.get());

        // An ordinary point's record gives its points up after the product.
        IECPointPtr P = x9->GetCurve()->DecodePoint(LibPublicKey(BI("5")));
        TWNafL2RMultiplier().Multiply(P, BI("1234567"));
        auto pInfo = TWNafUtilities::GetWNafPreCompInfo(P);
        EXPECT_FALSE(pInfo->IsPromoted());
        // 1234567 = 0x12D687 has 21 bits, which falls in the 13–40 bracket of width 3.
        EXPECT_EQ(pInfo->GetWidth(), 3);  // window size for a 21-bit scalar
        EXPECT_TRUE(pInfo->GetPreComp().empty());
        EXPECT_TRUE(pInfo->GetPreCompNeg().empty());
    }
}

TEST(WNafUtilities, PromotionCountdown) {
    TWNafPreCompInfo info;
    // A new record starts at 4. Each decrement returns the new value and stops at 0.
    EXPECT_EQ(info.GetPromotionCountdown(), 4);
    EXPECT_FALSE(info.IsPromoted());
    for (int expected : {3, 2, 1, 0, 0}) EXPECT_EQ(info.DecrementPromotionCountdown(), expected);
    EXPECT_TRUE(info.IsPromoted());
}

TEST(ECAlgorithms, MontgomeryTrick) {
    IECCurvePtr c = Custom()->GetCurve();
    auto a = c->FromBigInteger(BI("1234567"));
    auto b = c->FromBigInteger(BI("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2E"));
    auto e = c->FromBigInteger(BI("89ABCDEF0123456789"));
    auto s = c->FromBigInteger(BI("5"));

    std::vector<IECFieldElementPtr> one{a};
    // The range [0, 1) replaces the single element with its inverse.
    TECAlgorithms::MontgomeryTrick(one, 0, 1);
    EXPECT_TRUE(one[0]->Equals(a->Invert()));

    std::vector<IECFieldElementPtr> zs{e, a, b, e};
    // Offset 1, length 2 and scale s: zs[1] and zs[2] become 1/(a·s) and 1/(b·s), while the
    // entries outside the range stay untouched.
    TECAlgorithms::MontgomeryTrick(zs, 1, 2, s);
    EXPECT_TRUE(zs[0]->Equals(e));
    EXPECT_TRUE(zs[1]->Equals(a->Multiply(s)->Invert()));
    EXPECT_TRUE(zs[2]->Equals(b->Multiply(s)->Invert()));
    EXPECT_TRUE(zs[3]->Equals(e));

    std::vector<IECFieldElementPtr> three{a, b, e};
    TECAlgorithms::MontgomeryTrick(three, 0, 3, s);
    // Each result times its original times s must be one.
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(three[i]->Multiply(std::vector{a, b, e}[i])->Multiply(s)->GetIsOne());
}

TEST(ECAlgorithms, ImportPointBetweenCurveObjects) {
    IECPointPtr onCustom = TFixedPointCombMultiplier().Multiply(Custom()->GetG(), BI("ABCDEF"));
    // Imports onto an equal but distinct curve object, keeping the encoding.
    IECPointPtr imported = TECAlgorithms::ImportPoint(Sec()->GetCurve(), onCustom);
    EXPECT_EQ(imported->GetCurve().get(), Sec()->GetCurve().get());
    EXPECT_EQ(Enc(imported), Enc(onCustom));
    // The same curve object: the point itself.
    EXPECT_EQ(TECAlgorithms::ImportPoint(Custom()->GetCurve(), onCustom).get(), onCustom.get());
    // Importing onto P-256 is refused.
    ExpectThrowMessage<EArgumentCryptoException>([&] { TECAlgorithms::ImportPoint(P256().curve, onCustom); },
                                                 "Point Must be on the Same Curve");
}

TEST(ECAlgorithms, SumOfTwoMultipliesOnEveryPath) {
    TScalarSource src(5);
    TFixedPointCombMultiplier comb;
    // secp256k1 (GLV path) on both curves, with Q given on the other curve object.
    for (const auto& x9 : {Custom(), Sec()}) {
        for (int i = 0; i < 4; ++i) {
            TBigInteger d = src.Scalar(), a = src.Scalar(), b = src.Scalar();
            // Q is decoded on the other registry's curve, so SumOfTwoMultiplies has to move it
            // onto G's curve.
            IECPointPtr Q = (x9 == Custom() ? Sec() : Custom())->GetCurve()->DecodePoint(LibPublicKey(d));
            // a·G + b·(d·G) = (a + b·d)·G mod n.
            TBigInteger expected = a.Add(b.Multiply(d)).Mod(N());
            EXPECT_EQ(Enc(TECAlgorithms::SumOfTwoMultiplies(x9->GetG(), a, Q, b)), LibPublicKey(expected));
            // Negative scalars.
            TBigInteger neg = a.Negate().Add(b.Multiply(d)).Mod(N());
            EXPECT_EQ(Enc(TECAlgorithms::SumOfTwoMultiplies(x9->GetG(), a.Negate(), Q, b)), LibPublicKey(neg));
        }
    }
    // P-256 has no endomorphism: window-NAF interleaving, and once both points' records are
    // promoted, the two-comb form.
    const TP256& p = P256();
    // Configuring G first makes its record promoted from the start. Q's record reaches promotion
    // through repeated use across the six products.
    TWNafUtilities::ConfigureBasepoint(p.G);
    // Normalizing makes Q affine.
    IECPointPtr Q = comb.Multiply(p.G, BI("C0FFEE1234"))->Normalize();
    for (int i = 0; i < 6; ++i) {
        TBigInteger a = src.Scalar().Mod(p.n), b = src.Scalar().Mod(p.n);
        // The expected value is the comb product of the combined scalar on G.
        IECPointPtr expected = comb.Multiply(p.G, a.Add(b.Multiply(BI("C0FFEE1234"))).Mod(p.n));
        EXPECT_TRUE(TECAlgorithms::SumOfTwoMultiplies(p.G, a, Q, b)->Equals(expected)) << i;
    }
    EXPECT_TRUE(TWNafUtilities::GetWNafPreCompInfo(Q)->IsPromoted());
    EXPECT_NE(p.curve->GetPreCompInfo(Q, "ec_fixed_point"), nullptr);  // the comb form ran
    IECPointPtr negExpected = comb.Multiply(p.G, BI("5").Negate().Add(BI("7").Multiply(BI("C0FFEE1234"))).Mod(p.n));
    EXPECT_TRUE(TECAlgorithms::SumOfTwoMultiplies(p.G, BI("5").Negate(), Q, BI("7"))->Equals(negExpected));
}

TEST(ECAlgorithms, ResultCheckAndReferenceMultiply) {
    IECCurvePtr c = Custom()->GetCurve();
    // The raw point (1, 2) is off the curve, so the result check rejects it.
    IECPointPtr off = c->CreateRawPoint(c->FromBigInteger(BI("1")), c->FromBigInteger(BI("2")), false);
    ExpectThrowMessage<EArgumentCryptoException>([&] { TECAlgorithms::ImplCheckResult(off); }, "Invalid Result");
    // A valid point passes through as the same object.
    EXPECT_EQ(TECAlgorithms::ImplCheckResult(Custom()->GetG()).get(), Custom()->GetG().get());
    EXPECT_TRUE(TECAlgorithms::ImplCheckResult(c->GetInfinity())->GetIsInfinity());

    EXPECT_TRUE(TECAlgorithms::ReferenceMultiply(Custom()->GetG(), TBigInteger::Zero())->GetIsInfinity());
    // n·G is infinity, and −3 gives −(3G).
    EXPECT_TRUE(TECAlgorithms::ReferenceMultiply(Custom()->GetG(), N())->GetIsInfinity());
    EXPECT_TRUE(
        TECAlgorithms::ReferenceMultiply(Custom()->GetG(), BI("-3"))->Equals(Custom()->GetG()->ThreeTimes()->Negate()));
    // Custom's curve is a prime-field curve.
    EXPECT_TRUE(TECAlgorithms::IsFpCurve(c));
    EXPECT_FALSE(TECAlgorithms::IsF2mCurve(c));
}

TEST(GlvMultiplier, Errors) {
    // Created without an order, which the GLV multiplier refuses with the same message as a null
    // curve.
    auto noOrder = TFpCurve::Create(BI("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F"),
                                    TBigInteger::Zero(), TBigInteger::ValueOf(7));
    auto glv = Glv(Custom()->GetCurve());
    ExpectThrowMessage<EArgumentCryptoException>([&] { TGlvMultiplier(noOrder, glv); },
                                                 "Need Curve With Known Group Order, \"curve\"");
    ExpectThrowMessage<EArgumentCryptoException>([&] { TGlvMultiplier(nullptr, glv); },
                                                 "Need Curve With Known Group Order, \"curve\"");
    TGlvMultiplier m(Custom()->GetCurve(), glv);
    ExpectThrowMessage<EInvalidOperationCryptoException>([&] { m.Multiply(P256().G, BI("5")); }, "");
    // An equal curve object is accepted (the SEC registry's curve equals the custom one).
    EXPECT_EQ(Enc(m.Multiply(Sec()->GetG(), BI("5"))), LibPublicKey(BI("5")));
}

TEST(EndoUtilities, DecomposeScalarAndMapPoint) {
    auto glv = std::dynamic_pointer_cast<TGlvTypeBEndomorphism>(Custom()->GetCurve()->GetEndomorphism());
    ASSERT_NE(glv, nullptr);
    auto params = glv->GetParameters();
    // lambda is the scalar whose product MapPoint reproduces below.
    const TBigInteger lambda = params->GetLambda();
    // Both halves of the split must stay below 2^129 in absolute value.
    const TBigInteger bound = TBigInteger::One().ShiftLeft(129);

    std::vector<TBigInteger> ks = EdgeAndRandomScalars(6, 16);
    ks.push_back(TBigInteger::Zero());
    for (const TBigInteger& k : ks) {
        auto ab = TEndoUtilities::DecomposeScalar(params->GetSplitParams(), k);
        // The halves recombine: a + b·lambda ≡ k (mod n).
        EXPECT_TRUE(ab[0].Add(ab[1].Multiply(lambda)).Mod(N()).Equals(k.Mod(N()))) << k.ToString(16);
        EXPECT_LT(ab[0].Abs().CompareTo(bound), 0);
        EXPECT_LT(ab[1].Abs().CompareTo(bound), 0);
    }
    auto zero = TEndoUtilities::DecomposeScalar(params->GetSplitParams(), TBigInteger::Zero());
    EXPECT_EQ(zero[0].GetSignValue(), 0);
    EXPECT_EQ(zero[1].GetSignValue(), 0);

    // CalculateB rounds to nearest: 7·3 / 2^3 = 2.625 -> 3; 5·3 / 2^3 = 1.875 -> 2; 4·3/8 = 1.5 -> 2.
    EXPECT_TRUE(TEndoUtilities::CalculateB(BI("7"), BI("3"), 3).Equals(BI("3")));
    EXPECT_TRUE(TEndoUtilities::CalculateB(BI("5"), BI("3"), 3).Equals(BI("2")));
    EXPECT_TRUE(TEndoUtilities::CalculateB(BI("4"), BI("3"), 3).Equals(BI("2")));
    // 3/8 = 0.375 rounds to 0. With a negative factor, 7·(−3)/8 = −2.625 rounds to −3.
    EXPECT_TRUE(TEndoUtilities::CalculateB(BI("1"), BI("3"), 3).Equals(BI("0")));
    EXPECT_TRUE(TEndoUtilities::CalculateB(BI("7"), BI("-3"), 3).Equals(BI("-3")));

    // The mapped point is lambda·P and is cached on P.
    IECPointPtr P = Custom()->GetCurve()->DecodePoint(LibPublicKey(BI("99")));
    IECPointPtr mapped = TEndoUtilities::MapPoint(glv, P);
    EXPECT_EQ(Enc(mapped), LibPublicKey(lambda.Multiply(BI("99")).Mod(N())));
    // The second call returns the cached object.
    EXPECT_EQ(TEndoUtilities::MapPoint(glv, P).get(), mapped.get());
}

// A detached point (no curve) raises on every entry that takes a point's curve, instead
// of dereferencing nothing; zero scalars included.
TEST(Multipliers, DetachedPointIsRefusedEverywhere) {
    // A detached copy has no curve, which the ASSERT confirms.
    IECPointPtr d = Custom()->GetG()->GetDetachedPoint();
    ASSERT_EQ(d->GetCurve(), nullptr);
    IECPointPtr G = Custom()->GetG();
    auto glv = Glv(Custom()->GetCurve());
    const TBigInteger k = BI("1234567");
    const std::function<void()> ops[] = {
        [&] { TFixedPointCombMultiplier().Multiply(d, k); },
        [&] { TFixedPointCombMultiplier().Multiply(d, TBigInteger::Zero()); },
        [&] { TFixedPointCombMultiplier().MultiplyPositive(d, k); },
        [&] { TWNafL2RMultiplier().Multiply(d, k); },
        [&] { TWNafL2RMultiplier().MultiplyPositive(d, k); },
        [&] { TFixedPointUtilities::Precompute(d); },
        [&] { TWNafUtilities::Precompute(d, 4, true); },
        [&] { TWNafUtilities::GetWNafPreCompInfo(d); },
        [&] { TEndoUtilities::MapPoint(glv, d); },
        [&] { TECAlgorithms::ReferenceMultiply(d, k); },
        [&] { TECAlgorithms::SumOfTwoMultiplies(d, k, G, k); },
        [&] { TECAlgorithms::ImplShamirsTrickFixedPoint(d, k, G, k); },
        [&] { TECAlgorithms::ImplSumOfMultipliesGlv({d}, {k}, glv); },
    };
    // Each entry must raise an invalid-operation exception with this exact message.
    for (size_t i = 0; i < std::size(ops); ++i) {
        SCOPED_TRACE(i);
        ExpectThrowMessage<EInvalidOperationCryptoException>(ops[i], "Detached Point has no Curve");
    }
    // The GLV multiplier sees a point of no curve as one of another curve.
    ExpectThrowMessage<EInvalidOperationCryptoException>(
        [&] { TGlvMultiplier(Custom()->GetCurve(), glv).Multiply(d, k); }, "");
    // Base-point configuration leaves a curve-less point alone.
    EXPECT_NO_THROW(TWNafUtilities::ConfigureBasepoint(d));
}

// Two-scalar sums at the edges: zero scalars, the point at infinity as either operand,
// opposite points and scalars of n and above, on both secp256k1 curves (GLV path) and on
// P-256 (window-NAF path). Each result equals the comb product of the combined scalar.
TEST(ECAlgorithms, SumOfTwoMultipliesAtTheEdges) {
    TFixedPointCombMultiplier comb;
    struct TCurveCase {
        IECPointPtr G;
        TBigInteger n;
    };
    // Each curve is paired with its own order. P-256 uses its constant.
    const TCurveCase curves[] = {{Custom()->GetG(), N()}, {Sec()->GetG(), N()}, {P256().G, P256().n}};
    for (const auto& cc : curves) {
        IECCurvePtr c = cc.G->GetCurve();
        const TBigInteger d = BI("5EED");
        // Q = d·G, normalized so it is affine.
        IECPointPtr Q = comb.Multiply(cc.G, d)->Normalize();
        struct TCase {
            IECPointPtr p;
            TBigInteger pk;  // scalar of p as a multiple of G
            TBigInteger a;
            IECPointPtr q;
            // The scalar of q as a multiple of G.
            TBigInteger qk;
            TBigInteger b;
        } cases[] = {
            {cc.G, BI("1"), TBigInteger::Zero(), Q, d, TBigInteger::Zero()},
            {cc.G, BI("1"), TBigInteger::Zero(), Q, d, BI("77")},
            {cc.G, BI("1"), BI("77"), Q, d, TBigInteger::Zero()},
            {c->GetInfinity(), TBigInteger::Zero(), BI("1234"), Q, d, BI("99")},
            {cc.G, BI("1"), BI("1234"), c->GetInfinity(), TBigInteger::Zero(), BI("99")},
            {cc.G, BI("1"), BI("42"), cc.G->Negate()->Normalize(), BI("-1"), BI("42")},
            {cc.G, BI("1"), cc.n, Q, d, cc.n.Add(BI("3"))},
            {cc.G, BI("1"), cc.n.Subtract(BI("1")), Q, d, BI("-5")},
        };
        // The cases with infinity run a few more times: repeated use promotes the records
        // of both points (the curve's infinity included), which on P-256 selects the
        // two-comb form, where infinity has no table.
        std::vector<size_t> order;
        for (size_t i = 0; i < std::size(cases); ++i) order.push_back(i);
        // Cases 3 and 4 are the infinity cases. Each runs six times in all.
        for (int r = 0; r < 5; ++r) order.insert(order.end(), {3, 4});
        for (size_t i : order) {
            const TCase& t = cases[i];
            SCOPED_TRACE(i);
            // The combined scalar a·pk + b·qk mod n. For example, in case 5, 42·1 + 42·(−1) = 0,
            // so the result must be infinity. In case 6, n·1 + (n + 3)·d ≡ 3d.
            TBigInteger total = t.a.Multiply(t.pk).Add(t.b.Multiply(t.qk)).Mod(cc.n);
            IECPointPtr want = comb.Multiply(cc.G, total);
            IECPointPtr got = TECAlgorithms::SumOfTwoMultiplies(t.p, t.a, t.q, t.b);
            EXPECT_EQ(got->GetIsInfinity(), want->GetIsInfinity());
            // Equals runs only when the expected point is finite. For infinity, matching flags
            // suffice.
            if (!want->GetIsInfinity()) {
                EXPECT_TRUE(got->Equals(want));
            }
        }
    }
}

// A point used repeatedly is promoted and keeps its odd multiples; a later, longer scalar
// widens the table from the kept entries. Every product stays right along the way, for
// the window-NAF and GLV multipliers and on both secp256k1 curves.
TEST(Multipliers, KeptTablesGrowCorrectly) {
    TFixedPointCombMultiplier comb;
    const TBigInteger d = BI("C0DE");  // P = d·G
    // The small scalars repeat uses of P until its record is promoted. The 48-bit scalar and the
    // one near n then need wider windows than those first products built.
    const TBigInteger ks[] = {BI("5"),   BI("3"), BI("7"), BI("B"), BI("D"), BI("1F2E3D4C5B6A"), N().Subtract(BI("3")),
                              BI("F00D")};
    for (const auto& x9 : {Custom(), Sec()}) {
        IECCurvePtr c = x9->GetCurve();
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(which);
            IECPointPtr P = c->DecodePoint(LibPublicKey(d));  // a fresh object: no records yet
            std::unique_ptr<IECMultiplier> m;
            // which = 0 selects window NAF and which = 1 selects GLV, each on a new P.
            if (which == 0) m = std::make_unique<TWNafL2RMultiplier>();
            else m = std::make_unique<TGlvMultiplier>(c, Glv(c));
            for (const TBigInteger& k : ks) {
                SCOPED_TRACE(k.ToString(16));
                // The expected value is libsecp256k1's (k·d mod n)·G.
                EXPECT_EQ(Enc(m->Multiply(P, k)), LibPublicKey(k.Multiply(d).Mod(N())));
            }
            auto info = TWNafUtilities::GetWNafPreCompInfo(P);
            ASSERT_NE(info, nullptr);
            // After eight products P's record is promoted and still holds points.
            EXPECT_TRUE(info->IsPromoted());
            EXPECT_FALSE(info->GetPreComp().empty());
        }
    }
}
