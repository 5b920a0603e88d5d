#pragma once
// Independent references of the Bitcoin tests: libsecp256k1 for public keys and
// signature checks, OpenSSL for SHA-256 and RIPEMD-160, python3-bitcoinlib for txids.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/ripemd.h>
#include <openssl/sha.h>
#include <secp256k1.h>

#include <cstdio>
#include <string>

#include "platform/Bytes.h"
#include "tests/support/CommandOutput.h"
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

// The BIP143 "Native P2SH-P2WPKH" example, signed: marker, flag and one witness.
inline const std::string kBip143SignedTx =
    "01000000000101db6b1b20aa0fd7b23880be2ecbd4a98130974cf4748fb66092ac4d3ceb1a5477010000001716001479091972186c449e"
    "b1ded22b78e40d009bdf0089feffffff02b8b4eb0b000000001976a914a457b684d7f0d539a46a45bbc043f35b59d0d96388ac0008af2f"
    "000000001976a914fd270b1ee6abcaea97fea7ad0402e8bd8ad6d77c88ac02473044022047ac8e878352d3ebbde1c94ce3a10d057c2417"
    "5747116f8288e5d794d12d482f0220217f36a485cae903c713331d877c1f64677e3622ad4010726870540656fe9dcb012103ad1d8e8921"
    "2f0b92c74d23bb710c00662ad1470198ac48c43f7d6f93a2a2687392040000";

// The txid of a serialised transaction as python3-bitcoinlib computes it (display order).
inline std::string BitcoinlibTxId(const std::string& hex) {
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from bitcoin.core import CTransaction, x, b2lx; "
        "print(b2lx(CTransaction.deserialize(x(sys.argv[1])).GetTxid()), end='')\" " +
        hex;
    return CommandOutput(command);
}

}  // namespace btc_test
