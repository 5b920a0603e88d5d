/*
 * Resolves digest names and object identifiers to mechanism names and builds digests for a few of
 * them. Three maps are built once on first use and only read afterwards: aliases and identifiers
 * to mechanisms, mechanisms to identifiers, and enumeration names to TDigestAlgorithm values.
 * GetDigest chains them: the name is upper-cased and resolved to a mechanism, '-' and '/' become
 * '_' to form an enumeration name, and a switch picks a THashFactory hash to wrap in TDigest. A
 * name that resolves but has no case in the switch raises the same exception as an unknown name.
 */
#include "crypto/hash/DigestUtilities.h"

#include <mutex>
#include <utility>

#include "crypto/hash/HashFactory.h"

namespace {

// Lookups are exact and case-sensitive; GetMechanism upper-cases its input first,
// GetObjectIdentifier does not.
struct TTables {
    std::map<std::string, std::string> algorithms;   // upper-case alias -> mechanism
    std::map<std::string, std::string> oids;         // mechanism -> object identifier
    std::map<std::string, TDigestAlgorithm> byName;  // enumeration name -> value
};

std::once_flag gBootOnce;
// Stays null until BuildTables has filled every map; it is read only through Tables.
TTables* gTables = nullptr;

// emplace keeps the first value for a key, so a repeated key later in a table would be ignored.
void BuildTables() {
    auto* t = new TTables();
    // Alias keys map to mechanism names; the mechanism may add a hyphen ("SHA256" to "SHA-256") or
    // drop one ("RIPEMD-160" to "RIPEMD160"), and "NONE" maps to itself.
    const std::pair<const char*, const char*> aliases[] = {{"NONE", "NONE"},
                                                           {"SHA1", "SHA-1"},
                                                           {"SHA224", "SHA-224"},
                                                           {"SHA256", "SHA-256"},
                                                           {"SHA384", "SHA-384"},
                                                           {"SHA512", "SHA-512"},
                                                           {"SHA512/224", "SHA-512/224"},
                                                           {"SHA512/256", "SHA-512/256"},
                                                           {"RIPEMD-128", "RIPEMD128"},
                                                           {"RIPEMD-160", "RIPEMD160"},
                                                           {"RIPEMD-256", "RIPEMD256"},
                                                           {"RIPEMD-320", "RIPEMD320"},
                                                           {"KECCAK224", "KECCAK-224"},
                                                           {"KECCAK256", "KECCAK-256"},
                                                           {"KECCAK288", "KECCAK-288"},
                                                           {"KECCAK384", "KECCAK-384"},
                                                           {"KECCAK512", "KECCAK-512"}};
    for (const auto& [key, mechanism] : aliases) t->algorithms.emplace(key, mechanism);

    // Published object identifiers of the digests (and the two GOST 2012 HMACs).
    const std::pair<const char*, const char*> identifiers[] = {{"MD2", "1.2.840.113549.2.2"},
                                                               {"MD4", "1.2.840.113549.2.4"},
                                                               {"MD5", "1.2.840.113549.2.5"},
                                                               {"SHA-1", "1.3.14.3.2.26"},
                                                               {"SHA-224", "2.16.840.1.101.3.4.2.4"},
                                                               {"SHA-256", "2.16.840.1.101.3.4.2.1"},
                                                               {"SHA-384", "2.16.840.1.101.3.4.2.2"},
                                                               {"SHA-512", "2.16.840.1.101.3.4.2.3"},
                                                               {"SHA-512/224", "2.16.840.1.101.3.4.2.5"},
                                                               {"SHA-512/256", "2.16.840.1.101.3.4.2.6"},
                                                               {"RIPEMD128", "1.3.36.3.2.2"},
                                                               {"RIPEMD160", "1.3.36.3.2.1"},
                                                               {"RIPEMD256", "1.3.36.3.2.3"},
                                                               {"GOST3411", "1.2.643.2.2.9"},
                                                               {"SHA3-224", "2.16.840.1.101.3.4.2.7"},
                                                               {"SHA3-256", "2.16.840.1.101.3.4.2.8"},
                                                               {"SHA3-384", "2.16.840.1.101.3.4.2.9"},
                                                               {"SHA3-512", "2.16.840.1.101.3.4.2.10"},
                                                               {"SHAKE128", "2.16.840.1.101.3.4.2.11"},
                                                               {"SHAKE256", "2.16.840.1.101.3.4.2.12"},
                                                               {"BLAKE2B-160", "1.3.6.1.4.1.1722.12.2.1.5"},
                                                               {"BLAKE2B-256", "1.3.6.1.4.1.1722.12.2.1.8"},
                                                               {"BLAKE2B-384", "1.3.6.1.4.1.1722.12.2.1.12"},
                                                               {"BLAKE2B-512", "1.3.6.1.4.1.1722.12.2.1.16"},
                                                               {"BLAKE2S-128", "1.3.6.1.4.1.1722.12.2.2.4"},
                                                               {"BLAKE2S-160", "1.3.6.1.4.1.1722.12.2.2.5"},
                                                               {"BLAKE2S-224", "1.3.6.1.4.1.1722.12.2.2.7"},
                                                               {"BLAKE2S-256", "1.3.6.1.4.1.1722.12.2.2.8"},
                                                               {"HMAC-GOST3411-2012-256", "1.2.643.7.1.1.4.1"},
                                                               {"HMAC-GOST3411-2012-512", "1.2.643.7.1.1.4.2"}};
    // Each identifier is stored both ways: as a key in algorithms, so GetMechanism turns
    // "2.16.840.1.101.3.4.2.1" into "SHA-256", and in oids for the reverse lookup. Digits and dots
    // pass AsciiUpper unchanged, so identifiers match as given.
    for (const auto& [mechanism, oid] : identifiers) {
        t->algorithms.emplace(oid, mechanism);
        t->oids.emplace(mechanism, oid);
    }

    // Keys are mechanism names after GetDigest rewrites '-' and '/' to '_': "SHA-512/256" becomes
    // "SHA_512_256".
    const std::pair<const char*, TDigestAlgorithm> names[] = {
        {"BLAKE2B_160", TDigestAlgorithm::BLAKE2B_160},
        {"BLAKE2B_256", TDigestAlgorithm::BLAKE2B_256},
        {"BLAKE2B_384", TDigestAlgorithm::BLAKE2B_384},
        {"BLAKE2B_512", TDigestAlgorithm::BLAKE2B_512},
        {"BLAKE2S_128", TDigestAlgorithm::BLAKE2S_128},
        {"BLAKE2S_160", TDigestAlgorithm::BLAKE2S_160},
        {"BLAKE2S_224", TDigestAlgorithm::BLAKE2S_224},
        {"BLAKE2S_256", TDigestAlgorithm::BLAKE2S_256},
        {"GOST3411", TDigestAlgorithm::GOST3411},
        {"GOST3411_2012_256", TDigestAlgorithm::GOST3411_2012_256},
        {"GOST3411_2012_512", TDigestAlgorithm::GOST3411_2012_512},
        {"KECCAK_224", TDigestAlgorithm::KECCAK_224},
        {"KECCAK_256", TDigestAlgorithm::KECCAK_256},
        {"KECCAK_288", TDigestAlgorithm::KECCAK_288},
        {"KECCAK_384", TDigestAlgorithm::KECCAK_384},
        {"KECCAK_512", TDigestAlgorithm::KECCAK_512},
        {"MD2", TDigestAlgorithm::MD2},
        {"MD4", TDigestAlgorithm::MD4},
        {"MD5", TDigestAlgorithm::MD5},
        {"NONE", TDigestAlgorithm::NONE},
        {"RIPEMD128", TDigestAlgorithm::RIPEMD128},
        {"RIPEMD160", TDigestAlgorithm::RIPEMD160},
        {"RIPEMD256", TDigestAlgorithm::RIPEMD256},
        {"RIPEMD320", TDigestAlgorithm::RIPEMD320},
        {"SHA_1", TDigestAlgorithm::SHA_1},
        {"SHA_224", TDigestAlgorithm::SHA_224},
        {"SHA_256", TDigestAlgorithm::SHA_256},
        {"SHA_384", TDigestAlgorithm::SHA_384},
        {"SHA_512", TDigestAlgorithm::SHA_512},
        {"SHA_512_224", TDigestAlgorithm::SHA_512_224},
        {"SHA_512_256", TDigestAlgorithm::SHA_512_256},
        {"SHA3_224", TDigestAlgorithm::SHA3_224},
        {"SHA3_256", TDigestAlgorithm::SHA3_256},
        {"SHA3_384", TDigestAlgorithm::SHA3_384},
        {"SHA3_512", TDigestAlgorithm::SHA3_512},
        {"SHAKE128", TDigestAlgorithm::SHAKE128},
        {"SHAKE256", TDigestAlgorithm::SHAKE256},
        {"TIGER", TDigestAlgorithm::TIGER},
        {"WHIRLPOOL", TDigestAlgorithm::WHIRLPOOL}};
    for (const auto& [name, value] : names) t->byName.emplace(name, value);
    // Assigned only after all three maps are filled.
    gTables = t;
}

// Every entry point goes through Boot, so the maps exist without an explicit Boot call; call_once
// makes concurrent first callers wait for the one build.
const TTables& Tables() {
    TDigestUtilities::Boot();
    return *gTables;
}

// Changes only 'a' to 'z', independent of locale; other bytes, including non-ASCII ones, pass
// through unchanged.
std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

// May be called any number of times; only the first call runs BuildTables.
void TDigestUtilities::Boot() { std::call_once(gBootOnce, BuildTables); }

// A name not in the table comes back upper-cased rather than failing: "whirlpool" gives
// "WHIRLPOOL", which is also its enumeration name.
std::string TDigestUtilities::GetMechanism(const std::string& name) {
    const std::string upper = AsciiUpper(name);
    const auto& algorithms = Tables().algorithms;
    auto it = algorithms.find(upper);
    return it != algorithms.end() ? it->second : upper;
}

// The mechanism must match exactly as GetMechanism returns it: "SHA-256" finds its identifier,
// while "sha-256" or "SHA256" gives an empty string.
std::string TDigestUtilities::GetObjectIdentifier(const std::string& mechanism) {
    const auto& oids = Tables().oids;
    auto it = oids.find(mechanism);
    return it != oids.end() ? it->second : std::string();
}

// Example: "sha256" becomes "SHA256", resolves to "SHA-256", is rewritten to "SHA_256", finds
// TDigestAlgorithm::SHA_256 and yields an initialised TDigest over a SHA2_256 hash.
IDigestPtr TDigestUtilities::GetDigest(const std::string& name) {
    const std::string mechanism = GetMechanism(name);
    std::string enumName = mechanism;
    // Identifiers resolve the same way: "1.3.36.3.2.1" gives "RIPEMD160", which is already its
    // enumeration name.
    for (char& c : enumName)
        if (c == '-' || c == '/') c = '_';
    const auto& byName = Tables().byName;
    auto it = byName.find(enumName);
    if (it != byName.end()) {
        IHashPtr hash;
        // Only three values have a hash here; "MD5" finds TDigestAlgorithm::MD5 but reaches
        // default, leaves hash empty and falls through to the exception.
        switch (it->second) {
            case TDigestAlgorithm::SHA_256: hash = THashFactory::TCrypto::CreateSHA2_256(); break;
            case TDigestAlgorithm::RIPEMD160: hash = THashFactory::TCrypto::CreateRIPEMD160(); break;
            case TDigestAlgorithm::KECCAK_256: hash = THashFactory::TCrypto::CreateKeccak_256(); break;
            default: break;  // named but not built here: reported like an unknown name
        }
        // true makes TDigest initialise the hash, so the digest is ready for input.
        if (hash) return TDigest::Create(hash, true);
    }
    // The message quotes the resolved mechanism, not the caller's text: "foo" reports Digest "FOO"
    // not recognised.
    throw ESecurityUtilityCryptoException("Digest \"" + mechanism + "\" not recognised.");
}
