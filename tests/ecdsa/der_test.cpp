// DER encoding of INTEGER and SEQUENCE: fixed encodings at the edges (zero, top bit set,
// negative values, long lengths) and signatures byte for byte against OpenSSL's encoder.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bn.h>
#include <openssl/ecdsa.h>

#include "EcdsaTestSupport.h"
#include "crypto/ec/signer/DerEncoder.h"
#include "crypto/hash/CryptoExceptions.h"

using namespace ecdsa_test;

namespace {

TEST(DerEncoder, IntegerEdges) {
    struct Case {
        int64_t value;
        const char* der;
    } cases[] = {
        {0, "020100"},      {1, "020101"},       {127, "02017f"},       {128, "02020080"},
        {255, "020200ff"},  {256, "02020100"},   {-1, "0201ff"},        {-128, "020180"},
        {-129, "0202ff7f"}, {32767, "02027fff"}, {32768, "0203008000"},
    };
    // DER INTEGER uses minimal two's complement. 128 needs a leading 00 so its top bit is not read
    // as a sign (02 02 0080), while −129 becomes ff7f.
    for (const auto& c : cases) EXPECT_EQ(ToHex(DerEncodeInteger(TBigInteger::ValueOf(c.value))), c.der) << c.value;
    // A default-constructed TBigInteger is rejected as nil.
    EXPECT_THROW(DerEncodeInteger(TBigInteger()), EArgumentNilCryptoException);
}

TEST(DerEncoder, LengthForms) {
    EXPECT_EQ(ToHex(DerEncodeLength(0)), "00");
    EXPECT_EQ(ToHex(DerEncodeLength(127)), "7f");
    // Lengths above 127 take the long form: 0x80 plus the count of length bytes, then those bytes.
    // For example, 70000 = 0x011170 becomes 83 01 11 70.
    EXPECT_EQ(ToHex(DerEncodeLength(128)), "8180");
    EXPECT_EQ(ToHex(DerEncodeLength(255)), "81ff");
    EXPECT_EQ(ToHex(DerEncodeLength(256)), "820100");
    EXPECT_EQ(ToHex(DerEncodeLength(70000)), "83011170");
    TBytes big(200, 0x11);
    TBytes seq = DerEncodeSequence({big});
    // 200 = 0xc8 needs the 81 form, so the header is 30 81 c8 and the total is 3 + 200 = 203
    // bytes.
    EXPECT_EQ(ToHex(TBytes(seq.begin(), seq.begin() + 3)), "3081c8");
    EXPECT_EQ(seq.size(), 203u);
}

// OpenSSL's DER of ECDSA-Sig-Value { r, s }.
TBytes OpenSslDer(const TBigInteger& r, const TBigInteger& s) {
    TBytes rb = r.ToByteArrayUnsigned(), sb = s.ToByteArrayUnsigned();
    ECDSA_SIG* sig = ECDSA_SIG_new();
    // set0 hands both BIGNUMs to sig, so ECDSA_SIG_free below releases them too.
    ECDSA_SIG_set0(sig, BN_bin2bn(rb.data(), static_cast<int>(rb.size()), nullptr),
                   BN_bin2bn(sb.data(), static_cast<int>(sb.size()), nullptr));
    unsigned char* out = nullptr;
    // With *out null, i2d allocates the buffer, and OPENSSL_free releases it after copying.
    int len = i2d_ECDSA_SIG(sig, &out);
    TBytes der(out, out + len);
    OPENSSL_free(out);
    ECDSA_SIG_free(sig);
    return der;
}

TEST(DerEncoder, SignaturesMatchOpenSsl) {
    TScalarSource source(20240517);
    std::vector<std::pair<TBigInteger, TBigInteger>> pairs = {
        {TBigInteger::One(), TBigInteger::One()},
        {N().Subtract(TBigInteger::One()), N().ShiftRight(1)},
        {BI("80"), BI("7f")},
        {BI("00ff00000000000000000000000000000000000000000000000000000000000000"), BI("01")},
    };
    // Shifting s right by i % 70 bits makes the second integer up to 69 bits shorter, which varies
    // the INTEGER lengths and the sequence length.
    for (int i = 0; i < 200; ++i) pairs.emplace_back(source.Scalar(), source.Scalar().ShiftRight(i % 70));
    for (const auto& [r, s] : pairs) {
        TBytes ours = DerEncodeSignature(r, s);
        EXPECT_EQ(ToHex(ours), ToHex(OpenSslDer(r, s))) << r.ToString(16) << " " << s.ToString(16);
        // Two INTEGERs of at most 33 content bytes each, with 2 header bytes apiece, plus a 2-byte
        // sequence header give 2·35 + 2 = 72.
        EXPECT_LE(ours.size(), 72u);
    }
}

}  // namespace
