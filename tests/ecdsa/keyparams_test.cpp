// Domain and key parameters: validation messages, accepted ranges and names, public keys
// from private keys (against libsecp256k1), the inverse cofactor and equality.
#include "EcdsaTestSupport.h"
#include "crypto/ec/multiplier/Multipliers.h"
#include "crypto/hash/CryptoExceptions.h"

using namespace ecdsa_test;

TEST(DomainParameters, ConstructionErrors) {
    auto x9 = Custom();
    IECCurvePtr c = x9->GetCurve();
    // (1, 2) fails y² = x³ + 7, since 4 ≠ 8, so it serves as the off-curve point.
    IECPointPtr offCurve = c->CreatePoint(BI("1"), BI("2"));
    struct Case {
        std::function<void()> f;
        std::string message;
        // Selects the exception type to expect: nil arguments raise EArgumentNilCryptoException,
        // and the others raise EArgumentCryptoException.
        bool nil;
    };
    const Case cases[] = {
        {[&] { TECDomainParameters(nullptr, x9->GetG(), x9->GetN()); }, "Curve Cannot be Nil", true},
        {[&] { TECDomainParameters(c, nullptr, x9->GetN()); }, "G Cannot be Nil", true},
        {[&] { TECDomainParameters(c, x9->GetG(), TBigInteger()); }, "BigInteger Not Initialized \"n\"", true},
        {[&] { TECDomainParameters(c, c->GetInfinity(), x9->GetN()); }, "Point at Infinity \"Q\"", false},
        {[&] { TECDomainParameters(c, offCurve, x9->GetN()); }, "Point Not on Curve \"Q\"", false},
        {[&] { TECDomainParameters(c, P256().G, x9->GetN()); }, "Point Must be on the Same Curve", false},
    };
    for (const Case& k : cases) {
        if (k.nil) ExpectThrowMessage<EArgumentNilCryptoException>(k.f, k.message);
        else ExpectThrowMessage<EArgumentCryptoException>(k.f, k.message);
    }
}

TEST(DomainParameters, StoresNormalisedGAndInverseCofactor) {
    auto x9 = Sec();
    // A projective G (Z != 1) is stored in normal form.
    IECPointPtr projectiveG = x9->GetG()->Twice()->Add(x9->GetG()->Negate());
    ASSERT_FALSE(projectiveG->IsNormalized());
    TECDomainParameters domain(x9->GetCurve(), projectiveG, x9->GetN(), x9->GetH(), Hex("0102"));
    EXPECT_TRUE(domain.GetG()->IsNormalized());
    // Normalization yields the same point as the registry's G.
    EXPECT_TRUE(domain.GetG()->Equals(x9->GetG()));
    EXPECT_EQ(domain.GetSeed(), Hex("0102"));
    EXPECT_TRUE(domain.GetHInv().Equals(TBigInteger::One()));
    EXPECT_TRUE(domain.GetHInv().Equals(TBigInteger::One()));  // stored value

    // A cofactor of 3 on a made-up domain: the inverse modulo n.
    TECDomainParameters withCofactor(x9->GetCurve(), x9->GetG(), x9->GetN(), BI("3"));
    // Checks the defining property instead of a fixed value: hInv·3 ≡ 1 (mod n).
    EXPECT_TRUE(withCofactor.GetHInv().Multiply(BI("3")).Mod(x9->GetN()).Equals(TBigInteger::One()));
}

TEST(DomainParameters, EqualityAndHash) {
    auto a = Domain(Custom());
    auto b = Domain(Custom());
    auto sec = Domain(Sec());
    EXPECT_TRUE(a->Equals(a));
    EXPECT_TRUE(a->Equals(b));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    // Also shows that equality does not depend on the two domains being the same object.
    EXPECT_TRUE(a->Equals(sec));  // equal curves (different classes), equal G and n
    EXPECT_FALSE(a->Equals(nullptr));
    // A domain on another curve is unequal.
    EXPECT_FALSE(a->Equals(P256().domain));
}

TEST(PrivateKeyParameters, ScalarRangeAndErrors) {
    auto domain = Domain(Custom());
    const TBigInteger n = domain->GetN();
    // 0, n, n + 1 and −1 all fall outside [1, n − 1]. The loop below shows that both end points, 1
    // and n − 1, are accepted.
    for (const TBigInteger& bad : {TBigInteger::Zero(), n, n.Add(TBigInteger::One()), BI("-1")}) {
        ExpectThrowMessage<EArgumentCryptoException>([&] { TECPrivateKeyParameters("ECDSA", bad, domain); },
                                                     "Scalar is not in the Interval [1, n - 1]");
    }
    for (const TBigInteger& good : {TBigInteger::One(), n.Subtract(TBigInteger::One())}) {
        TECPrivateKeyParameters key("ECDSA", good, domain);
        EXPECT_TRUE(key.GetD().Equals(good));
        EXPECT_TRUE(key.GetIsPrivate());
    }
    // An uninitialized d takes the nil path with its own message, not the range message.
    ExpectThrowMessage<EArgumentNilCryptoException>([&] { TECPrivateKeyParameters("ECDSA", TBigInteger(), domain); },
                                                    "BigInteger Not Initialized \"d\"");
    // Calling ValidatePrivateScalar directly gives a different message for the same uninitialized
    // input.
    ExpectThrowMessage<EArgumentNilCryptoException>([&] { domain->ValidatePrivateScalar(TBigInteger()); },
                                                    "Scalar Cannot be Nil");
    ExpectThrowMessage<EArgumentNilCryptoException>([&] { TECPrivateKeyParameters("ECDSA", BI("5"), nullptr); },
                                                    "Parameter Cannot be Nil");
    ExpectThrowMessage<EArgumentNilCryptoException>([&] { TECPrivateKeyParameters("", BI("5"), domain); },
                                                    "Algorithm Cannot be Empty");
}

TEST(KeyParameters, AlgorithmNames) {
    auto domain = Domain(Custom());
    // Names match exactly. The loop below rejects lower case, mixed case and a leading space.
    for (const char* name : {"EC", "ECDSA", "ECDH", "ECDHC", "ECGOST3410", "ECMQV", "ECSCHNORR"}) {
        EXPECT_EQ(TECPrivateKeyParameters(name, BI("7"), domain).GetAlgorithmName(), name);
    }
    // The constructors without a name default to "EC".
    EXPECT_EQ(TECPrivateKeyParameters(BI("7"), domain).GetAlgorithmName(), "EC");
    EXPECT_EQ(TECPublicKeyParameters(Custom()->GetG(), domain).GetAlgorithmName(), "EC");
    for (const char* name : {"ecdsa", "Ecdsa", "RSA", " ECDSA"}) {
        ExpectThrowMessage<EArgumentCryptoException>(
            [&] { TECPrivateKeyParameters(name, BI("7"), domain); },
            std::string("Unrecognised Algorithm: \" ") + name + ", \"Algorithm");
        ExpectThrowMessage<EArgumentCryptoException>(
            [&] { TECPublicKeyParameters(name, Custom()->GetG(), domain); },
            std::string("Unrecognised Algorithm: \" ") + name + ", \"Algorithm");
    }
}

TEST(PublicKeyParameters, ValidationErrors) {
    auto domain = Domain(Custom());
    IECCurvePtr c = domain->GetCurve();
    ExpectThrowMessage<EArgumentNilCryptoException>([&] { TECPublicKeyParameters("ECDSA", nullptr, domain); },
                                                    "Q Cannot be Nil");
    ExpectThrowMessage<EArgumentCryptoException>([&] { TECPublicKeyParameters("ECDSA", c->GetInfinity(), domain); },
                                                 "Point at Infinity \"Q\"");
    ExpectThrowMessage<EArgumentCryptoException>(
        [&] { TECPublicKeyParameters("ECDSA", c->CreatePoint(BI("5"), BI("6")), domain); }, "Point Not on Curve \"Q\"");
    ExpectThrowMessage<EArgumentCryptoException>([&] { TECPublicKeyParameters("ECDSA", P256().G, domain); },
                                                 "Point Must be on the Same Curve");
    ExpectThrowMessage<EArgumentNilCryptoException>([&] { TECPublicKeyParameters("ECDSA", Custom()->GetG(), nullptr); },
                                                    "Parameter Cannot be Nil");

    // A point of the other secp256k1 curve object is imported onto the domain's curve.
    IECPointPtr onSec = TFixedPointCombMultiplier().Multiply(Sec()->GetG(), BI("31337"));
    TECPublicKeyParameters key("ECDSA", onSec, domain);
    EXPECT_EQ(key.GetQ()->GetCurve().get(), c.get());
    EXPECT_TRUE(key.GetQ()->IsNormalized());
    // The imported key must match libsecp256k1's encoding of 31337·G.
    EXPECT_EQ(key.GetQ()->GetEncoded(false), LibPublicKey(BI("31337")));
}

TEST(KeyPairGenerator, PublicKeysAgreeWithLibsecp256k1OnBothCurves) {
    TScalarSource src(11);
    // The edge values 1, 2 and n − 1, plus ten seeded scalars.
    std::vector<TBigInteger> ds{TBigInteger::One(), TBigInteger::Two(), N().Subtract(TBigInteger::One())};
    for (int i = 0; i < 10; ++i) ds.push_back(src.Scalar());
    // Both registries are compared with the same libsecp256k1 keys, so they must agree with each
    // other too.
    for (const auto& x9 : {Custom(), Sec()}) {
        auto domain = Domain(x9);
        for (const TBigInteger& d : ds) {
            auto priv = std::make_shared<TECPrivateKeyParameters>("ECDSA", d, domain);
            // The derived public key keeps the private key's algorithm name.
            IECPublicKeyParametersPtr pub = TECKeyPairGenerator::GetCorrespondingPublicKey(priv);
            EXPECT_EQ(pub->GetAlgorithmName(), "ECDSA");
            EXPECT_TRUE(pub->GetQ()->IsNormalized());
            EXPECT_FALSE(pub->GetIsPrivate());
            // GetEncoded without argument: the comb's result is uncompressed.
            EXPECT_EQ(pub->GetQ()->GetEncoded(), LibPublicKey(d)) << d.ToString(16);
            // The public key holds the same domain object as the private key, not a copy.
            EXPECT_EQ(pub->GetParameters().get(), domain.get());
        }
    }
    // d = 1 gives G itself, with readable affine coordinates.
    auto domain = Domain(Custom());
    auto pub = TECKeyPairGenerator::GetCorrespondingPublicKey(
        std::make_shared<TECPrivateKeyParameters>("ECDSA", TBigInteger::One(), domain));
    EXPECT_TRUE(pub->GetQ()->Equals(domain->GetG()));
    // The affine x is compared with the fixed hex of G's x-coordinate.
    EXPECT_EQ(pub->GetQ()->GetAffineXCoord()->ToBigInteger().ToString(16),
              "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
}

TEST(KeyParameters, EqualityAndHash) {
    auto domain = Domain(Custom());
    auto d1 = std::make_shared<TECPrivateKeyParameters>("ECDSA", BI("99"), domain);
    auto d2 = std::make_shared<TECPrivateKeyParameters>("EC", BI("99"), Domain(Custom()));
    auto d3 = std::make_shared<TECPrivateKeyParameters>("ECDSA", BI("98"), domain);
    // The keys differ in name ("ECDSA" vs "EC") and in domain object, yet compare equal with equal
    // hashes, so equality rests on d and the domain's values.
    EXPECT_TRUE(d1->Equals(std::static_pointer_cast<IECPrivateKeyParameters>(d2)));
    EXPECT_EQ(d1->GetHashCode(), d2->GetHashCode());
    // A different d is unequal.
    EXPECT_FALSE(d1->Equals(std::static_pointer_cast<IECPrivateKeyParameters>(d3)));

    auto q1 = TECKeyPairGenerator::GetCorrespondingPublicKey(d1);
    auto q2 = TECKeyPairGenerator::GetCorrespondingPublicKey(d2);
    // Public keys derived from equal private keys are equal and hash alike.
    EXPECT_TRUE(q1->Equals(q2));
    EXPECT_EQ(q1->GetHashCode(), q2->GetHashCode());
    // A public and a private key never compare equal.
    EXPECT_FALSE(q1->Equals(std::static_pointer_cast<IECKeyParameters>(d1)));
    EXPECT_FALSE(d1->Equals(std::static_pointer_cast<IECKeyParameters>(q1)));
}
