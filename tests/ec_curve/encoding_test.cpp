// SEC 1 encodings and decoding: every form against OpenSSL, round trips, and every
// decoding error.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EcTestUtil.h"
#include "crypto/hash/CryptoExceptions.h"

using namespace ectest;

namespace {

// Joins byte strings in order, used to build SEC 1 encodings as a prefix byte followed by
// coordinate bytes.
TBytes Concat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Fixed 32-byte big-endian form, left-padded with zeros, the coordinate width of both 256-bit
// curves.
TBytes Be32(const TBigInteger& v) { return TBigIntegers::AsUnsignedByteArray(32, v); }

class Encoding : public testing::TestWithParam<const CurveConsts*> {
protected:
    // Each parameterised test gets a fresh curve from MakeCurve with cofactor one, the OpenSSL
    // group of the same nid, and the order n.
    void SetUp() override {
        consts = GetParam();
        curve = MakeCurve(*consts);
        ossl = std::make_unique<Ossl>(consts->nid);
        n = Hex(consts->n);
    }
    const CurveConsts* consts = nullptr;
    IECCurvePtr curve;
    std::unique_ptr<Ossl> ossl;
    TBigInteger n;
};

// gtest parameter names may hold only letters, digits and underscores, so P-256 becomes P_256.
std::string CurveName(const testing::TestParamInfo<const CurveConsts*>& info) {
    std::string s = info.param->name;
    for (auto& c : s)
        if (c == '-') c = '_';
    return s;
}

TEST_P(Encoding, EveryFormMatchesOpenSslAndRoundTrips) {
    std::mt19937_64 rng(77);
    // Edge scalars at both ends of the range, then random ones: RandomBig mod (n − 1) lies in [0,
    // n − 2], and adding one moves it to [1, n − 1], so no scalar gives infinity.
    std::vector<TBigInteger> ks{TBigInteger::One(), TBigInteger::Two(), n.Subtract(TBigInteger::One()),
                                n.Subtract(TBigInteger::Two())};
    for (int i = 0; i < 8; ++i)
        ks.push_back(RandomBig(rng, 256).Mod(n.Subtract(TBigInteger::One())).Add(TBigInteger::One()));
    // A point whose X is below 2^248 (leading zero byte).
    for (TBigInteger k = TBigInteger::ValueOf(3);; k = k.Add(TBigInteger::One())) {
        // e[1] is the first X byte after the 0x04 prefix. OpenSSL pads X to 32 bytes, so a zero
        // there means X < 2^248, which checks that leading zero bytes are kept. About one k in 256
        // qualifies, so the unbounded search ends quickly.
        TBytes e = ossl->MulG(k);
        if (e[1] == 0) {
            ks.push_back(k);
            break;
        }
    }

    for (const TBigInteger& k : ks) {
        SCOPED_TRACE(k.ToString(16));
        const TBytes uncompressed = ossl->MulG(k, POINT_CONVERSION_UNCOMPRESSED);
        const TBytes compressed = ossl->MulG(k, POINT_CONVERSION_COMPRESSED);
        const TBytes hybrid = ossl->MulG(k, POINT_CONVERSION_HYBRID);
        // 65 = 1 + 32 + 32 bytes and 33 = 1 + 32 for a 256-bit field.
        ASSERT_EQ(uncompressed.size(), 65u);
        ASSERT_EQ(compressed.size(), 33u);

        IECPointPtr fromU = curve->DecodePoint(uncompressed);
        IECPointPtr fromC = curve->DecodePoint(compressed);
        IECPointPtr fromH = curve->DecodePoint(hybrid);
        // The compressed flag follows the form that was decoded, and hybrid counts as
        // uncompressed.
        EXPECT_FALSE(fromU->GetIsCompressed());
        EXPECT_TRUE(fromC->GetIsCompressed());
        EXPECT_FALSE(fromH->GetIsCompressed());
        EXPECT_TRUE(fromU->Equals(fromC));
        EXPECT_TRUE(fromU->Equals(fromH));

        for (const IECPointPtr& p : {fromU, fromC, fromH}) {
            EXPECT_EQ(p->GetEncoded(true), compressed);
            EXPECT_EQ(p->GetEncoded(false), uncompressed);
        }
        // GetEncoded() without an argument follows that flag, so a hybrid input re-encodes as
        // uncompressed, never as hybrid.
        EXPECT_EQ(fromU->GetEncoded(), uncompressed);
        EXPECT_EQ(fromC->GetEncoded(), compressed);
        EXPECT_EQ(fromH->GetEncoded(), uncompressed);

        // A projective form of the point encodes the same after normalisation.
        IECPointPtr P = fromU->Twice()->Add(fromU->Negate());
        EXPECT_EQ(P->GetEncoded(false), uncompressed);
    }
}

TEST_P(Encoding, InfinityAndGenerator) {
    // The single byte 0x00 is the infinity encoding in both forms, and it counts as valid.
    IECPointPtr inf = curve->DecodePoint(TBytes{0x00});
    EXPECT_TRUE(inf->GetIsInfinity());
    EXPECT_EQ(inf->GetEncoded(true), TBytes{0x00});
    EXPECT_EQ(inf->GetEncoded(false), TBytes{0x00});
    EXPECT_TRUE(inf->IsValid());

    IECPointPtr G = Generator(curve, *consts);
    const TBytes gu = G->GetEncoded(false);
    // The expected bytes are built by hand: 0x04, then X and Y as 32-byte big-endian values.
    EXPECT_EQ(gu, Concat({TBytes{0x04}, Be32(Hex(consts->gx)), Be32(Hex(consts->gy))}));
    IECPointPtr decoded = curve->DecodePoint(gu);
    EXPECT_TRUE(decoded->Equals(G));
    EXPECT_FALSE(decoded->GetIsCompressed());
}

TEST_P(Encoding, CompressedPairsAddUpToP) {
    const TBigInteger p = Hex(consts->p);
    const TBytes x = Be32(Hex(consts->gx));
    // One X decodes to the two roots y and p − y. Since p is odd and y is non-zero, exactly one of
    // them is odd, so 02 must give the even root and 03 the odd one; they sum to p and are
    // negatives of each other.
    IECPointPtr even = curve->DecodePoint(Concat({TBytes{0x02}, x}));
    IECPointPtr odd = curve->DecodePoint(Concat({TBytes{0x03}, x}));
    EXPECT_FALSE(even->GetAffineYCoord()->TestBitZero());
    EXPECT_TRUE(odd->GetAffineYCoord()->TestBitZero());
    EXPECT_TRUE(even->GetAffineYCoord()->ToBigInteger().Add(odd->GetAffineYCoord()->ToBigInteger()).Equals(p));
    EXPECT_TRUE(even->Equals(odd->Negate()));
}

// Runs each Encoding test once for secp256k1 and once for P-256.
INSTANTIATE_TEST_SUITE_P(Curves, Encoding, testing::Values(&Secp256k1(), &P256()), CurveName);

TEST(PointEncoding, Secp256k1GeneratorCompressedIsEven) {
    auto curve = MakeCurve(Secp256k1());
    TBytes c = Generator(curve, Secp256k1())->GetEncoded(true);
    ASSERT_EQ(c.size(), 33u);
    // The secp256k1 generator's Y is even, so the compressed prefix is 02.
    EXPECT_EQ(c[0], 0x02);
}

TEST(Decoding, ErrorTable) {
    auto curve = MakeCurve(Secp256k1());
    const TBigInteger p = Hex(Secp256k1().p);
    const TBytes gx = Be32(Hex(Secp256k1().gx));
    const TBytes gy = Be32(Hex(Secp256k1().gy));  // even
    const TBytes gu = Concat({TBytes{0x04}, gx, gy});
    TBytes badY = gu;
    // Flipping the last bit turns gy into gy + 1, a Y that the test expects to lie off the curve.
    badY.back() ^= 0x01;

    // An x for which x^3 + 7 has no square root.
    TBigInteger noRootX;
    // Counts x up from 1 until GMP's Legendre symbol of x^3 + 7 mod p is −1. x^3 + 7 is the
    // secp256k1 right-hand side with a = 0 and b = 7, so no Y exists for that X.
    for (int64_t x = 1;; ++x) {
        Mpz mx(TBigInteger::ValueOf(x)), mp(p), rhs;
        mpz_pow_ui(rhs.v, mx.v, 3);
        mpz_add_ui(rhs.v, rhs.v, 7);
        if (mpz_legendre(rhs.v, mp.v) == -1) {
            noRootX = TBigInteger::ValueOf(x);
            break;
        }
    }

    const std::string valueInvalid = "Value Invalid in Fp Field Element, \" x \"";
    struct Case {
        const char* what;
        TBytes encoded;
        std::string message;
    };
    // Each case pairs an encoding with the exact EArgumentCryptoException message DecodePoint must
    // throw, quotes and argument names included. The odd-Y hybrid case uses p − gy, which is odd
    // because gy is even and p is odd. The X = p and Y = p cases fail when the field element is
    // built, with its message.
    const std::vector<Case> argumentCases{
        {"infinity with tail", TBytes{0x00, 0x00}, "Incorrect Length for infinity encoding\", \"encoded\""},
        {"compressed too long", Concat({TBytes{0x02}, gx, TBytes{0x00}}),
         "Incorrect Length for Compressed Encoding\", \"encoded\""},
        {"compressed too short", TBytes{0x03, 0x01}, "Incorrect Length for Compressed Encoding\", \"encoded\""},
        {"uncompressed of 64 bytes", TBytes(gu.begin(), gu.end() - 1),
         "Incorrect Length for UnCompressed Encoding\", \"encoded\""},
        {"uncompressed of 33 bytes", Concat({TBytes{0x04}, gx}),
         "Incorrect Length for UnCompressed Encoding\", \"encoded\""},
        {"hybrid of 33 bytes", Concat({TBytes{0x06}, gx}), "Incorrect Length for Hybrid Encoding\", \"encoded\""},
        {"hybrid 06 with odd Y", Concat({TBytes{0x06}, gx, Be32(p.Subtract(Hex(Secp256k1().gy)))}),
         "Inconsistent Y Coordinate in Hybrid Encoding\", \"encoded\""},
        {"hybrid 07 with even Y", Concat({TBytes{0x07}, gx, gy}),
         "Inconsistent Y Coordinate in Hybrid Encoding\", \"encoded\""},
        {"uncompressed off the curve", badY, "Invalid Point Coordinates"},
        {"hybrid off the curve", Concat({TBytes{0x06}, gx, Be32(Hex(Secp256k1().gy).Add(TBigInteger::Two()))}),
         "Invalid Point Coordinates"},
        {"compressed without root", Concat({TBytes{0x02}, Be32(noRootX)}), "Invalid Point Compression"},
        {"uncompressed X = p", Concat({TBytes{0x04}, Be32(p), gy}), valueInvalid},
        {"uncompressed Y = p", Concat({TBytes{0x04}, gx, Be32(p)}), valueInvalid},
        {"compressed X = p", Concat({TBytes{0x02}, Be32(p)}), valueInvalid},
        {"empty", TBytes{}, "Empty Point Encoding, \"encoded\""},
    };
    for (const Case& c : argumentCases) {
        EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->DecodePoint(c.encoded); }), c.message) << c.what;
    }

    // Unknown prefix bytes throw EFormatCryptoException naming the type in decimal: 0x10 gives
    // "Invalid Point Encoding 16" and 0xFF gives "Invalid Point Encoding 255".
    for (unsigned type : {0x01u, 0x05u, 0x08u, 0x10u, 0xFFu}) {
        TBytes e = Concat({TBytes{static_cast<uint8_t>(type)}, gx});
        EXPECT_EQ(MessageOf<EFormatCryptoException>([&] { curve->DecodePoint(e); }),
                  "Invalid Point Encoding " + std::to_string(type));
    }

    // Hybrid 06 with an even Y decodes like 04.
    EXPECT_TRUE(curve->DecodePoint(Concat({TBytes{0x06}, gx, gy}))->Equals(curve->DecodePoint(gu)));
}

TEST(Decoding, OrderCheckOnCurvesWithCofactor) {
    // P-256 given a cofactor of 2 so that the order check multiplies: with the true
    // order n every point passes, with a wrong order decoding fails.
    const CurveConsts& c = P256();
    // Both curves use cofactor 2; bad differs from good only in its order, n + 1.
    auto good = TFpCurve::Create(Hex(c.p), Hex(c.a), Hex(c.b), Hex(c.n), TBigInteger::Two());
    auto bad = TFpCurve::Create(Hex(c.p), Hex(c.a), Hex(c.b), Hex(c.n).Add(TBigInteger::One()), TBigInteger::Two());
    const TBytes gu = Generator(good, c)->GetEncoded(false);
    const TBytes gc = Generator(good, c)->GetEncoded(true);

    EXPECT_TRUE(good->DecodePoint(gu)->IsValid());
    EXPECT_TRUE(good->DecodePoint(gc)->IsValid());
    // The test expects a different message for each form: "Invalid Point Coordinates" for
    // uncompressed input and "Invalid Point" for compressed input.
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { bad->DecodePoint(gu); }), "Invalid Point Coordinates");
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { bad->DecodePoint(gc); }), "Invalid Point");

    // Unknown order: nothing to check.
    auto unknown = TFpCurve::Create(Hex(c.p), Hex(c.a), Hex(c.b));
    // The three-argument Create is given no order or cofactor, and decoding the generator still
    // yields a valid point.
    EXPECT_TRUE(unknown->DecodePoint(gu)->IsValid());
}

}  // namespace
