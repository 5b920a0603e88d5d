/*
 * Collects the helpers shared by the ECDSA tests: big integers from hex, the two secp256k1
 * parameter registries, a P-256 curve built once from fixed constants, a seeded scalar source, and
 * wrappers around libsecp256k1 that return uncompressed encodings to compare against. The
 * function-local statics in N, P256 and Ctx are built on first call and then shared by every test
 * in the binary. LibPublicKey and LibMultiply return an empty vector when libsecp256k1 rejects an
 * input, so comparing that result with a 65-byte encoding fails the check instead of crashing.
 */
#pragma once
// Shared helpers of the multiplier, key-parameter and signer tests: hex, the two
// secp256k1 registries, a P-256 curve built from its constants, random scalars, and
// libsecp256k1 as an independent reference.
#include <secp256k1.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/bigint/BigIntegers.h"
#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/ec/curve/FpCurve.h"
#include "crypto/ec/secp256k1/NamedCurves.h"
#include "crypto/ec/signer/ECKeyParameters.h"
#include "platform/Bytes.h"
#include "tests/support/HexText.h"

namespace ecdsa_test {

// Parses base-16 text.
inline TBigInteger BI(const std::string& hex) { return TBigInteger::Create(hex, 16); }

// Custom and Sec fetch secp256k1 from two registries. The tests expect distinct curve objects that
// still compare equal.
inline IX9ECParametersPtr Custom() { return TCustomNamedCurves::GetByName("secp256k1"); }
inline IX9ECParametersPtr Sec() { return TSecNamedCurves::GetByName("secp256k1"); }

inline const TBigInteger& N() {
    // Serves as the order of secp256k1's G: Scalar draws below it, and CombMultiplier.EdgeScalars
    // expects N()·G to be infinity.
    static const TBigInteger n = BI("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141");
    return n;
}

inline IECDomainParametersPtr Domain(const IX9ECParametersPtr& x9) {
    // Copies curve, G, n, cofactor and seed from an X9 record into new domain parameters. Each
    // call makes a new object, which the equality tests depend on.
    return std::make_shared<TECDomainParameters>(x9->GetCurve(), x9->GetG(), x9->GetN(), x9->GetH(), x9->GetSeed());
}

// NIST P-256 on the generic prime-field curve (SEC 2 / FIPS 186 constants).
struct TP256 {
    std::shared_ptr<TFpCurve> curve;
    IECPointPtr G;
    TBigInteger n;
    IECDomainParametersPtr domain;
};

inline const TP256& P256() {
    // An immediately invoked lambda fills the static once. Initialization of a function-local
    // static is thread-safe in C++11 and later.
    static const TP256 p256 = [] {
        TP256 r;
        TBigInteger p = BI("FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF");
        TBigInteger a = BI("FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFC");
        TBigInteger b = BI("5AC635D8AA3A93E7B3EBBD55769886BC651D06B0CC53B0F63BCE3C3E27D2604B");
        r.n = BI("FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551");
        r.curve = TFpCurve::Create(p, a, b, r.n, TBigInteger::One());
        r.G = r.curve->CreatePoint(BI("6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296"),
                                   BI("4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5"));
        // This domain is built without a cofactor or seed argument.
        r.domain = std::make_shared<TECDomainParameters>(r.curve, r.G, r.n);
        return r;
    }();
    return p256;
}

// Deterministic random scalars in [1, n - 1].
class TScalarSource {
public:
    explicit TScalarSource(uint64_t seed) : Frng(seed) {}
    TBytes Bytes32() {
        TBytes b(32);
        // Each byte keeps the low 8 bits of one 64-bit draw, so a fixed seed gives a fixed byte
        // stream.
        for (auto& x : b) x = static_cast<uint8_t>(Frng());
        return b;
    }
    TBigInteger Scalar() {
        for (;;) {
            // Sign 1 reads the 32 bytes as an unsigned magnitude in [0, 2^256). The loop discards
            // 0 and anything at or above N, leaving values in [1, N - 1].
            TBigInteger k = TBigInteger::Create(1, Bytes32());
            if (k.GetSignValue() > 0 && k.CompareTo(N()) < 0) return k;
        }
    }

private:
    std::mt19937_64 Frng;
};

inline secp256k1_context* Ctx() {
    // Created on first use and never destroyed, so one context serves every call for the life of
    // the process.
    static secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN | SECP256K1_CONTEXT_VERIFY);
    return ctx;
}

// libsecp256k1's uncompressed encoding of k·G (k in [1, n - 1]).
inline TBytes LibPublicKey(const TBigInteger& k) {
    // Left-pads to 32 big-endian bytes, as libsecp256k1 takes secret keys. If k is outside [1, n -
    // 1], pubkey_create fails and an empty vector is returned.
    TBytes sk = TBigIntegers::AsUnsignedByteArray(32, k);
    secp256k1_pubkey pk;
    if (!secp256k1_ec_pubkey_create(Ctx(), &pk, sk.data())) return {};
    TBytes out(65);
    size_t len = out.size();
    // len starts at 65, the uncompressed size, and the output buffer has exactly that room.
    secp256k1_ec_pubkey_serialize(Ctx(), out.data(), &len, &pk, SECP256K1_EC_UNCOMPRESSED);
    return out;
}

// libsecp256k1's uncompressed encoding of k·P for an encoded point P.
inline TBytes LibMultiply(const TBytes& encodedP, const TBigInteger& k) {
    secp256k1_pubkey pk;
    // A parse failure, such as an encoding of the wrong length or a point off the curve, returns
    // empty.
    if (!secp256k1_ec_pubkey_parse(Ctx(), &pk, encodedP.data(), encodedP.size())) return {};
    TBytes tweak = TBigIntegers::AsUnsignedByteArray(32, k);
    // The scalar is passed as a 32-byte tweak. A zero or out-of-range tweak fails and returns
    // empty.
    if (!secp256k1_ec_pubkey_tweak_mul(Ctx(), &pk, tweak.data())) return {};
    TBytes out(65);
    size_t len = out.size();
    secp256k1_ec_pubkey_serialize(Ctx(), out.data(), &len, &pk, SECP256K1_EC_UNCOMPRESSED);
    return out;
}

inline TBytes Enc(const IECPointPtr& p) { return p->Normalize()->GetEncoded(false); }

// Runs f and checks that it raises E with exactly the given message.
template <typename E>
void ExpectThrowMessage(const std::function<void()>& f, const std::string& message) {
    try {
        f();
        // Reached only when f returns normally. ADD_FAILURE is non-fatal, so the calling test
        // continues.
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), message);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception kind: " << e.what() << " (expected: " << message << ")";
    }
}

}  // namespace ecdsa_test
