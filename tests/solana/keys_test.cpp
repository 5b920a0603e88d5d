// Ed25519 key pairs and signatures through libsodium: RFC 8032 vectors, the outputs of
// GetPublicKeyAndAddressSolana, and the refusals when the seed, the secret key or
// libsodium itself is not usable.
#include <gtest/gtest.h>

#include "SolanaTestSupport.h"
#include "chains/solana/Base58Utils.h"
#include "chains/solana/SolanaStartup.h"
#include "chains/solana/solana2.h"
#include "tests/support/ExpectThrows.h"

namespace {

// An empty message string decodes to an empty message, as in TEST 1.
struct Rfc8032Case {
    const char* secret;  // the 32-byte seed
    const char* publicKey;
    const char* message;
    const char* signature;
};

// RFC 8032 section 7.1, TEST 1 and TEST 2.
const Rfc8032Case kRfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
};

// The outputs start with sentinel values, so a refused call can be shown to have written none of
// them.
struct KeyOutputs {
    std::string publicKey = "old public", address = "old address", secretText = "old secret";
    TBytes secret = {1, 2, 3};
};

// Gives "1" on success, or "Error: ESolanaError: " followed by the reason.
std::string KeyPair(const TBytes& seed, KeyOutputs& out) {
    return GetPublicKeyAndAddressSolana(seed, out.publicKey, out.address, out.secretText, out.secret);
}

void ExpectUnchanged(const KeyOutputs& out) {
    EXPECT_EQ(out.publicKey, "old public");
    EXPECT_EQ(out.address, "old address");
    EXPECT_EQ(out.secretText, "old secret");
    EXPECT_EQ(out.secret, (TBytes{1, 2, 3}));
}

}  // namespace

// The public key must come out as upper-case hex and as Base58, and the 64-byte secret as seed
// then public key. The signed transaction is the count byte 0x01, the 64-byte RFC signature, then
// the unchanged message.
TEST(SolanaKeys, Rfc8032VectorsGiveKeyPairAndSignature) {
    for (const auto& c : kRfc8032) {
        TBytes seed = NewHexToBytes(c.secret);
        TBytes publicKey = NewHexToBytes(c.publicKey);
        KeyOutputs out;
        ASSERT_EQ(KeyPair(seed, out), "1") << c.secret;
        EXPECT_EQ(out.publicKey, BytesToHex(publicKey)) << "64 upper-case hex digits";
        EXPECT_EQ(out.address, EncodeBase58(publicKey));
        TBytes secret = ConcatBytes({seed, publicKey});
        EXPECT_EQ(out.secret, secret) << "seed then public key";
        EXPECT_EQ(out.secretText, EncodeBase58(secret));

        TBytes message = NewHexToBytes(c.message);
        TBytes tx = SignRawTransactionSolana2(message, out.secret);
        EXPECT_EQ(tx, ConcatBytes({{0x01}, NewHexToBytes(c.signature), message}));
        EXPECT_EQ(SignRawTransactionSolana2(message, out.secret), tx) << "Ed25519 is deterministic";
    }
}

// At least 8 vectors are required, so an empty or missing file cannot pass. One of them must have
// a public key starting with a zero byte, which Base58 writes as a leading '1'.
TEST(SolanaKeys, KeyPairsEqualPythonNacl) {
    auto vectors = LoadTransferVectors();
    ASSERT_GE(vectors.size(), 8u);
    bool leadingZero = false;
    for (const auto& v : vectors) {
        KeyOutputs out;
        ASSERT_EQ(KeyPair(v.seed, out), "1");
        EXPECT_EQ(out.publicKey, BytesToHex(v.publicKey));
        EXPECT_EQ(out.address, v.address);
        EXPECT_EQ(out.secretText, v.secretText);
        if (v.publicKey[0] == 0) {
            leadingZero = true;
            EXPECT_EQ(out.address[0], '1') << "a leading zero byte is a leading \"1\"";
        }
    }
    EXPECT_TRUE(leadingZero) << "the vectors must hold a public key with a leading zero byte";
}

TEST(SolanaKeys, SeedOfWrongLengthIsRefusedAndLeavesOutputs) {
    // Sizes on both sides of 32, plus the 64 of a full secret key, all give the same refusal.
    for (size_t size : {0u, 31u, 33u, 64u}) {
        KeyOutputs out;
        EXPECT_EQ(KeyPair(TBytes(size, 7), out), "Error: ESolanaError: Invalid seed length") << size;
        ExpectUnchanged(out);
    }
}

TEST(SolanaKeys, SigningRefusesSecretKeyOfWrongLength) {
    const TBytes message(150, 1);
    // The secret key must be exactly 64 bytes; 32, a seed alone, is refused too.
    for (size_t size : {0u, 32u, 63u, 65u}) {
        ExpectThrows<ESolanaError>([&] { SignRawTransactionSolana2(message, TBytes(size, 5)); },
                                   "Invalid secret key length");
    }
}

// A failed start through SolanaStartupWith is remembered. After it, SolanaStartup returns false,
// and both key derivation and signing refuse with kSodiumUnavailableMessage. A later start whose
// function returns 1 clears the failure, and the same seed gives the same secret as before.
TEST(SolanaKeys, UnusableLibsodiumRefusesKeyPairAndSigning) {
    ASSERT_TRUE(SolanaStartup());
    KeyOutputs good;
    ASSERT_EQ(KeyPair(TBytes(32, 9), good), "1");

    EXPECT_FALSE(SolanaStartupWith([] { return -1; }));
    EXPECT_FALSE(SolanaStartup()) << "the failure is kept";
    KeyOutputs out;
    EXPECT_EQ(KeyPair(TBytes(32, 9), out), std::string("Error: ESolanaError: ") + kSodiumUnavailableMessage);
    ExpectUnchanged(out);
    ExpectThrows<ESolanaError>([&] { SignRawTransactionSolana2(TBytes(150, 1), good.secret); },
                               kSodiumUnavailableMessage);

    EXPECT_TRUE(SolanaStartupWith([] { return 1; }));  // libsodium was started above
    EXPECT_EQ(KeyPair(TBytes(32, 9), out), "1");
    EXPECT_EQ(out.secret, good.secret);
}
