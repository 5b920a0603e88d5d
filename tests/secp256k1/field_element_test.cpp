// The secp256k1 field element, checked against GMP.
#include <gtest/gtest.h>

#include <random>

#include "SecpTestSupport.h"
#include "crypto/ec/field/FpFieldElement.h"
#include "crypto/ec/secp256k1/SecP256K1FieldElement.h"
#include "crypto/hash/CryptoExceptions.h"

using namespace secp_test;

// Compares two hexadecimal texts as numbers (big-integer text keeps an even digit count).
#define EXPECT_HEX(a, b) EXPECT_EQ(Hex(Z(a)), Hex(Z(b)))

namespace {

std::vector<Z> FieldSamples() {
    // Fixed edge values come first, then 16 values from a fixed seed reduced mod p, so every run
    // checks the same 24 samples.
    std::vector<Z> v = {Ui(0), Ui(1), Ui(2), Ui(977), Pow2(255), Sub(P(), Ui(1)), Sub(P(), Ui(2)), Sub(P(), Pow2(32))};
    std::mt19937_64 rng(0x5ec9257);
    for (int i = 0; i < 16; ++i) v.push_back(ModP(Random(rng, 256)));
    return v;
}

std::shared_ptr<TSecP256K1FieldElement> Elem(const Z& z) {
    // Passes through hexadecimal text into a TBigInteger, the same path a caller holding a big
    // integer takes.
    return TSecP256K1FieldElement::Create(TBigInteger::Create(Hex(z), 16));
}

}  // namespace

TEST(SecP256K1FieldElement, RangeCheckOnCreate) {
    EXPECT_NO_THROW(Elem(Sub(P(), Ui(1))));
    // p itself, -1, 2^256 and a default-built TBigInteger must each be rejected by the constructor
    // with the exact message.
    for (const TBigInteger& bad : {TBigInteger::Create(Hex(P()), 16), TBigInteger::ValueOf(-1),
                                   TBigInteger::Create(Hex(Pow2(256)), 16), TBigInteger()}) {
        try {
            TSecP256K1FieldElement e(bad);
            FAIL() << "accepted " << bad.ToString(16);
        } catch (const EArgumentCryptoException& e) {
            EXPECT_STREQ(e.what(), "Value Invalid for SecP256K1FieldElement \"x\"");
        }
    }
}

TEST(SecP256K1FieldElement, OperationsAndConversions) {
    auto s = FieldSamples();
    // Consecutive samples pair up, giving 23 pairs from 24 samples. Each expected value comes from
    // GMP reduced mod p, so a negative difference becomes its representative in [0, p).
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        auto a = Elem(s[i]), b = Elem(s[i + 1]);
        EXPECT_HEX(a->ToBigInteger().ToString(16), Hex(s[i]));
        EXPECT_HEX(a->Add(b)->ToBigInteger().ToString(16), Hex(ModP(Add(s[i], s[i + 1]))));
        EXPECT_HEX(a->Subtract(b)->ToBigInteger().ToString(16), Hex(ModP(Sub(s[i], s[i + 1]))));
        EXPECT_HEX(a->Multiply(b)->ToBigInteger().ToString(16), Hex(ModP(Mul(s[i], s[i + 1]))));
        EXPECT_HEX(a->Square()->ToBigInteger().ToString(16), Hex(ModP(Mul(s[i], s[i]))));
        EXPECT_HEX(a->AddOne()->ToBigInteger().ToString(16), Hex(ModP(Add(s[i], Ui(1)))));
        EXPECT_HEX(a->Negate()->ToBigInteger().ToString(16), Hex(ModP(Sub(Ui(0), s[i]))));
        EXPECT_EQ(a->TestBitZero(), mpz_odd_p(s[i].v) != 0);
        // Division and inversion need a nonzero divisor; zero has no inverse mod p.
        if (mpz_sgn(s[i + 1].v) != 0) {
            Z inv;
            mpz_invert(inv.v, s[i + 1].v, P().v);
            EXPECT_HEX(a->Divide(b)->ToBigInteger().ToString(16), Hex(ModP(Mul(s[i], inv))));
            EXPECT_HEX(b->Invert()->ToBigInteger().ToString(16), Hex(inv));
        }
        auto enc = a->GetEncoded();
        ASSERT_EQ(enc.size(), 32u);
        // GetX holds eight 32-bit words, least significant first, as FromWords reads them.
        EXPECT_EQ(Hex(FromWords(a->GetX(), 8)), Hex(s[i]));
        // Same value from words and from a big integer compare equal, also as hash codes.
        auto c = TSecP256K1FieldElement::Create(a->GetX());
        EXPECT_TRUE(a->Equals(IECFieldElementPtr(c)));
        EXPECT_EQ(a->GetHashCode(), c->GetHashCode());
    }
}

TEST(SecP256K1FieldElement, EdgeCases) {
    auto zero = TSecP256K1FieldElement::Create();
    auto one = Elem(Ui(1));
    auto pm1 = Elem(Sub(P(), Ui(1)));
    EXPECT_TRUE(zero->GetIsZero());
    EXPECT_TRUE(one->GetIsOne());
    // (p - 1) + 1 wraps to 0 and (p - 1) squared is 1, the two wrap-around cases at the top of the
    // field.
    EXPECT_TRUE(pm1->AddOne()->GetIsZero());
    EXPECT_TRUE(zero->Subtract(one)->Equals(IECFieldElementPtr(pm1)));
    EXPECT_TRUE(zero->Negate()->GetIsZero());
    EXPECT_TRUE(pm1->Square()->GetIsOne());
    EXPECT_EQ(zero->GetFieldName(), "SecP256K1Field");
    EXPECT_EQ(zero->GetFieldSize(), 256);
    EXPECT_EQ(zero->ToBigInteger().GetSignValue(), 0);
    TBytes seven(32, 0);
    seven[31] = 7;
    EXPECT_EQ(Elem(Ui(7))->GetEncoded(), seven);
    // Square roots: 0 and 1 return the element itself, 4 gives 2 or p - 2, 3 has none,
    // 2 has one.
    EXPECT_EQ(zero->Sqrt().get(), zero.get());
    EXPECT_EQ(one->Sqrt().get(), one.get());
    // Either root is accepted; Hex(Z(...)) normalises the text the way EXPECT_HEX does.
    std::string r4 = Hex(Z(Elem(Ui(4))->Sqrt()->ToBigInteger().ToString(16)));
    EXPECT_TRUE(r4 == "2" || r4 == Hex(Sub(P(), Ui(2)))) << r4;
    // A value with no square root yields a null pointer rather than an exception.
    EXPECT_EQ(Elem(Ui(3))->Sqrt(), nullptr);
    auto r2 = Elem(Ui(2))->Sqrt();
    ASSERT_NE(r2, nullptr);
    EXPECT_HEX(r2->Square()->ToBigInteger().ToString(16), "2");
    // Inverting or dividing by zero.
    for (auto f :
         {+[](const std::shared_ptr<TSecP256K1FieldElement>& z) { z->Invert(); },
          +[](const std::shared_ptr<TSecP256K1FieldElement>& z) { TSecP256K1FieldElement::Create()->Divide(z); }}) {
        try {
            // Inverting zero and dividing by zero must both raise the same argument exception.
            f(zero);
            FAIL();
        } catch (const EArgumentCryptoException& e) {
            EXPECT_STREQ(e.what(), "cannot be 0, \"x\"");
        }
    }
}

TEST(SecP256K1FieldElement, OtherFieldOperandIsRejected) {
    auto a = Elem(Ui(5));
    // An element of a different class, built from TSecP256K1FieldElement::Q() and 5; mixing it in
    // must raise an invalid-cast exception instead of computing.
    IECFieldElementPtr other = TFpFieldElement::Create(TSecP256K1FieldElement::Q(), TBigInteger::ValueOf(5));
    EXPECT_THROW(a->Add(other), EInvalidCastCryptoException);
    EXPECT_THROW(a->Multiply(other), EInvalidCastCryptoException);
}
