// Bitcoin keys and addresses: key 1, random keys against libsecp256k1 and OpenSSL hashes,
// failures of the key functions, the Base58 helpers, and destination addresses to
// output scripts (Base58Check and the BIP173 valid and invalid addresses).
#include <gtest/gtest.h>

#include <random>

#include "BitcoinTestSupport.h"
#include "chains/bitcoin/BTC_not_Node.h"
#include "chains/bitcoin/Unit3.h"
#include "platform/Base58.h"
#include "platform/Hex.h"
#include "tests/support/ExpectThrows.h"

using namespace btc_test;

namespace {

// The smallest valid secret, the scalar 1, whose public key is the secp256k1 generator point G.
const std::string kKeyOne = "0000000000000000000000000000000000000000000000000000000000000001";
// The secp256k1 group order n; secrets must lie in 1..n-1, so this value and an all-zero key are
// both out of range.
const std::string kOrder = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141";

TEST(BitcoinKeys, KeyOneGivesGAndItsAddress) {
    std::string pub;
    bool ok = false;
    // The compressed form of G is 02 (even y) followed by its 32-byte x coordinate, so this checks
    // the whole key path against a fixed point.
    GetBitcoinPublicKey(kKeyOne, pub, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(pub, "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
    std::string address;
    GetBitcoinP2SHAddress(pub, address, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(address, "3JvL6Ymt8MVWiCNHC7oWU6nLeHNJKLZGLN");

    std::vector<std::string> addresses;
    // genBTC_ver2 fills a three-slot list in which only slot 1, the P2SH address, is set; slots 0
    // and 2 stay empty.
    genBTC_ver2(kKeyOne, pub, addresses);
    EXPECT_EQ(pub, "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
    EXPECT_EQ(addresses, (std::vector<std::string>{"", "3JvL6Ymt8MVWiCNHC7oWU6nLeHNJKLZGLN", ""}));
}

// Random keys: the public key as libsecp256k1 makes it, the address as Base58Check of
// version 5 and hash160 of the redeem script, hashed by OpenSSL.
TEST(BitcoinKeys, RandomKeysMatchIndependentReferences) {
    // A fixed seed makes the 40 random secrets the same on every run, so a failure can be
    // reproduced.
    std::mt19937_64 rng(71);
    for (int i = 0; i < 40; ++i) {
        TBytes secret(32);
        // Only the low byte of each 64-bit draw is kept.
        for (auto& b : secret) b = static_cast<uint8_t>(rng());
        // The reference public key comes from libsecp256k1 rather than from the code under test,
        // so a shared mistake cannot pass unseen.
        std::string expectedPub = LibCompressedPublicKey(secret);
        ASSERT_FALSE(expectedPub.empty());
        std::string pub, address;
        std::vector<std::string> addresses;
        // Upper-case key text, as the key field makes it.
        genBTC_ver2(BytesToHex(secret), pub, addresses);
        EXPECT_EQ(pub, expectedPub);
        // The redeem script is a version-0 witness program: OP_0, a 20-byte push (0x14), then
        // hash160 of the compressed key, which makes the address P2SH-wrapped P2WPKH.
        TBytes redeem{0x00, 0x14};
        TBytes keyHash = OpenSslHash160(NewHexToBytes(expectedPub));
        redeem.insert(redeem.end(), keyHash.begin(), keyHash.end());
        // Version byte 5 is the mainnet P2SH prefix, which is why the encoded address starts with
        // '3'.
        TBytes payload{0x05};
        TBytes scriptHash = OpenSslHash160(redeem);
        payload.insert(payload.end(), scriptHash.begin(), scriptHash.end());
        TBytes check = OpenSslDoubleSha256(payload);
        // The Base58Check checksum is the first 4 bytes of the double SHA-256 of version plus
        // hash.
        payload.insert(payload.end(), check.begin(), check.begin() + 4);
        ASSERT_EQ(addresses.size(), 3u);
        EXPECT_EQ(addresses[1], zd::Base58Encode(payload));
        EXPECT_EQ(addresses[1][0], '3');
        // The address decodes back to the P2SH script of that hash.
        EXPECT_EQ(AddressToScriptPubKeyHex(addresses[1]), "a914" + ToHex(scriptHash) + "87");
    }
}

TEST(BitcoinKeys, FailuresOfTheKeyFunctions) {
    // The keys are all zeros, the order n, a non-hex first character, 63 digits, and an empty
    // string.
    for (const std::string& key :
         {std::string(64, '0'), kOrder, std::string("G") + kKeyOne.substr(1), kKeyOne.substr(1), std::string()}) {
        // Preset values show that a failure clears pub and sets ok to false rather than leaving
        // old contents in place.
        std::string pub = "stale";
        bool ok = true;
        GetBitcoinPublicKey(key, pub, ok);
        EXPECT_FALSE(ok) << key;
        EXPECT_EQ(pub, "") << key;
    }
    for (const std::string& key : {std::string(64, '0'), kOrder}) {
        std::string pub;
        std::vector<std::string> addresses{"x"};
        // For an out-of-range key genBTC_ver2 reports failure in pub as "Error" and sizes the list
        // to three, keeping the existing slot 0 and clearing the others.
        genBTC_ver2(key, pub, addresses);
        EXPECT_EQ(pub, "Error");
        EXPECT_EQ(addresses, (std::vector<std::string>{"x", "", ""}));
    }
    std::string pub;
    std::vector<std::string> addresses;
    // 31-byte and 33-byte keys throw a length error instead of returning "Error".
    for (const std::string& key : {kKeyOne.substr(2), "00" + kKeyOne}) {
        ExpectThrows<EBitcoinError>([&] { genBTC_ver2(key, pub, addresses); },
                                    "The private key is not equal to 32 bytes!");
    }
    // The list stays empty, so the throw happens before any slot is written.
    EXPECT_TRUE(addresses.empty());
    // A key of the right length but with non-hex digits fails in the hex conversion, with its own
    // exception type.
    EXPECT_THROW(genBTC_ver2("zz" + kKeyOne.substr(2), pub, addresses), EHexConvertError);

    std::string address = "stale";
    bool ok = true;
    // Non-hex public key text also clears the address and sets ok to false.
    GetBitcoinP2SHAddress("02xy", address, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(address, "");
}

TEST(BitcoinKeys, Base58Helpers) {
    // Each leading zero byte encodes as one '1'.
    EXPECT_EQ(Base58Encode(TBytes(4, 0)), "1111");
    EXPECT_EQ(Base58Decode("1111"), TBytes(4, 0));
    EXPECT_EQ(LeadingZeroCount(TBytes(4, 0)), 4u);
    EXPECT_EQ(LeadingZeroCount({0, 0, 7, 0}), 2u);
    // ToBase58 drops leading zeros: 0x61 = 97 = 1*58 + 39, and digits 1 and 39 are '2' and 'g'.
    EXPECT_EQ(ToBase58({0, 0, 0x61}), "2g");
    // Base58Encode puts back one '1' per leading zero byte, giving "11" + "2g".
    EXPECT_EQ(Base58Encode({0, 0, 0x61}), "112g");
    // Input that is only zeros leaves nothing for ToBase58 to encode.
    EXPECT_EQ(ToBase58(TBytes(3, 0)), "");
    // '0' is not in the Base58 alphabet.
    ExpectThrows<EBitcoinError>([] { Base58Decode("3J0L"); }, "Invalid Base58 character: 0");
}

// Base58Check payload of version and a 20-byte hash.
std::string Base58Check(uint8_t version, const TBytes& hash, size_t extra = 0) {
    TBytes payload = hash;
    payload.insert(payload.begin(), version);
    // Adding extra 0x42 bytes after the hash lets tests build payloads of the wrong length that
    // still carry valid checksums.
    payload.insert(payload.end(), extra, 0x42);
    TBytes check = OpenSslDoubleSha256(payload);
    payload.insert(payload.end(), check.begin(), check.begin() + 4);
    return zd::Base58Encode(payload);
}

TEST(BitcoinAddressScript, Base58CheckAddresses) {
    EXPECT_EQ(AddressToScriptPubKeyHex("1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2"),
              "76a91477bff20c60e522dfaa3350c39b030a5d004e839a88ac");
    EXPECT_EQ(AddressToScriptPubKeyHex("3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy"),
              "a914b472a266d0bd89c13706a4132ccfb16f7c3b9fcb87");
    // A zero hash with version 0 gives 21 zero bytes, which encode as 21 leading '1's before the
    // checksum characters.
    EXPECT_EQ(AddressToScriptPubKeyHex("1111111111111111111114oLvT2"),
              "76a914000000000000000000000000000000000000000088ac");

    ExpectThrows<EBitcoinError>([] { AddressToScriptPubKeyHex(""); }, "Empty address");
    ExpectThrows<EBitcoinError>([] { AddressToScriptPubKeyHex("1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN3"); },
                                "Invalid address checksum.");
    ExpectThrows<EBitcoinError>([] { AddressToScriptPubKeyHex("1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVNl"); },
                                "Invalid Base58 character: l");
    TBytes hash = NewHexToBytes("b472a266d0bd89c13706a4132ccfb16f7c3b9fcb");
    for (const std::string& wrongLength :
         {Base58Check(0, hash, 1), Base58Check(0, TBytes(hash.begin(), hash.end() - 1))}) {
        // A version-0 payload still starts with '1', so the rejection comes from the length check
        // and not from prefix dispatch.
        ASSERT_EQ(wrongLength[0], '1');
        ExpectThrows<EBitcoinError>([&] { AddressToScriptPubKeyHex(wrongLength); }, "Invalid decoded address length.");
    }
    // Version 6 also encodes with a leading '3', so it passes the prefix test but fails on the
    // version byte, with a message ending in '.' rather than '!'.
    std::string version6 = Base58Check(6, hash);
    ASSERT_EQ(version6[0], '3');
    ExpectThrows<EBitcoinError>([&] { AddressToScriptPubKeyHex(version6); }, "Unsupported address type.");
    // Testnet P2SH, testnet P2PKH, testnet Bech32 and a one-character string all fall outside the
    // mainnet prefixes.
    for (const char* other : {"2N2JD6wb56AfK4tfmM6PwdVmoYk2dCKf4Br", "mipcBbFg9gMiCh81Kj8tqqdgoZub1ZJRfn",
                              "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx", "x"}) {
        ExpectThrows<EBitcoinError>([&] { AddressToScriptPubKeyHex(other); }, "Unsupported address type!");
    }
}

TEST(BitcoinAddressScript, Bech32ValidAddresses) {
    // BIP173 valid mainnet addresses; a data part in upper case after "bc1" is lowered.
    EXPECT_EQ(AddressToScriptPubKeyHex("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4"),
              "0014751e76e8199196d454941c45d1b3a323f1433bd6");
    // Only the data part is upper case here; the same address with "BC1" in upper case is rejected
    // below.
    EXPECT_EQ(AddressToScriptPubKeyHex("bc1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4"),
              "0014751e76e8199196d454941c45d1b3a323f1433bd6");
    // A 32-byte program gives a P2WSH script: OP_0, a push of 0x20 bytes, then the program.
    EXPECT_EQ(AddressToScriptPubKeyHex("bc1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3qccfmv3"),
              "00201863143c14c5166804bd19203356da136c985678cd4d27a1b8c6329604903262");

    std::string hrp;
    // Version starts at 99 so the test shows that the decoder overwrites it.
    uint8_t version = 99;
    TBytes program;
    EXPECT_TRUE(Bech32Decode("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", hrp, version, program));
    EXPECT_EQ(hrp, "bc");
    EXPECT_EQ(version, 0);
    EXPECT_EQ(ToHex(program), "751e76e8199196d454941c45d1b3a323f1433bd6");
    // BIP173's version-1 address (40-byte program) passes the decoder but no script is made for it.
    EXPECT_TRUE(Bech32Decode("bc1pw508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7k7grplx", hrp, version,
                             program));
    EXPECT_EQ(version, 1);
    EXPECT_EQ(program.size(), 40u);
    // Witness version 1 becomes OP_1 (0x51), followed by a 0x20-byte push.
    EXPECT_EQ(ToHex(BuildScriptPubKey(1, TBytes(32, 0xab))), "5120" + ToHex(TBytes(32, 0xab)));
    // Version 16 becomes OP_16 (0x60), followed by a 2-byte push.
    EXPECT_EQ(ToHex(BuildScriptPubKey(16, {1, 2})), "60020102");
}

TEST(BitcoinAddressScript, Bech32InvalidAddresses) {
    struct Case {
        const char* address;
        const char* message;
    } cases[] = {
        // BIP173 valid addresses this decoder refuses: upper-case "BC1", other networks,
        // programs that are neither 20 nor 32 bytes.
        {"BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4", "Unsupported address type!"},
        {"tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7", "Unsupported address type!"},
        {"bc1pw508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7k7grplx",
         "Invalid witness program length"},
        {"bc1zw508d6qejxtdg4y5r3zarvaryvg6kdaj", "Invalid witness program length"},
        // BIP173 invalid addresses.
        {"tc1qw508d6qejxtdg4y5r3zarvary0c5xw7kg3g4ty", "Unsupported address type!"},
        {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t5", "Invalid witness program length"},
        {"BC13W508D6QEJXTDG4Y5R3ZARVARY0C5XW7KN40WF2", "Unsupported address type!"},
        {"bc1rw5uspcuh", "Invalid witness program length"},
        {"bc10w508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7kw5rljs90",
         "Invalid witness program length"},
        {"BC1QR508D6QEJXTDG4Y5R3ZARVARYV98GJ9P", "Unsupported address type!"},
        {"bc1zw508d6qejxtdg4y5r3zarvaryvqyzf3du", "Invalid padding"},
        {"bc1gmk9yu", "Invalid Bech32 address format"},
        {"bc1qqqqqq", "Invalid Bech32 address format"},
        // A Bech32m (BIP350) Taproot address fails the Bech32 checksum.
        {"bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqzk5jj0", "Invalid witness program length"},
        // An invalid character fails the checksum too.
        {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3tb", "Invalid witness program length"},
    };
    // Each address must throw exactly its paired message.
    for (const auto& c : cases) {
        ExpectThrows<EBitcoinError>([&] { AddressToScriptPubKeyHex(c.address); }, c.message);
    }
}

TEST(BitcoinAddressScript, Bech32Helpers) {
    // In the Bech32 charset 'q' has value 0 and 'l' has value 31; 'b' is not in the charset.
    EXPECT_EQ(Bech32DecodeChar('q'), 0);
    EXPECT_EQ(Bech32DecodeChar('l'), 31);
    EXPECT_EQ(Bech32DecodeChar('b'), -1);
    // The single-character decoder does not lower case, yet the data-part decoder lowers 'P' to
    // value 1 first.
    EXPECT_EQ(Bech32DecodeChar('Q'), -1);
    EXPECT_EQ(Bech32DecodeDataPart("qPl"), (TBytes{0, 1, 31}));
    ExpectThrows<EBitcoinError>([] { Bech32DecodeDataPart("qb"); }, "Invalid character in dataPart: b");
    // Each HRP character gives c>>5, then a 0 separator, then each c&31: 'b' (0x62) gives 3 and 2,
    // 'c' (0x63) gives 3 and 3.
    EXPECT_EQ(Bech32HRPExpand("bc"), (TBytes{3, 3, 0, 2, 3}));
    // The polymod starts at 1, so empty input returns that start value.
    EXPECT_EQ(Bech32Polymod({}), 1u);
    EXPECT_TRUE(Bech32VerifyChecksum("a", "2uel5l"));
    // Changing only the last checksum character breaks verification.
    EXPECT_FALSE(Bech32VerifyChecksum("a", "2uel5b"));
    // 0xFF as 8 bits regrouped into 5 bits is 11111, then 111 padded with zeros to 11100, which is
    // 28.
    EXPECT_EQ(ConvertBits({0xFF}, 8, 5, true), (TBytes{31, 28}));
    // 32 does not fit in 5 bits.
    ExpectThrows<EBitcoinError>([] { ConvertBits({32}, 5, 8, false); }, "Invalid data");
    // Ten input bits give one byte, and the 2 bits left over, 01, are non-zero, so they are
    // refused as padding.
    ExpectThrows<EBitcoinError>([] { ConvertBits({0, 1}, 5, 8, false); }, "Invalid padding");
    // Witness versions run from 0 to 16, so 17 is refused.
    ExpectThrows<EBitcoinError>([] { BuildScriptPubKey(17, TBytes(20, 0)); }, "Invalid witness version");
    ExpectThrows<EBitcoinError>([] { BuildScriptPubKey(0, TBytes(76, 0)); }, "Witness program is too long");
}

}  // namespace
