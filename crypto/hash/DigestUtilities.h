#pragma once
// Digests by name: "SHA256", "SHA-256", "RIPEMD160", "KECCAK256" and their aliases.
#include <map>
#include <string>
#include <vector>

#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/Digest.h"

// The digest mechanisms a name can select (in this order). Only SHA_256, RIPEMD160 and
// KECCAK_256 are built; the others raise "Digest \"%s\" not recognised." like an unknown name.
enum class TDigestAlgorithm {
    BLAKE2B_160,
    BLAKE2B_256,
    BLAKE2B_384,
    BLAKE2B_512,
    BLAKE2S_128,
    BLAKE2S_160,
    BLAKE2S_224,
    BLAKE2S_256,
    GOST3411,
    GOST3411_2012_256,
    GOST3411_2012_512,
    KECCAK_224,
    KECCAK_256,
    KECCAK_288,
    KECCAK_384,
    KECCAK_512,
    MD2,
    MD4,
    MD5,
    NONE,
    RIPEMD128,
    RIPEMD160,
    RIPEMD256,
    RIPEMD320,
    SHA_1,
    SHA_224,
    SHA_256,
    SHA_384,
    SHA_512,
    SHA_512_224,
    SHA_512_256,
    SHA3_224,
    SHA3_256,
    SHA3_384,
    SHA3_512,
    SHAKE128,
    SHAKE256,
    TIGER,
    WHIRLPOOL
};

class TDigestUtilities {
public:
    // A new, initialised digest for name (any letter case). Unknown names raise
    // ESecurityUtilityCryptoException "Digest \"<mechanism>\" not recognised.".
    static IDigestPtr GetDigest(const std::string& name);
    // Builds the alias and identifier tables; returns at once when they exist.
    // Thread-safe (runs once).
    static void Boot();
    // The mechanism name that name maps to (upper-cased name when there is no alias).
    static std::string GetMechanism(const std::string& name);
    // The dotted object identifier of a mechanism ("" when unknown).
    static std::string GetObjectIdentifier(const std::string& mechanism);
};
