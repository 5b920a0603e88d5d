// Keys, EIP-55 addresses, the result type, the wallet entry points and the signer.
#include <gtest/gtest.h>

#include "chains/evm/EvmWallet.h"
#include "chains/evm/evm.crypto.h"
#include "chains/evm/evm.keys.h"
#include "chains/evm/evm.types.h"
#include "chains/evm/evm.utils.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/hash/CryptoExceptions.h"
#include "tests/support/HexText.h"

using namespace evm;

namespace {

// The secp256k1 group order n in hex. A private key is valid only within 1..n-1.
const char* const kOrderHex = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141";
const std::string kKey1 = std::string(63, '0') + "1";
// kKey46 is 32 bytes of 0x46, written as 64 hex digits.
const std::string kKey46 = [] {
    std::string s;
    for (int i = 0; i < 32; ++i) s += "46";
    return s;
}();

}  // namespace

// Every example is lowered completely, and raised everywhere except its "0x". ToChecksum of the
// lower form and Create of the upper form must both rebuild the same mixed case, so the casing
// depends on the digits alone.
TEST(Eip55, ExamplesOfTheEip) {
    const char* const examples[] = {
        // All caps, all lower, and mixed.
        "0x52908400098527886E0F7030069857D2E4169EE7", "0x8617E340B3D01FA5F11F306F4090FD50E238070D",
        "0xde709f2102306220921060314715629080e2fb77", "0x27b1fdb04752bbc536007a920d24acb045561c26",
        "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359",
        "0xdbF03B407c01E7cD3CBea99509d93f8DDDC8C6FB", "0xD1220A0cf47c7B9Be7A2E6BA89F429762e7b9aDb",
    };
    for (const char* expected : examples) {
        std::string lower = expected, upper = expected;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (size_t i = 2; i < upper.size(); ++i)
            upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
        EXPECT_EQ(TAddressHelper::ToChecksum(TAddress(lower)).Text(), expected);
        EXPECT_EQ(TAddressHelper::Create(upper).Text(), expected);
    }
    // Only digits: unchanged.
    EXPECT_EQ(TAddressHelper::ToChecksum(TAddress("0x1234567890123456789012345678901234567890")).Text(),
              "0x1234567890123456789012345678901234567890");
}

// Create returns Zero for text without "0x" and for empty text. A 32-byte value keeps its last 20
// bytes, and a 19-byte value gains one leading zero byte before the checksum casing is applied.
TEST(AddressHelper, CreateFromOtherLengths) {
    const std::string a20 = "5aaeb6053f3e94c9b9a09f33669435e7ef1beaed";
    EXPECT_EQ(TAddressHelper::Create(a20).Text(), TAddressHelper::Zero().Text());  // no "0x"
    EXPECT_EQ(TAddressHelper::Create("").Text(), TAddressHelper::Zero().Text());
    EXPECT_EQ(TAddressHelper::Create("0x" + std::string(24, 'f') + a20).Text(),  // 32 bytes: the last 20
              "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    EXPECT_EQ(TAddressHelper::Create("0x" + a20.substr(2)).Text(),  // 19 bytes: one zero byte in front
              TAddressHelper::ToChecksum(TAddress("0x00" + a20.substr(2))).Text());
    // Even 50 characters of input still print as 42 characters, the length of a 0x-prefixed
    // 20-byte address.
    EXPECT_EQ(TAddress(std::string(50, 'a')).Text().size(), 42u);
    EXPECT_TRUE(isValidAddress("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"));
    // Rejected inputs: empty text, a bare prefix, an upper-case "0X", 39 hex digits, a non-hex
    // digit, and 42 characters with no prefix.
    for (const char* bad :
         {"", "0x", "0X5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAe",
          "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAeg", "5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed00"})
        EXPECT_FALSE(isValidAddress(bad)) << bad;
}

// byteArrayToBytes32 pads short input with leading zeros and keeps only the first 32 bytes of long
// input, so the 0xCC at index 32 is lost.
TEST(Bytes32, PadsOrCuts) {
    TBytes b31(31, 0xAA), b33(33, 0xBB);
    b33[32] = 0xCC;
    TBytes32 x = byteArrayToBytes32(b31);
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(x[1], 0xAA);
    TBytes32 y = byteArrayToBytes32(b33);
    EXPECT_EQ(y[31], 0xBB);  // the first 32 bytes
    EXPECT_EQ(bytes32ToByteArray(y), TBytes(32, 0xBB));
}

// genETH, RestorePublicKey and TPrivateKey::GetAddress must agree for each key. The public key is
// 130 hex characters: the 04 prefix, then X and Y. The checked prefix covers 04 and X, and for key
// 1 that X is the generator's.
TEST(Addresses, OfKnownKeys) {
    struct Case {
        std::string key;
        const char* address;
        const char* pubPrefix;
    };
    const Case cases[] = {
        {kKey1, "0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf",
         "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"},
        // The sender of the example of EIP-155.
        {kKey46, "0x9d8A62f656a8d1615C1294fd71e9CFb3E4855A4F",
         "044bc2a31265153f07e70e0bab08724e6b85e217f8cd628ceb62974247bb493382"},
    };
    for (const Case& c : cases) {
        std::string addr, pub;
        EXPECT_TRUE(genETH(c.key, addr));
        EXPECT_EQ(addr, c.address);
        ASSERT_TRUE(RestorePublicKey(c.key, pub));
        EXPECT_EQ(pub.size(), 130u);
        EXPECT_EQ(pub.substr(0, 66), c.pubPrefix);
        IResultPtr<TAddress> r = TPrivateKey(c.key).GetAddress();
        EXPECT_TRUE(r->isOk());
        EXPECT_EQ(r->Value().Text(), c.address);
    }
}

// Rejected keys are zero, n, n + 1, all F, and text with non-hex digits. For each of them both
// functions must return false and also clear their output, so "stale" has to become "".
TEST(Addresses, InvalidKeysFailWithoutAnAddress) {
    TBigInteger n = TBigInteger::Create(kOrderHex, 16);
    const std::string keys[] = {std::string(64, '0'), kOrderHex,
                                "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364142",
                                std::string(64, 'F'), "zz" + std::string(62, '1')};
    for (const std::string& key : keys) {
        std::string addr = "stale", pub = "stale";
        EXPECT_FALSE(genETH(key, addr)) << key;
        EXPECT_EQ(addr, "") << key;
        EXPECT_FALSE(RestorePublicKey(key, pub)) << key;
        EXPECT_EQ(pub, "") << key;
    }
    // An error result still carries a value, here the zero address, next to its message.
    IResultPtr<TAddress> r = TPrivateKey(std::string(64, '0')).GetAddress();
    EXPECT_TRUE(r->isErr());
    EXPECT_EQ(r->Value().Text(), "0x0000000000000000000000000000000000000000");
    EXPECT_EQ(r->Error()->Message(), "Private key is invalid");
    // n - 1 is the largest valid key.
    std::string addr;
    EXPECT_TRUE(genETH("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140", addr));
    EXPECT_EQ(addr.size(), 42u);
}

// Tries keys 1 to 1500 until two hits of each edge case are seen. publicKeyToByteArray must yield
// X and Y at a fixed 32 bytes each, matching the uncompressed encoding once its prefix byte is
// dropped.
TEST(Addresses, CoordinatesKeepLeadingZerosAndLoseTheSignByte) {
    // Keys whose public X or Y has a zero top byte, or a top bit set (a 33rd sign byte in
    // the two's-complement form): X ‖ Y must still equal the uncompressed encoding.
    int zeroTop = 0, signByte = 0;
    for (int k = 1; k <= 1500 && (zeroTop < 2 || signByte < 2); ++k) {
        auto priv = privateKeyFromByteArray("ECDSA", TKeyType::SECP256K1,
                                            TBytes{static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k & 0xFF)});
        auto pub = publicKeyFromPrivateKey(priv);
        TBytes xy = publicKeyToByteArray(pub);
        TBytes encoded = pub->GetQ()->GetEncoded(false);
        ASSERT_EQ(xy, TBytes(encoded.begin() + 1, encoded.end())) << k;
        if (xy[0] == 0 || xy[32] == 0) ++zeroTop;
        if (xy[0] >= 0x80 || xy[32] >= 0x80) ++signByte;
    }
    // Makes sure the loop really met both edge cases and did not pass vacuously.
    EXPECT_GE(zeroTop, 2);
    EXPECT_GE(signByte, 2);
}

TEST(Results, OkErrAndCallbacks) {
    auto ok = TResult<std::string>::Ok("v");
    // The Err arguments are the value and then the error. A null error pointer is replaced by a
    // default "an unknown error occurred" error, while the value "d" is kept.
    auto err = TResult<std::string>::Err("", "boom");
    auto unknown = TResult<std::string>::Err("d", IErrorPtr());
    EXPECT_TRUE(ok->isOk());
    EXPECT_FALSE(ok->isErr());
    EXPECT_EQ(ok->Error(), nullptr);
    EXPECT_TRUE(err->isErr());
    EXPECT_EQ(err->Error()->Message(), "boom");
    EXPECT_EQ(unknown->Error()->Message(), "an unknown error occurred");
    EXPECT_EQ(unknown->Value(), "d");

    std::string seen;
    // ifOk and ifErr run their callback only on the matching outcome and return the same result
    // pointer, so calls can chain.
    EXPECT_EQ(ok->ifOk([&](const std::string& v) { seen += "ok:" + v; }), ok);
    EXPECT_EQ(ok->ifErr([&](const IErrorPtr&) { seen += "bad"; }), ok);
    err->ifOk([&](const std::string&) { seen += "bad"; })->ifErr([&](const IErrorPtr& e) {
        seen += ",err:" + e->Message();
    });
    // Else calls a value callback on Ok and an error callback on Err. into always calls with both
    // arguments: on Err it gets the value "" and the error (",into:boom"), and on Ok it gets the
    // value and a null error (",into:v-").
    ok->Else([&](const std::string& v) { seen += ",else:" + v; });
    err->Else([&](const IErrorPtr& e) { seen += ",else:" + e->Message(); });
    err->into([&](const std::string& v, const IErrorPtr& e) { seen += ",into:" + v + (e ? e->Message() : "-"); });
    ok->into([&](const std::string& v, const IErrorPtr& e) { seen += ",into:" + v + (e ? e->Message() : "-"); });
    EXPECT_EQ(seen, "ok:v,err:boom,else:v,else:boom,into:boom,into:v-");
    // With arguments TError formats printf-style. With none the text is kept literally, so the "%"
    // in "100% plain" survives.
    EXPECT_EQ(TError("%s has %d digits", "key", 64).Message(), "key has 64 digits");
    EXPECT_EQ(TError("100% plain").Message(), "100% plain");
}

// A signer that was never Init'ed throws. Two separately initialised signers must produce the same
// r, s and rec for each hash, so signing is deterministic. s must not exceed half the order, rec
// must be 0 or 1, and across the 16 hashes both rec values have to occur.
TEST(EthereumSigner, DeterministicLowSWithRecoveryId) {
    TEthereumSigner unused;
    EXPECT_THROW(unused.GenerateSignature(TBytes32{}), EInvalidOperationCryptoException);

    const TPrivateKey key(kKey46);
    const TBigInteger half = halfCurveOrder(TKeyType::SECP256K1);
    int recs[2] = {0, 0};
    for (uint8_t i = 0; i < 16; ++i) {
        // Each hash is sha3 of the one-byte message i, converted to 32 bytes.
        TBytes32 hash = byteArrayToBytes32(sha3(TBytes{i}));
        TEthereumSigner a, b;
        a.Init(true, key.ToParameters());
        b.Init(true, key.ToParameters());
        TECDsaSignature s1 = a.GenerateSignature(hash), s2 = b.GenerateSignature(hash);
        EXPECT_EQ(s1.r, s2.r);
        EXPECT_EQ(s1.s, s2.s);
        EXPECT_EQ(s1.rec, s2.rec);
        EXPECT_LE(s1.s.CompareTo(half), 0);
        EXPECT_TRUE(isLowS(TKeyType::SECP256K1, s1.s));
        ASSERT_TRUE(s1.rec.GetInt32Value() == 0 || s1.rec.GetInt32Value() == 1);
        ++recs[s1.rec.GetInt32Value()];
        // The low-S signature verifies with the plain signer.
        TECDsaSigner verifier;
        // A plain ECDSA verifier, initialised with the public key, must accept the low-S
        // signature.
        verifier.Init(false, publicKeyFromPrivateKey(key.ToParameters()));
        EXPECT_TRUE(verifier.VerifySignature(bytes32ToByteArray(hash), s1.r, s1.s));
    }
    EXPECT_GT(recs[0], 0);
    EXPECT_GT(recs[1], 0);
    // s = n - 1 is high, and makeCanonical replaces it by n - s = 1. GetCurve returns null for
    // SECT283K1.
    TECDsaSignature high{TBigInteger::One(), curveOrder(TKeyType::SECP256K1).Subtract(TBigInteger::One()),
                         TBigInteger::Zero()};
    EXPECT_EQ(makeCanonical(TKeyType::SECP256K1, high).s, TBigInteger::One());
    EXPECT_EQ(TKeyTypeHelper::GetCurve(TKeyType::SECT283K1), nullptr);
}

// half = floor(n / 2) still counts as low. Anything above it is replaced by n - s, and because n
// is odd, half + 1 maps to half.
TEST(EthereumSigner, LowSBoundaryIsTheHalfOrderItself) {
    const TBigInteger n = curveOrder(TKeyType::SECP256K1);
    const TBigInteger half = n.ShiftRight(1);
    EXPECT_EQ(halfCurveOrder(TKeyType::SECP256K1), half);
    struct {
        TBigInteger s;
        bool low;
        TBigInteger canonical;
    } cases[] = {
        {TBigInteger::One(), true, TBigInteger::One()},
        {half, true, half},
        {half.Add(TBigInteger::One()), false, half},  // n is odd: n - (half + 1) = half
        {n.Subtract(TBigInteger::One()), false, TBigInteger::One()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s.ToString(16));
        EXPECT_EQ(isLowS(TKeyType::SECP256K1, c.s), c.low);
        // Replacing s keeps r and leaves the recovery id to the signer.
        TECDsaSignature canonical =
            makeCanonical(TKeyType::SECP256K1, TECDsaSignature{TBigInteger::Two(), c.s, TBigInteger::One()});
        EXPECT_EQ(canonical.s, c.canonical);
        EXPECT_EQ(canonical.r, TBigInteger::Two());
        EXPECT_EQ(canonical.rec, TBigInteger::One());
    }
}
