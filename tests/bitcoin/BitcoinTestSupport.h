#pragma once
// Independent references of the Bitcoin tests: libsecp256k1 for public keys and
// signature checks, OpenSSL for SHA-256 and RIPEMD-160.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/ripemd.h>
#include <openssl/sha.h>
#include <secp256k1.h>

#include <string>

#include "platform/Bytes.h"
#include "tests/support/HexText.h"

namespace btc_test {

inline secp256k1_context* Ctx() {
    static secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN | SECP256K1_CONTEXT_VERIFY);
    return ctx;
}

// Compressed public key of a 32-byte secret, lower-case hex ("" when libsecp256k1 refuses it).
inline std::string LibCompressedPublicKey(const TBytes& secret) {
    secp256k1_pubkey pk;
    if (!secp256k1_ec_pubkey_create(Ctx(), &pk, secret.data())) return "";
    TBytes out(33);
    size_t len = out.size();
    secp256k1_ec_pubkey_serialize(Ctx(), out.data(), &len, &pk, SECP256K1_EC_COMPRESSED);
    return ToHex(out);
}

inline TBytes OpenSslHash160(const TBytes& data) {
    unsigned char sha[32];
    SHA256(data.data(), data.size(), sha);
    TBytes out(20);
    RIPEMD160(sha, 32, out.data());
    return out;
}

inline TBytes OpenSslDoubleSha256(const TBytes& data) {
    unsigned char once[32];
    SHA256(data.data(), data.size(), once);
    TBytes out(32);
    SHA256(once, 32, out.data());
    return out;
}

// Whether der (without the sighash byte) is a valid signature of hash under the
// compressed public key; lowS tells whether s was already in the lower half.
inline bool LibVerifyDer(const TBytes& publicKey, const TBytes& hash, const TBytes& der, bool* lowS = nullptr) {
    secp256k1_pubkey pk;
    if (!secp256k1_ec_pubkey_parse(Ctx(), &pk, publicKey.data(), publicKey.size())) return false;
    secp256k1_ecdsa_signature sig;
    if (!secp256k1_ecdsa_signature_parse_der(Ctx(), &sig, der.data(), der.size())) return false;
    secp256k1_ecdsa_signature normalised;
    bool wasHigh = secp256k1_ecdsa_signature_normalize(Ctx(), &normalised, &sig) == 1;
    if (lowS) *lowS = !wasHigh;
    return secp256k1_ecdsa_verify(Ctx(), &normalised, hash.data(), &pk) == 1;
}

}  // namespace btc_test
