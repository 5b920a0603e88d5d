// ECDSA signer, nonce calculators and the HMAC wrapper: RFC 6979 vectors, python3-ecdsa
// vectors, libsecp256k1 and OpenSSL as independent signers and verifiers.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/obj_mac.h>
#include <openssl/sha.h>

#include <fstream>
#include <set>
#include <sstream>

#include "EcdsaTestSupport.h"
#include "crypto/ec/endo/ECEndomorphism.h"
#include "crypto/ec/multiplier/Multipliers.h"
#include "crypto/ec/signer/DsaKCalculator.h"
#include "crypto/ec/signer/ECDsaSigner.h"
#include "crypto/ec/signer/HMac.h"
#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/DigestUtilities.h"
#include "tests/support/VectorFile.h"

using namespace ecdsa_test;

namespace {

// Hashes the raw bytes of the text with OpenSSL's one-shot SHA256 into a 32-byte buffer. The
// result is used directly as the message hash for the signers and as the message input of the HMAC
// calculator.
TBytes Sha256(const std::string& text) {
    TBytes out(32);
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data());
    return out;
}

// Resolves SHA-256 by name through TDigestUtilities, the same hash Sha256 applies to messages, so
// the deterministic nonces are derived with the hash the vectors assume.
IDigestPtr Sha256Digest() { return TDigestUtilities::GetDigest("SHA-256"); }

// The nonces come from THMacDsaKCalculator, so the same key and hash always give the same
// signature, which is what the vector comparisons depend on.
std::shared_ptr<TECDsaSigner> DeterministicSigner() {
    return std::make_shared<TECDsaSigner>(std::make_shared<THMacDsaKCalculator>(Sha256Digest()));
}

std::array<TBigInteger, 2> Sign(IDsa& signer, const IECDomainParametersPtr& domain, const TBigInteger& d,
                                const TBytes& hash) {
    // The signer keeps this key after Init, so later GenerateSignature calls on the same signer
    // sign with d again without another Init.
    signer.Init(true, std::make_shared<TECPrivateKeyParameters>("ECDSA", d, domain));
    return signer.GenerateSignature(hash);
}

// A signer initialised for verification under the public key of d.
std::shared_ptr<TECDsaSigner> Verifier(const IECDomainParametersPtr& domain, const TBigInteger& d) {
    // Built without a calculator, since only VerifySignature is called on it.
    auto verifier = std::make_shared<TECDsaSigner>();
    verifier->Init(false, TECKeyPairGenerator::GetCorrespondingPublicKey(
                              std::make_shared<TECPrivateKeyParameters>("ECDSA", d, domain)));
    return verifier;
}

bool Verify(const IECDomainParametersPtr& domain, const TBigInteger& d, const TBytes& hash, const TBigInteger& r,
            const TBigInteger& s) {
    // A new verifier per call, so no check depends on the Init state left by an earlier one.
    return Verifier(domain, d)->VerifySignature(hash, r, s);
}

// Maps an s above n/2 to n - s, the other valid s of the same signature. For example, with n =
// 101, n >> 1 is 50: s = 60 becomes 41, while s = 50 stays, since only values strictly greater are
// flipped.
TBigInteger LowS(const TBigInteger& s) { return s.CompareTo(N().ShiftRight(1)) > 0 ? N().Subtract(s) : s; }

// libsecp256k1's RFC 6979 signature (low s), as [r, s].
std::array<TBigInteger, 2> LibSign(const TBigInteger& d, const TBytes& hash) {
    // The key as exactly 32 big-endian bytes, left-padded with zeros. The null nonce function
    // makes libsecp256k1 use its default deterministic nonce.
    TBytes sk = TBigIntegers::AsUnsignedByteArray(32, d);
    secp256k1_ecdsa_signature sig;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(secp256k1_ecdsa_sign(Ctx(), &sig, hash.data(), sk.data(), nullptr, nullptr), 1);
    TBytes compact(64);
    secp256k1_ecdsa_signature_serialize_compact(Ctx(), compact.data(), &sig);
    // The compact form is r then s, 32 bytes each. Create(1, bytes, offset, 32) reads each half as
    // an unsigned integer.
    return {TBigInteger::Create(1, compact, 0, 32), TBigInteger::Create(1, compact, 32, 32)};
}

// libsecp256k1 verification; it accepts only low s, so s is normalised first.
bool LibVerify(const TBigInteger& d, const TBytes& hash, const TBigInteger& r, const TBigInteger& s) {
    TBytes compact = TBigIntegers::AsUnsignedByteArray(32, r);
    TBytes sBytes = TBigIntegers::AsUnsignedByteArray(32, LowS(s));
    compact.insert(compact.end(), sBytes.begin(), sBytes.end());
    secp256k1_ecdsa_signature sig;
    // Parsing fails when r or s does not fit below the order, so out-of-range values yield false
    // instead of a verification.
    if (!secp256k1_ecdsa_signature_parse_compact(Ctx(), &sig, compact.data())) return false;
    TBytes pubBytes = LibPublicKey(d);
    secp256k1_pubkey pub;
    // The public key of d, in the serialised form from the support code, parsed into
    // libsecp256k1's internal type before verifying.
    if (!secp256k1_ec_pubkey_parse(Ctx(), &pub, pubBytes.data(), pubBytes.size())) return false;
    return secp256k1_ecdsa_verify(Ctx(), &sig, hash.data(), &pub) == 1;
}

// OpenSSL verification on secp256k1 (accepts either half for s).
bool OpenSslVerify(const TBytes& pubBytes, const TBytes& hash, const TBigInteger& r, const TBigInteger& s) {
    EC_KEY* key = EC_KEY_new_by_curve_name(NID_secp256k1);
    EC_POINT* q = EC_POINT_new(EC_KEY_get0_group(key));
    // The key carries only the public point, decoded from its octet encoding. No private key is
    // needed for verification.
    EC_POINT_oct2point(EC_KEY_get0_group(key), q, pubBytes.data(), pubBytes.size(), nullptr);
    EC_KEY_set_public_key(key, q);
    // r and s as minimal unsigned big-endian bytes. ECDSA_SIG_set0 takes ownership of the two
    // BIGNUMs, so freeing sig releases them too.
    TBytes rb = r.ToByteArrayUnsigned(), sb = s.ToByteArrayUnsigned();
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_bin2bn(rb.data(), static_cast<int>(rb.size()), nullptr),
                   BN_bin2bn(sb.data(), static_cast<int>(sb.size()), nullptr));
    // ECDSA_do_verify returns 1 for a valid signature, 0 for an invalid one and -1 on error, so
    // only 1 counts as success.
    const int ok = ECDSA_do_verify(hash.data(), static_cast<int>(hash.size()), sig, key);
    ECDSA_SIG_free(sig);
    // EC_KEY_set_public_key stored its own copy of the point, so q is still owned here and must be
    // freed separately.
    EC_POINT_free(q);
    EC_KEY_free(key);
    return ok == 1;
}

}  // namespace

// RFC 6979 appendix A.2.5: P-256 with SHA-256, on the generic prime-field curve.
TEST(EcdsaRfc6979, P256Sha256Vectors) {
    const TP256& p = P256();
    const TBigInteger x = BI("C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721");
    struct Vector {
        const char* message;
        const char* k;
        const char* r;
        const char* s;
    };
    const Vector vectors[] = {
        {"sample", "A6E3C57DD01ABE90086538398355DD4C3B17AA873382B0F24D6129493D8AAD60",
         "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716",
         "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8"},
        {"test", "D16B6AE827F17175E040871A1C7EC3500192C4C92677336EC2537ACAEE0008E0",
         "F1ABB023518351CD71D881567B1EA663ED3EFCF6C5132B354F28D3B0B7D38367",
         "019F4113742A2B14BD25926B49C649155F267E60D3814B4C0CC84250E46F0083"},
    };
    // The derived public key is checked against the vector's uncompressed encoding before any
    // signing, so a key-derivation error shows up apart from signature mismatches.
    auto pub =
        TECKeyPairGenerator::GetCorrespondingPublicKey(std::make_shared<TECPrivateKeyParameters>("ECDSA", x, p.domain));
    EXPECT_EQ(ToHex(pub->GetQ()->GetEncoded(false)),
              "0460fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb6"
              "7903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f5177a3c294d4462299");
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.message);
        const TBytes hash = Sha256(v.message);
        // A fresh calculator per message. Its first NextK after Init(order, key, hash) must equal
        // the vector's k.
        THMacDsaKCalculator calculator(Sha256Digest());
        EXPECT_TRUE(calculator.GetIsDeterministic());
        calculator.Init(p.n, x, hash);
        EXPECT_TRUE(calculator.NextK().Equals(BI(v.k)));

        auto signer = DeterministicSigner();
        auto rs = Sign(*signer, p.domain, x, hash);
        EXPECT_TRUE(rs[0].Equals(BI(v.r)));
        EXPECT_TRUE(rs[1].Equals(BI(v.s)));
        // The same key and message give the same signature again.
        auto again = signer->GenerateSignature(hash);
        EXPECT_TRUE(again[0].Equals(rs[0]) && again[1].Equals(rs[1]));

        // Verification uses the public key checked above, and a different message hash under the
        // same r and s must fail.
        TECDsaSigner verifier;
        verifier.Init(false, pub);
        EXPECT_TRUE(verifier.VerifySignature(hash, rs[0], rs[1]));
        EXPECT_FALSE(verifier.VerifySignature(Sha256("other"), rs[0], rs[1]));
    }
}

// Vectors of python3-ecdsa's sign_digest_deterministic (data/gen_secp256k1_rfc6979.py).
TEST(EcdsaRfc6979, Secp256k1MatchesPythonEcdsaOnBothCurves) {
    int count = 0;
    bool sawHighS = false;
    for (const TVectorLine& vector : ReadVectorFile("secp256k1_rfc6979.txt")) {
        SCOPED_TRACE(vector.text);
        ASSERT_EQ(vector.fields.size(), 4u);
        const std::string &d = vector.fields[0], &hash = vector.fields[1], &r = vector.fields[2], &s = vector.fields[3];
        // Lines alternate between the Custom() and Sec() parameter sets, so each of them is
        // checked against 16 of the 32 lines.
        const IX9ECParametersPtr x9 = (count % 2 == 0) ? Custom() : Sec();
        auto domain = Domain(x9);
        auto rs = Sign(*DeterministicSigner(), domain, BI(d), Hex(hash));
        EXPECT_EQ(rs[0].ToString(16), BI(r).ToString(16));
        EXPECT_EQ(rs[1].ToString(16), BI(s).ToString(16));  // s as computed, not normalised
        // At least one vector must produce an s above n/2. Together with the raw comparison above,
        // this shows the signer does not normalise s itself.
        sawHighS = sawHighS || rs[1].CompareTo(N().ShiftRight(1)) > 0;
        EXPECT_TRUE(Verify(domain, BI(d), Hex(hash), rs[0], rs[1]));
        ++count;
    }
    // Exactly 32 lines are required, so a truncated or empty vector file fails instead of passing
    // with nothing checked.
    EXPECT_EQ(count, 32);
    EXPECT_TRUE(sawHighS);
}

TEST(EcdsaRfc6979, Secp256k1MatchesLibsecp256k1AfterLowSNormalisation) {
    TScalarSource src(21);
    for (int i = 0; i < 12; ++i) {
        const TBigInteger d = src.Scalar();
        const TBytes hash = src.Bytes32();
        // Odd rounds sign on Sec() and even ones on Custom(), with keys and hashes taken from
        // TScalarSource.
        auto ours = Sign(*DeterministicSigner(), Domain(i % 2 ? Sec() : Custom()), d, hash);
        auto theirs = LibSign(d, hash);
        EXPECT_TRUE(ours[0].Equals(theirs[0]));
        // r must match exactly. Our s may be the high one, so it is compared after LowS, because
        // libsecp256k1 emits only low s.
        EXPECT_TRUE(LowS(ours[1]).Equals(theirs[1]));
    }
}

TEST(EcdsaRandom, SignaturesVerifyWithLibsecp256k1AndOpenSsl) {
    TScalarSource src(31);
    for (int i = 0; i < 6; ++i) {
        const TBigInteger d = src.Scalar();
        const TBytes hash = src.Bytes32();
        auto domain = Domain(i % 2 ? Sec() : Custom());
        // Default-constructed, so nonces are random: two signatures of the same hash must differ
        // in r, since an equal r would mean a repeated k.
        TECDsaSigner signer;  // random nonces
        auto first = Sign(signer, domain, d, hash);
        auto second = signer.GenerateSignature(hash);
        EXPECT_FALSE(first[0].Equals(second[0]));
        auto verifier = Verifier(domain, d);
        for (const auto& rs : {first, second}) {
            EXPECT_TRUE(LibVerify(d, hash, rs[0], rs[1]));
            // OpenSSL gets s exactly as produced, high or low, while LibVerify normalises it
            // first.
            EXPECT_TRUE(OpenSslVerify(LibPublicKey(d), hash, rs[0], rs[1]));
            EXPECT_TRUE(verifier->VerifySignature(hash, rs[0], rs[1]));
            // n - s is the other valid s.
            EXPECT_TRUE(verifier->VerifySignature(hash, rs[0], N().Subtract(rs[1])));
        }
    }
}

TEST(EcdsaVerify, AcceptsLibsecp256k1SignaturesAndRejectsAlteredOnes) {
    TScalarSource src(41);
    const TBigInteger one = TBigInteger::One();
    for (int i = 0; i < 6; ++i) {
        const TBigInteger d = src.Scalar();
        const TBytes hash = src.Bytes32();
        auto domain = Domain(i % 2 ? Sec() : Custom());
        // The signature comes from libsecp256k1, so s is the low one, and our verifier must accept
        // it on either parameter set.
        auto rs = LibSign(d, hash);
        const TBigInteger& r = rs[0];
        const TBigInteger& s = rs[1];
        auto verifier = Verifier(domain, d);
        EXPECT_TRUE(verifier->VerifySignature(hash, r, s));

        TBytes flipped = hash;
        // One bit of hash byte i, for i from 0 to 5, changes, so each round alters a different
        // position.
        flipped[i] ^= 0x01;
        // Every entry must fail: r or s off by one, r and s swapped, a zero value, a value equal
        // to n, r + n and -r. The r + n case is congruent to r modulo n, so its failure shows the
        // verifier range-checks r rather than reducing it.
        const std::pair<TBigInteger, TBigInteger> altered[] = {
            {r.Add(one), s}, {r, s.Add(one)}, {s, r},          {TBigInteger::Zero(), s}, {r, TBigInteger::Zero()},
            {N(), s},        {r, N()},        {r.Add(N()), s}, {r.Negate(), s}};
        for (const auto& [ra, sa] : altered) EXPECT_FALSE(verifier->VerifySignature(hash, ra, sa));
        EXPECT_FALSE(verifier->VerifySignature(flipped, r, s));
        // d + 1 has a different public key, so the same signature must not verify under it.
        EXPECT_FALSE(Verify(domain, d.Add(one), hash, r, s));  // another key
    }
}

TEST(EcdsaSigner, InitAndStateErrors) {
    auto domain = Domain(Custom());
    auto priv = std::make_shared<TECPrivateKeyParameters>("ECDSA", BI("1234"), domain);
    auto pub = TECKeyPairGenerator::GetCorrespondingPublicKey(priv);
    TECDsaSigner signer;
    EXPECT_EQ(signer.GetAlgorithmName(), "ECDSA");
    ExpectThrowMessage<EInvalidKeyCryptoException>([&] { signer.Init(true, pub); },
                                                   "EC Private Key Required for Signing");
    ExpectThrowMessage<EInvalidKeyCryptoException>([&] { signer.Init(false, priv); },
                                                   "EC Public Key Required for Verification");
    // A bare TKeyParameter is neither EC key type, so a signing Init rejects it with the same
    // message as a public key.
    ExpectThrowMessage<EInvalidKeyCryptoException>(
        [&] { signer.Init(true, std::make_shared<TKeyParameter>(Hex("00112233"))); },
        "EC Private Key Required for Signing");

    // Only signing unwraps a key that carries a random source.
    ExpectThrowMessage<EInvalidKeyCryptoException>(
        [&] { signer.Init(false, std::make_shared<TParametersWithRandom>(pub, TSecureRandom::Create())); },
        "EC Public Key Required for Verification");

    // Signing without a signing Init, or after a verifying one, is refused.
    EXPECT_THROW(TECDsaSigner().GenerateSignature(Sha256("x")), EInvalidOperationCryptoException);
    signer.Init(false, pub);
    // After a verifying Init the signer has no private key, so signing throws. GetOrder still
    // reports the domain's n.
    EXPECT_THROW(signer.GenerateSignature(Sha256("x")), EInvalidOperationCryptoException);
    EXPECT_TRUE(signer.GetOrder().Equals(N()));

    // A key wrapped with a random source is unwrapped.
    signer.Init(true, std::make_shared<TParametersWithRandom>(priv, TSecureRandom::Create()));
    auto rs = signer.GenerateSignature(Sha256("wrapped"));
    EXPECT_TRUE(Verify(domain, BI("1234"), Sha256("wrapped"), rs[0], rs[1]));

    // Random source only when the calculator needs one.
    EXPECT_EQ(signer.InitSecureRandom(false, TSecureRandom::Create()), nullptr);
    auto provided = TSecureRandom::Create();
    EXPECT_EQ(signer.InitSecureRandom(true, provided), provided);
    EXPECT_NE(signer.InitSecureRandom(true, nullptr), nullptr);
}

TEST(EcdsaSigner, CalculateEAndDenominator) {
    TECDsaSigner signer;
    TBytes m33 = Hex("0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F2021");
    TBytes m20 = Hex("FF02030405060708090A0B0C0D0E0F1011121314");
    // A hash longer than the 256-bit order keeps only its leftmost 256 bits, so the 33-byte input
    // becomes its first 32 bytes.
    EXPECT_TRUE(signer.CalculateE(N(), m33).Equals(TBigInteger::Create(1, m33, 0, 32)));  // last 8 bits dropped
    // A 20-byte hash is shorter than n and is taken whole. Its leading 0xFF is read as unsigned,
    // not as a sign.
    EXPECT_TRUE(signer.CalculateE(N(), m20).Equals(TBigInteger::Create(1, m20)));
    // Not reduced modulo n.
    TBytes ff(32, 0xFF);
    EXPECT_TRUE(signer.CalculateE(N(), ff).Equals(TBigInteger::Create(1, ff)));

    // Doubling G gives a point whose first Z coordinate is compared against each denominator.
    IECPointPtr p = Custom()->GetG()->Twice();
    auto z = p->GetZCoord(0);
    // By coordinate-system number: 1, 6 and 7 return Z, while 2, 3 and 4 return Z squared. 0 and 5
    // return null.
    for (int coord : {1, 6, 7}) EXPECT_TRUE(signer.GetDenominator(coord, p)->Equals(z));
    for (int coord : {2, 3, 4}) EXPECT_TRUE(signer.GetDenominator(coord, p)->Equals(z->Square()));
    for (int coord : {0, 5}) EXPECT_EQ(signer.GetDenominator(coord, p), nullptr);
}

TEST(DsaKCalculators, ModesAndRange) {
    TRandomDsaKCalculator random;
    EXPECT_FALSE(random.GetIsDeterministic());
    // Each calculator refuses the Init form of the other mode, and both raise the same message.
    ExpectThrowMessage<EInvalidOperationCryptoException>([&] { random.Init(N(), BI("5"), Sha256("m")); },
                                                         "Operation not Supported");
    THMacDsaKCalculator hmac(Sha256Digest());
    ExpectThrowMessage<EInvalidOperationCryptoException>([&] { hmac.Init(N(), TSecureRandom::Create()); },
                                                         "Operation not Supported");

    // A small order: every k is in [1, n - 1]; the random draws differ.
    const TBigInteger small = BI("65");  // 101
    // With n = 101 only the values 1 to 100 are possible. 200 draws must all fall in that range
    // and give more than 20 distinct values.
    random.Init(small, TSecureRandom::Create());
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        TBigInteger k = random.NextK();
        EXPECT_GT(k.GetSignValue(), 0);
        EXPECT_LT(k.CompareTo(small), 0);
        seen.insert(k.ToString());
    }
    EXPECT_GT(seen.size(), 20u);

    // The deterministic sequence: retries continue from V and stay in range; the first k
    // depends only on n, d and the message.
    hmac.Init(small, BI("7"), Sha256("m"));
    std::vector<std::string> first;
    for (int i = 0; i < 5; ++i) {
        TBigInteger k = hmac.NextK();
        EXPECT_GT(k.GetSignValue(), 0);
        EXPECT_LT(k.CompareTo(small), 0);
        first.push_back(k.ToString());
    }
    // Re-initialising with the same n, d and hash must replay the same five values, including the
    // retries after the first.
    hmac.Init(small, BI("7"), Sha256("m"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hmac.NextK().ToString(), first[static_cast<size_t>(i)]);
}

// A calculator that cannot yield any k (not initialised, or an order of 1 or 0) raises
// instead of looping for ever.
TEST(DsaKCalculators, NoPossibleKRaisesInsteadOfLooping) {
    struct Case {
        const char* name;
        std::function<IDsaKCalculatorPtr()> make;
    };
    const Case cases[] = {
        {"random, no Init", [] { return std::make_shared<TRandomDsaKCalculator>(); }},
        {"hmac, no Init", [] { return std::make_shared<THMacDsaKCalculator>(Sha256Digest()); }},
        {"random, n = 1",
         [] {
             auto c = std::make_shared<TRandomDsaKCalculator>();
             c->Init(TBigInteger::One(), TSecureRandom::Create());
             return c;
         }},
        {"random, n = 0",
         [] {
             auto c = std::make_shared<TRandomDsaKCalculator>();
             c->Init(TBigInteger::Zero(), TSecureRandom::Create());
             return c;
         }},
        {"hmac, n = 1",
         [] {
             auto c = std::make_shared<THMacDsaKCalculator>(Sha256Digest());
             c->Init(TBigInteger::One(), BI("1"), Sha256("m"));
             return c;
         }},
    };
    // Each case must throw on NextK. Looping for ever would hang the test instead of failing it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDsaKCalculatorPtr calculator = c.make();
        ExpectThrowMessage<EInvalidOperationCryptoException>([&] { calculator->NextK(); }, "Operation not Supported");
    }
    // The smallest usable order still works: n = 2 gives k = 1.
    THMacDsaKCalculator two(Sha256Digest());
    // With n = 2 the range [1, n - 1] holds only 1, so whatever the HMAC output, NextK must return
    // 1.
    two.Init(TBigInteger::Two(), TBigInteger::One(), Sha256("m"));
    EXPECT_TRUE(two.NextK().Equals(TBigInteger::One()));
}

TEST(HMac, Rfc4231AndBufferRules) {
    THMac mac(Sha256Digest());
    EXPECT_EQ(mac.GetAlgorithmName(), "SHA2_256/HMAC");
    EXPECT_EQ(mac.GetMacSize(), 32);
    EXPECT_EQ(mac.GetUnderlyingDigest()->GetDigestSize(), 32);
    const std::string expected = "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843";  // RFC 4231 case 2
    const std::string text = "what do ya want for nothing?";
    const TBytes data(text.begin(), text.end());

    // DoFinal writes 32 bytes, returns the count and leaves the key in place for the next message.
    mac.Init(std::make_shared<TKeyParameter>(TBytes{'J', 'e', 'f', 'e'}));
    mac.BlockUpdate(data, 0, static_cast<int32_t>(data.size()));
    TBytes out(32);
    EXPECT_EQ(mac.DoFinal(out, 0), 32);
    EXPECT_EQ(ToHex(out), expected);

    // Ready for the next message under the same key; byte-wise updates; Reset discards.
    mac.Update('x');
    mac.Reset();
    for (uint8_t b : data) mac.Update(b);
    EXPECT_EQ(ToHex(mac.DoFinal()), expected);

    // Offsets: 32 bytes from offset 9 of a 41-byte array.
    mac.BlockUpdate(data, 0, static_cast<int32_t>(data.size()));
    // 9 + 32 = 41, so the MAC exactly fills the array's tail, and byte 8 must keep its 0xAA.
    TBytes wide(41, 0xAA);
    EXPECT_EQ(mac.DoFinal(wide, 9), 32);
    EXPECT_EQ(ToHex(TBytes(wide.begin() + 9, wide.end())), expected);
    EXPECT_EQ(wide[8], 0xAA);

    TBytes short31(31);
    // A 31-byte buffer at offset 0, or offset 10 in 41 bytes, leaves 31 bytes of room, one short
    // of 32.
    ExpectThrowMessage<EDataLengthCryptoException>([&] { mac.DoFinal(short31, 0); }, "Output Buffer Too Short");
    ExpectThrowMessage<EDataLengthCryptoException>([&] { mac.DoFinal(wide, 10); }, "Output Buffer Too Short");
}

// A point R = u1·G + u2·Q whose x lies in [n, p): r = x - n, so only the candidate r + n
// of the projective comparison matches. The public key is solved for from a chosen R.
TEST(EcdsaVerify, MatchesWhenXOfTheSumExceedsTheOrder) {
    for (const auto& x9 : {Custom(), Sec()}) {
        IECCurvePtr c = x9->GetCurve();
        IECPointPtr R;
        // Tries x = n + 1, n + 2 and so on. DecodePoint throws when no curve point has that x, so
        // the loop runs until one decodes. The 0x02 prefix selects the point with even y.
        for (int i = 1; !R; ++i) {  // r = x - n must not be 0
            TBytes enc = TBigIntegers::AsUnsignedByteArray(32, N().Add(TBigInteger::ValueOf(i)));
            enc.insert(enc.begin(), 0x02);
            try {
                R = c->DecodePoint(enc);
            } catch (const EArgumentCryptoException&) {
            }
        }
        // Since x lies in [n, p), x - n is a valid r below n. The verifier must therefore also
        // compare against r + n to accept it.
        const TBigInteger r = R->GetAffineXCoord()->ToBigInteger().Subtract(N());
        const TBytes hash = Sha256("x above n");
        // For a 256-bit order CalculateE takes the full 32-byte hash, so e here equals the value
        // the verifier derives.
        const TBigInteger e = TBigInteger::Create(1, hash);
        // With s = 1: u1 = e, u2 = r, so Q = (R - e·G) / r.
        TGlvMultiplier glv(c, std::dynamic_pointer_cast<IGlvEndomorphism>(c->GetEndomorphism()));
        // Q = (R - e·G)·r⁻¹ mod n. Verification with s = 1 then computes e·G + r·Q = R. Normalize
        // gives the affine point that the key and its encoding need.
        IECPointPtr Q = glv.Multiply(R->Subtract(glv.Multiply(x9->GetG(), e)), r.ModInverse(N()))->Normalize();

        auto domain = Domain(x9);
        TECDsaSigner verifier;
        verifier.Init(false, std::make_shared<TECPublicKeyParameters>("ECDSA", Q, domain));
        EXPECT_TRUE(verifier.VerifySignature(hash, r, TBigInteger::One()));
        // r + 1 matches neither x nor x - n, so it must be rejected even though the point R is the
        // same.
        EXPECT_FALSE(verifier.VerifySignature(hash, r.Add(TBigInteger::One()), TBigInteger::One()));
        // OpenSSL must accept the same signature, which confirms the constructed case
        // independently.
        EXPECT_TRUE(OpenSslVerify(Q->GetEncoded(false), hash, r, TBigInteger::One()));
    }
}
