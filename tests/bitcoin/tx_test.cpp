// Bitcoin transactions: the BIP143 P2SH-P2WPKH example (signing digest and the signed
// transaction byte for byte), our own signatures against libsecp256k1 (valid, low s,
// minimal DER), coin selection and change, the unsigned text, VarInt edges and the
// satoshi conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "BitcoinTestSupport.h"
#include "chains/bitcoin/BTC_not_Node.h"
#include "platform/Hex.h"
#include "tests/support/ExpectThrows.h"

using namespace btc_test;

namespace {

// BIP143, "Native P2SH-P2WPKH" example.
const std::string kUnsigned =
    "0100000001db6b1b20aa0fd7b23880be2ecbd4a98130974cf4748fb66092ac4d3ceb1a54770100000000feffffff02b8b4eb0b00000000"
    "1976a914a457b684d7f0d539a46a45bbc043f35b59d0d96388ac0008af2f000000001976a914fd270b1ee6abcaea97fea7ad0402e8bd8a"
    "d6d77c88ac92040000";
// Key, compressed public key, previous txid, expected digest and expected signature from the same
// BIP143 example. The signature text ends in the sighash-type byte 01, placed after the DER body.
const std::string kPrivateKey = "eb6ce27982589709b56732899b6db706c93f5402b4a157298d657fa893600c14";
const std::string kPublicKey = "03ad1d8e89212f0b92c74d23bb710c00662ad1470198ac48c43f7d6f93a2a26873";
// This is display order: the same 32 bytes appear reversed inside kUnsigned, and
// ParseRawTransaction reports TxID in this reversed form.
const std::string kPrevTxid = "77541aeb3c4dac9260b68f74f44c973081a9d4cb2ebe8038b2d70faa201b6bdb";
const std::string kSigHash = "64f3b0f4dd2bb3aa1ce8566d220cc74dda9df97d8490cc81d89d735c92e59fb6";
const std::string kSignature =
    "3044022047ac8e878352d3ebbde1c94ce3a10d057c24175747116f8288e5d794d12d482f0220217f36a485cae903c713331d877c1f6467"
    "7e3622ad4010726870540656fe9dcb01";
const std::string kSigned = kBip143SignedTx;

// The raw text carries no input amounts, so the parse takes them from the unspent list. The test
// then rebuilds the BIP143 digest from the parsed parts, attaches the witness and scriptSig, and
// compares the signed bytes. Last, it checks a signature made here.
TEST(BitcoinTx, Bip143P2shP2wpkhExample) {
    // Matched to the input by txid and output index 1; the 10.0 BTC value is what the signing
    // digest commits to.
    std::vector<TTxO> unspent = {{kPrevTxid, 1, "", 10.0}};
    TRawTransaction tx = ParseRawTransaction(kUnsigned, unspent);
    EXPECT_EQ(tx.Version, 1u);
    ASSERT_EQ(tx.Inputs.size(), 1u);
    EXPECT_EQ(tx.Inputs[0].TxID, kPrevTxid);
    EXPECT_EQ(tx.Inputs[0].Vout, 1u);
    // Read little-endian from "feffffff".
    EXPECT_EQ(tx.Inputs[0].Sequence, 0xFFFFFFFEu);
    EXPECT_EQ(tx.Inputs[0].Value, 10.0);
    ASSERT_EQ(tx.Outputs.size(), 2u);
    // Output values are whole satoshi, unlike the input Value in BTC: "b8b4eb0b00000000" read
    // little-endian is 0x0BEBB4B8 = 199996600.
    EXPECT_EQ(tx.Outputs[0].Value, 199996600);
    EXPECT_EQ(tx.Outputs[1].Value, 800000000);
    // The last four bytes, "92040000", read little-endian.
    EXPECT_EQ(tx.LockTime, 0x492u);
    // Without witnesses the serialisation is the unsigned text again.
    EXPECT_EQ(ToHex(SerializeTransaction(tx)), kUnsigned);

    std::string redeem;
    // The redeem script comes back as hex through the out argument: 0014 followed by a 20-byte key
    // hash.
    GetBitcoinP2SH_P2WPKH_RedeemScript(kPublicKey, redeem);
    EXPECT_EQ(redeem, "001479091972186c449eb1ded22b78e40d009bdf0089");
    // The same 20-byte hash in the P2PKH form 76a914 … 88ac, which BIP143 uses as the scriptCode
    // of a P2WPKH input.
    TBytes scriptCode = CreateP2PKHScriptCode(kPublicKey);
    EXPECT_EQ(ToHex(scriptCode), "76a91479091972186c449eb1ded22b78e40d009bdf008988ac");

    // The amount goes in as satoshi: 10.0 BTC gives 1000000000.
    TBytes hash = PrepareSigningHash(tx, 0, scriptCode, BTCtoSatoshi(tx.Inputs[0].Value));
    EXPECT_EQ(ToHex(hash), kSigHash);

    // The witness holds the signature with its sighash byte, then the public key. With it and the
    // scriptSig in place, the serialiser must produce the witness form.
    InsertWitness(tx, 0, CreateWitness(NewHexToBytes(kSignature), NewHexToBytes(kPublicKey)));
    // For P2SH-P2WPKH the scriptSig only pushes the redeem script; the signature lives in the
    // witness.
    tx.Inputs[0].ScriptSig = CreateScriptSig(NewHexToBytes(redeem));
    EXPECT_EQ(ToHex(SerializeTransaction(tx)), kSigned);

    // Our own signature of the same digest, in place of the published one.
    TBytes ours = ECDSASign(hash, kPrivateKey);
    // The final byte is the sighash type and is cut off on the next line, so it must be present
    // before slicing.
    ASSERT_EQ(ours.back(), 0x01);
    bool lowS = false;
    // LibVerifyDer checks the bare DER under libsecp256k1 and fills the flag with whether s lies
    // in the lower half of the order.
    EXPECT_TRUE(LibVerifyDer(NewHexToBytes(kPublicKey), hash, TBytes(ours.begin(), ours.end() - 1), &lowS));
    EXPECT_TRUE(lowS);
}

// LowS must return s when s ≤ n >> 1 and n − s otherwise, so every result lands in [1, n >> 1].
TEST(BitcoinTx, LowSBoundaryIsTheHalfOrderItself) {
    // The order of secp256k1 (SEC 2); it is odd, so n - (n >> 1 + 1) = n >> 1.
    const TBigInteger n = TBigInteger::Create("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141", 16);
    const TBigInteger half = n.ShiftRight(1);
    const TBigInteger above = half.Add(TBigInteger::One());
    struct {
        TBigInteger s, low;
    } cases[] = {
        {TBigInteger::One(), TBigInteger::One()},
        {half, half},  // the half itself is low and stays
        {above, half},
        {n.Subtract(TBigInteger::One()), TBigInteger::One()},
    };
    for (const auto& c : cases) EXPECT_EQ(LowS(c.s, n), c.low) << c.s.ToString(16);
}

// Many signatures: each verifies under libsecp256k1, has s in the lower half, is the
// minimal DER that libsecp256k1 itself writes, and no two are equal (random nonces).
TEST(BitcoinTx, OwnSignaturesVerifyAndAreLowS) {
    // A fixed seed gives the same random digests on every run.
    std::mt19937_64 rng(143);
    std::set<std::string> seen;
    const TBytes publicKey = NewHexToBytes(kPublicKey);
    for (int i = 0; i < 60; ++i) {
        TBytes hash(32);
        for (auto& b : hash) b = static_cast<uint8_t>(rng());
        // The first round signs the BIP143 digest itself.
        if (i == 0) hash = NewHexToBytes(kSigHash);
        // Alternates the key text as written with its round trip through bytes and back, so the
        // signer must accept both spellings.
        TBytes signature = ECDSASign(hash, i % 2 ? kPrivateKey : BytesToHex(NewHexToBytes(kPrivateKey)));
        // A secp256k1 DER signature is at most 72 bytes, plus one sighash byte.
        ASSERT_LE(signature.size(), 73u);
        ASSERT_EQ(signature.back(), 0x01);
        TBytes der(signature.begin(), signature.end() - 1);
        bool lowS = false;
        EXPECT_TRUE(LibVerifyDer(publicKey, hash, der, &lowS)) << i;
        EXPECT_TRUE(lowS) << i;
        secp256k1_ecdsa_signature parsed;
        // Parsing and re-serialising through libsecp256k1 yields its own minimal DER. Any extra
        // padding or longer length form in ours would make the two texts differ.
        ASSERT_TRUE(secp256k1_ecdsa_signature_parse_der(Ctx(), &parsed, der.data(), der.size()));
        TBytes libDer(72);
        // On entry this is the capacity of libDer; on return it is the number of bytes written,
        // used to trim.
        size_t length = libDer.size();
        secp256k1_ecdsa_signature_serialize_der(Ctx(), libDer.data(), &length, &parsed);
        libDer.resize(length);
        EXPECT_EQ(ToHex(der), ToHex(libDer)) << i;
        // insert reports false for a repeated signature, which would mean a repeated nonce.
        EXPECT_TRUE(seen.insert(ToHex(signature)).second);
    }
    // Signing the same digest twice must give different bytes, so each call draws its nonce
    // afresh.
    EXPECT_NE(ToHex(ECDSASign(NewHexToBytes(kSigHash), kPrivateKey)),
              ToHex(ECDSASign(NewHexToBytes(kSigHash), kPrivateKey)));
    EXPECT_ANY_THROW(ECDSASign(NewHexToBytes(kSigHash), std::string(64, '0')));
}

// Each value sits on a prefix boundary. Below 0xFD it takes one byte; up to 0xFFFF it is fd plus 2
// bytes; up to 0xFFFFFFFF it is fe plus 4; above that it is ff plus 8, always little-endian. For
// example, 0x10000 gives fe 00 00 01 00.
TEST(BitcoinTx, VarIntEdges) {
    struct Case {
        uint64_t value;
        const char* hex;
    } cases[] = {
        {0, "00"},
        {0xFC, "fc"},
        {0xFD, "fdfd00"},
        {0xFFFF, "fdffff"},
        {0x10000, "fe00000100"},
        {0xFFFFFFFFull, "feffffffff"},
        {0x100000000ull, "ff0000000001000000"},
        {std::numeric_limits<uint64_t>::max(), "ffffffffffffffffff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHex(EncodeVarInt(c.value)), c.hex) << c.value;
        // The aa and bb guards check reading from a non-zero index, and that the reader stops
        // exactly before the trailing byte.
        TBytes data = NewHexToBytes(std::string("aa") + c.hex + "bb");
        size_t index = 1;
        EXPECT_EQ(ReadVarInt(data, index), c.value);
        EXPECT_EQ(index, data.size() - 1);
    }
    size_t index = 0;
    // Empty input, and in the next case an index already at the end, fail before any prefix is
    // read.
    ExpectThrows<EBitcoinError>([&] { ReadVarInt({}, index); }, "Insufficient data to read VarInt");
    index = 2;
    ExpectThrows<EBitcoinError>([&] { ReadVarInt({1, 2}, index); }, "Insufficient data to read VarInt");
    struct Short {
        const char* hex;
        const char* message;
    } shorts[] = {{"fd01", "Not enough data for VarInt with prefix $fd"},
                  {"fe010203", "Not enough data for VarInt with prefix $fe"},
                  {"ff01020304050607", "Not enough data for VarInt with prefix $ff"}};
    // Each prefix is followed by one byte fewer than it needs (2, 4 and 8), so the length check
    // after the prefix throws.
    for (const auto& s : shorts) {
        index = 0;
        ExpectThrows<EBitcoinError>([&] { ReadVarInt(NewHexToBytes(s.hex), index); }, s.message);
    }
}

TEST(BitcoinTx, LittleEndianHelpers) {
    // Four bytes from index 1, low byte first: 02 03 04 05 gives 0x05040302.
    EXPECT_EQ(LittleEndianToUInt32({1, 2, 3, 4, 5}, 1), 0x05040302u);
    // From index 1 only three bytes remain, so it throws instead of reading past the end.
    EXPECT_THROW(LittleEndianToUInt32({1, 2, 3, 4}, 1), std::out_of_range);
    EXPECT_THROW(LittleEndianToUInt32({1, 2}, 9), std::out_of_range);
    // The width argument sets how many low bytes are written, low byte first: 0x0102 at width 2
    // gives 0201.
    EXPECT_EQ(ToHex(ToLittleEndian(uint32_t{0xFFFFFFFD}, 4)), "fdffffff");
    EXPECT_EQ(ToHex(ToLittleEndian(uint64_t{250000}, 8)), "90d0030000000000");
    EXPECT_EQ(ToHex(ToLittleEndian(uint32_t{0x0102}, 2)), "0201");
    EXPECT_EQ(ReverseBytes({1, 2, 3}), (TBytes{3, 2, 1}));
    // SHA-256 of no bytes must give the standard empty-input digest.
    EXPECT_EQ(ToHex(SHA256Hash({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(BitcoinTx, SatoshiConversion) {
    // The extended-precision product: a product in doubles would give 144272510.
    EXPECT_EQ(BTCtoSatoshi(1.442725105), 144272511);
    // Shows the plain double product rounding to 144272510, one satoshi below what BTCtoSatoshi
    // returns.
    EXPECT_EQ(std::nearbyint(1.442725105 * 100000000.0), 144272510.0);
    EXPECT_EQ(BTCtoSatoshi(0.0025), 250000);
    // In binary doubles, 0.1 + 0.2 is slightly above 0.3, yet it must still give 30000000 satoshi.
    EXPECT_EQ(BTCtoSatoshi(0.1 + 0.2), 30000000);
    // The whole 21 million BTC supply must come out exactly as 2.1e15 satoshi.
    EXPECT_EQ(BTCtoSatoshi(21000000.0), 2100000000000000);
    EXPECT_EQ(BTCtoSatoshi(0.00000001), 1);
    EXPECT_EQ(BTCtoSatoshi(0.0), 0);
    const double inf = std::numeric_limits<double>::infinity();
    // NaN, both infinities and ±1e12 BTC must raise std::range_error instead of converting.
    for (double bad : {std::nan(""), inf, -inf, 1e12, -1e12}) EXPECT_THROW(BTCtoSatoshi(bad), std::range_error) << bad;
    // Values read from the explorer (satoshi × 1e-8) come back to the same satoshi, which
    // the signature of every input depends on.
    std::mt19937_64 rng(8);
    for (int i = 0; i < 100000; ++i) {
        // The modulus 2100000000000001 draws satoshi from 0 to 2.1e15 inclusive.
        int64_t satoshi = static_cast<int64_t>(rng() % 2100000000000001ull);
        // The first thousand rounds cover the small amounts 0 to 999 satoshi one by one.
        if (i < 1000) satoshi = i;
        // Mimics the explorer: satoshi times 1e-8 in long double, then rounded to double.
        double btc = static_cast<double>(static_cast<long double>(satoshi) * 1e-8L);
        ASSERT_EQ(BTCtoSatoshi(btc), satoshi);
    }
}

// Its scriptPubKey is the P2SH form a914 … 87 (checked below), and change returns to this script.
const std::string kSender = "3JvL6Ymt8MVWiCNHC7oWU6nLeHNJKLZGLN";  // key 1
const std::string kSenderScript = "a914bcfeb728b584253d5f3f70bcb780e9ef218a68f487";
// A version-0 witness address; its script is 0014 followed by 20 bytes.
const std::string kReceiver = "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4";
const std::string kReceiverScript = "0014751e76e8199196d454941c45d1b3a323f1433bd6";

// Repeatable 32-byte txids: double SHA-256 of i's two low bytes, little-endian. Values of i that
// differ by 65536 therefore give the same txid.
std::string Txid(int i) {
    std::string hex = NewBytesToHex(OpenSslDoubleSha256({static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}));
    return hex;
}

// One output as wire hex: 8-byte little-endian value, VarInt byte length (hex length / 2), then
// the script. For example, 250000 with the 22-byte receiver script gives 90d0030000000000, then
// 16, then 0014….
std::string Output(int64_t satoshi, const std::string& script) {
    return ToHex(ToLittleEndian(static_cast<uint64_t>(satoshi), 8)) + ToHex(EncodeVarInt(script.size() / 2)) + script;
}

// One input as wire hex with an empty scriptSig: txid reversed into wire order, 4-byte
// little-endian index, 00 for the script length, sequence 0xFFFFFFFD. That makes 32 + 4 + 1 + 4 =
// 41 bytes.
std::string Input(const std::string& txid, uint32_t n) {
    return ToHex(ReverseBytes(NewHexToBytes(txid))) + ToHex(ToLittleEndian(n, 4)) + "00fdffffff";
}

TEST(BitcoinTx, SenderScriptIsTheKeyAddress) { EXPECT_EQ(AddressToScriptPubKeyHex(kSender), kSenderScript); }

// 0.001, 0.002 and 0.004 BTC in list order, amount 0.0025, fee 0.0001: the first two
// are taken, outputs of 250000 and 40000 satoshi; the unsigned text byte for byte.
TEST(BitcoinTx, CoinSelectionExample) {
    // 0.001 + 0.002 = 0.003 covers 0.0025 + 0.0001 = 0.0026, so the third entry is never spent.
    std::vector<TTxO> unspent = {{Txid(1), 0, "", 0.001}, {Txid(2), 3, "", 0.002}, {Txid(3), 1, "", 0.004}};
    std::string raw = GetStrRawTransaction(kSender, kReceiver, 0.0025, 0.0001, unspent);
    // Version 2 and two inputs, then the payment first and the change second (0.003 − 0.0026 =
    // 0.0004 BTC = 40000 satoshi), then lock time 0.
    EXPECT_EQ(raw,
              "02000000"
              "02" +
                  Input(Txid(1), 0) + Input(Txid(2), 3) + "02" + Output(250000, kReceiverScript) +
                  Output(40000, kSenderScript) + "00000000");
    TRawTransaction tx = ParseRawTransaction(raw, unspent);
    ASSERT_EQ(tx.Inputs.size(), 2u);
    // Input values come back from the unspent list by txid and index, not from the text.
    EXPECT_EQ(tx.Inputs[1].Value, 0.002);
    EXPECT_EQ(tx.Version, 2u);
    EXPECT_EQ(tx.Inputs[0].Sequence, 0xFFFFFFFDu);
}

// A surplus within 1e-10 counts as exact and writes a single output. Paying oneself merges change
// into the payment (0.003 − 0.0001 gives 290000 satoshi). 0.000000003 BTC of change rounds to 0
// satoshi, is still written as a second output, and is dropped on reading. 0.00000001 BTC of
// surplus gives a one-satoshi change output. A total below 0.0026, or an empty list, gives "".
TEST(BitcoinTx, CoinSelectionCases) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double amount, fee;
        std::string receiver;
        size_t inputs;                                         // 0: nothing can be built
        std::vector<std::pair<int64_t, std::string>> outputs;  // as read back (zero values dropped)
        // The output count as written in the raw text. It exceeds outputs.size() when a
        // zero-valued change output was written.
        size_t outputsInText;
    } cases[] = {
        {"exact", {0.0026, 0.5}, 0.0025, 0.0001, kReceiver, 1, {{250000, kReceiverScript}}, 1},
        {"within 1e-10 above", {0.00260000005}, 0.0025, 0.0001, kReceiver, 1, {{250000, kReceiverScript}}, 1},
        {"within 1e-10 below", {0.00259999995}, 0.0025, 0.0001, kReceiver, 1, {{250000, kReceiverScript}}, 1},
        {"to itself", {0.001, 0.002}, 0.0025, 0.0001, kSender, 2, {{290000, kSenderScript}}, 1},
        {"change below half a satoshi", {0.002600003}, 0.0025, 0.0001, kReceiver, 1, {{250000, kReceiverScript}}, 2},
        {"one satoshi of change",
         {0.00260001},
         0.0025,
         0.0001,
         kReceiver,
         1,
         {{250000, kReceiverScript}, {1, kSenderScript}},
         2},
        {"too little", {0.001, 0.0015}, 0.0025, 0.0001, kReceiver, 0, {}, 0},
        {"nothing", {}, 0.0025, 0.0001, kReceiver, 0, {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<TTxO> unspent;
        for (size_t i = 0; i < c.values.size(); ++i)
            unspent.push_back({Txid(static_cast<int>(i) + 10), static_cast<int32_t>(i), "", c.values[i]});
        std::string raw = GetStrRawTransaction(kSender, c.receiver, c.amount, c.fee, unspent);
        if (c.inputs == 0) {
            EXPECT_EQ(raw, "") << c.name;
            continue;
        }
        ASSERT_FALSE(raw.empty()) << c.name;
        TBytes bytes = NewHexToBytes(raw);
        // Skips the 4-byte version to reach the input count.
        size_t index = 4;
        EXPECT_EQ(ReadVarInt(bytes, index), c.inputs) << c.name;
        // Each input written here is 41 bytes (empty scriptSig), so this lands on the output
        // count.
        index += c.inputs * 41;
        EXPECT_EQ(ReadVarInt(bytes, index), c.outputsInText) << c.name;
        TRawTransaction tx = ParseRawTransaction(raw, unspent);
        ASSERT_EQ(tx.Inputs.size(), c.inputs) << c.name;
        ASSERT_EQ(tx.Outputs.size(), c.outputs.size()) << c.name;
        for (size_t i = 0; i < c.outputs.size(); ++i) {
            EXPECT_EQ(tx.Outputs[i].Value, c.outputs[i].first) << c.name;
            EXPECT_EQ(ToHex(tx.Outputs[i].ScriptPubKey), c.outputs[i].second) << c.name;
        }
    }
}

TEST(BitcoinTx, ManyInputsUseTheLongCount) {
    std::vector<TTxO> unspent;
    // 260 entries of 0.0001 BTC, with indexes cycling 0, 1, 2.
    for (int i = 0; i < 260; ++i) unspent.push_back({Txid(i), i % 3, "", 0.0001});
    // 0.0252 + 0.0001 = 253 × 0.0001, so exactly 253 inputs are taken and no change remains.
    std::string raw = GetStrRawTransaction(kSender, kReceiver, 0.0252, 0.0001, unspent);
    // 253 = 0xFD is the first count that needs the three-byte VarInt, and hex offset 8 is right
    // after the version.
    EXPECT_EQ(raw.substr(8, 6), "fdfd00");
    TRawTransaction tx = ParseRawTransaction(raw, unspent);
    ASSERT_EQ(tx.Inputs.size(), 253u);
    EXPECT_EQ(tx.Inputs[252].TxID, Txid(252));
    ASSERT_EQ(tx.Outputs.size(), 1u);
    // Re-serialising the parsed transaction must reproduce the text, long count included.
    EXPECT_EQ(ToHex(SerializeTransaction(tx)), raw);
}

TEST(BitcoinTx, BuildingAndReadingFailures) {
    std::vector<TTxO> unspent = {{Txid(1), 0, "", 0.01}};
    // Errors in the receiver address surface as EBitcoinError carrying the decoder's message.
    ExpectThrows<EBitcoinError>(
        [&] { GetStrRawTransaction(kSender, "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t5", 0.001, 0.0001, unspent); },
        "Invalid witness program length");
    ExpectThrows<EBitcoinError>(
        [&] { GetStrRawTransaction(kSender, "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN3", 0.001, 0.0001, unspent); },
        "Invalid address checksum.");
    std::string raw = GetStrRawTransaction(kSender, kReceiver, 0.001, 0.0001, unspent);
    // Neither entry matches both the txid text and the output index of the input, so the lookup by
    // TxID fails.
    std::vector<TTxO> other = {{Txid(1), 1, "", 0.01}, {BytesToHex(NewHexToBytes(Txid(1))), 0, "", 0.01}};
    ExpectThrows<EBitcoinError>([&] { ParseRawTransaction(raw, other); },
                                ("Element with TxID " + Txid(1) + " not found in arrTxoUnspent").c_str());
    ExpectThrows<EBitcoinError>([&] { GetUTXOValue("ab", 0, unspent); },
                                "Element with TxID ab not found in arrTxoUnspent");
    // Dropping the last byte of the lock time makes the reader run out of data, which gives
    // std::out_of_range rather than EBitcoinError.
    EXPECT_THROW(ParseRawTransaction(raw.substr(0, raw.size() - 2), unspent), std::out_of_range);
    EXPECT_THROW(ParseRawTransaction(raw.substr(0, 100), unspent), std::out_of_range);
    // A previous hash of another length than 64 digits cannot be written.
    std::vector<TTxO> shortHash = {{Txid(1).substr(2), 0, "", 0.01}};
    // A 62-digit previous hash is refused with EBitcoinError.
    EXPECT_THROW(GetStrRawTransaction(kSender, kReceiver, 0.001, 0.0001, shortHash), EBitcoinError);
    std::vector<TTxO> notHex = {{"zz" + Txid(1).substr(2), 0, "", 0.01}};
    // Non-hex digits escape as the hex converter's own EHexConvertError.
    EXPECT_THROW(GetStrRawTransaction(kSender, kReceiver, 0.001, 0.0001, notHex), EHexConvertError);
}

}  // namespace

// The txid the explorer prints, from the serialisation with or without witnesses,
// against python3-bitcoinlib; anything but exactly one whole transaction gives "".
TEST(BitcoinTx, TxIdOfRawTransaction) {
    // The reference comes from python3-bitcoinlib and must be a 64-digit hex txid.
    const std::string reference = BitcoinlibTxId(kSigned);
    ASSERT_EQ(reference.size(), 64u);
    // The signed text carries witnesses, yet its txid must still match the reference.
    EXPECT_EQ(TxIdOfRawTransactionHex(kSigned), reference);
    EXPECT_EQ(TxIdOfRawTransactionHex(kUnsigned), BitcoinlibTxId(kUnsigned));
    EXPECT_NE(TxIdOfRawTransactionHex(kUnsigned), reference);  // the input script counts
    // Truncated text, an extra trailing byte, a bare prefix, non-hex text and empty text must each
    // give "".
    for (const std::string& bad : {kSigned.substr(0, kSigned.size() - 2), kSigned + "00", kSigned.substr(0, 150),
                                   std::string("0100zz00"), std::string()})
        EXPECT_EQ(TxIdOfRawTransactionHex(bad), "") << bad;
}
