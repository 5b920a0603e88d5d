// Base58 wrappers, compact-u16, the 150-byte transfer message and the 215-byte signed
// transaction, checked against an independent builder (python3-nacl, python3-base58:
// data/gen_transfer_vectors.py) and against OpenSSL's Ed25519 verification.
#include <gtest/gtest.h>

#include "SolanaTestSupport.h"
#include "chains/solana/Base58Utils.h"
#include "chains/solana/solana2.h"
#include "tests/support/ExpectThrows.h"

namespace {

// Base58 texts used as sender, receiver and recent blockhash wherever a test needs valid inputs
// rather than the generated vectors.
const char* kAddressA = "9C6hybhQ6Aycep9jaUnP6uL9ZYvDjUp1aSkFWPUFJtpj";
const char* kAddressB = "FVen3X669xLzsi6N2V91DoiyzHzg1uAgqiT8jZ9nS96Z";
const char* kBlockhash = "EkSnNWid2cvwEVnVx9aBqawnmiCNiDgp3gUdkDPTKN1N";

}  // namespace

// Compact-u16 stores 7 bits per byte, low group first, and sets the high bit while more bytes
// follow: 128 gives 0x80 then 0x01, and 65535 gives FF, FF, then the remaining 3.
TEST(SolanaEncoding, CompactU16Table) {
    const struct {
        uint16_t value;
        const char* hex;
    } cases[] = {{0, "00"},     {1, "01"},       {127, "7F"},       {128, "8001"},
                 {255, "FF01"}, {16383, "FF7F"}, {16384, "808001"}, {65535, "FFFF03"}};
    for (const auto& c : cases) EXPECT_EQ(BytesToHex(EncodeCompactU16_2(c.value)), c.hex) << c.value;
}

TEST(SolanaEncoding, Base58WrappersAndTheirMessages) {
    // The System Program id decodes to 32 zero bytes, which is why the message layout test finds
    // zeros in the third key slot.
    EXPECT_EQ(Base58ToBytes(kSolanaSystemProgramId), TBytes(32, 0));
    EXPECT_EQ(EncodeBase58(TBytes(32, 0)), kSolanaSystemProgramId);
    EXPECT_EQ(EncodeBase58({}), "");
    // Each leading zero byte becomes one '1', so {0, 0, 1} encodes as "112" and decodes back to
    // the same three bytes.
    EXPECT_EQ(EncodeBase58({0, 0, 1}), "112");
    EXPECT_EQ(Base58ToBytes("112"), (TBytes{0, 0, 1}));
    // Characters outside the Base58 alphabet (0, O, I, l, punctuation, spaces, DEL and non-ASCII
    // bytes) are all refused with the same message, including text that looks like an error reply.
    for (const char* bad : {"0", "O", "I", "l", "9C6hyb+hQ6", "abc def", "Error: 429", "\xC3\xA9", "a\x7F", "z\xFF"}) {
        ExpectThrows<ESolanaError>([&] { Base58ToBytes(bad); }, "Invalid Base58 character");
    }
    // Empty bytes encode to "", but decoding "" is refused with its own message instead of
    // yielding no bytes.
    ExpectThrows<ESolanaError>([] { Base58ToBytes(""); }, "Empty Base58 text");
}

TEST(SolanaEncoding, ByteHelpers) {
    // The instruction data is index 2 as a 4-byte little-endian value, then the lamports as 8
    // little-endian bytes, so 0x0102030405060708 appears as 0807060504030201.
    EXPECT_EQ(BytesToHex(CreateTransferInstruction_2(1)), "020000000100000000000000");
    EXPECT_EQ(BytesToHex(CreateTransferInstruction_2(0x0102030405060708ULL)), "020000000807060504030201");
    EXPECT_EQ(BytesToHex(CreateTransferInstruction_2(UINT64_MAX)), "02000000FFFFFFFFFFFFFFFF");
    EXPECT_EQ(ConcatBytes({{}, {1}, {}, {2, 3}}), (TBytes{1, 2, 3}));
    EXPECT_EQ(ConcatBytes({}), TBytes{});
    const uint8_t block[] = {9, 8, 7};
    EXPECT_EQ(PByteToTBytes(block, 3), (TBytes{9, 8, 7}));
    EXPECT_EQ(PByteToTBytes(nullptr, 0), TBytes{});
}

// The secret is the 32-byte seed followed by the 32-byte public key. The signed transaction is one
// count byte, a 64-byte signature and the 150-byte message (215 bytes), so the signature sits at
// bytes 1 to 64, and its Base64 text is 72 groups of 4, which is 288 characters.
TEST(SolanaTransfer, MessageAndTransactionEqualPythonBuilder) {
    auto vectors = LoadTransferVectors();
    ASSERT_GE(vectors.size(), 8u);
    for (const auto& v : vectors) {
        TBytes message = CreateRawTransactionSolana3(v.address, v.receiver, v.lamports, v.blockhash);
        ASSERT_EQ(message.size(), kSolanaTransferMessageSize);
        EXPECT_EQ(BytesToHex(message), BytesToHex(v.message)) << v.lamports;

        TBytes secret = ConcatBytes({v.seed, v.publicKey});
        TBytes tx = SignRawTransactionSolana2(message, secret);
        ASSERT_EQ(tx.size(), kSolanaTransferTransactionSize);
        EXPECT_EQ(BytesToHex(tx), BytesToHex(v.transaction));
        TBytes signature(tx.begin() + 1, tx.begin() + 65);
        EXPECT_TRUE(OpenSslEd25519Verify(v.publicKey, message, signature));
        EXPECT_EQ(OpenSslBase64(tx).size(), 288u);
    }
}

// Layout: header 01 00 01 and key count 03, then sender, receiver and System Program keys, the
// blockhash at byte 100, and finally one instruction (program index 2, accounts 0 and 1) with 12
// data bytes: 4 + 96 + 32 + 18 = 150.
TEST(SolanaTransfer, MessageLayout) {
    TBytes message = CreateRawTransactionSolana3(kAddressA, kAddressB, 1, kBlockhash);
    ASSERT_EQ(message.size(), 150u);
    EXPECT_EQ(BytesToHex(TBytes(message.begin(), message.begin() + 4)), "01000103");
    EXPECT_EQ(TBytes(message.begin() + 4, message.begin() + 36), Base58ToBytes(kAddressA));
    EXPECT_EQ(TBytes(message.begin() + 36, message.begin() + 68), Base58ToBytes(kAddressB));
    EXPECT_EQ(TBytes(message.begin() + 68, message.begin() + 100), TBytes(32, 0));
    EXPECT_EQ(TBytes(message.begin() + 100, message.begin() + 132), Base58ToBytes(kBlockhash));
    EXPECT_EQ(BytesToHex(TBytes(message.begin() + 132, message.end())), "01020200010C020000000100000000000000")
        << "1 lamport ends with 01 and seven zero bytes";
}

TEST(SolanaTransfer, MessageRefusesBadKeysAndBlockhash) {
    // Encodings of 31 and 33 bytes check the length limit on both sides of 32.
    const std::string short31 = EncodeBase58(TBytes(31, 0x55));
    const std::string long33 = EncodeBase58(TBytes(33, 0x55));
    const struct {
        std::string sender, receiver, blockhash;
        const char* message;
    } cases[] = {
        {short31, kAddressB, kBlockhash, "Invalid public key length"},
        {kAddressA, long33, kBlockhash, "Invalid public key length"},
        {kAddressA, "1", kBlockhash, "Invalid public key length"},
        {kAddressA, kAddressB, short31, "Invalid blockhash length"},
        {kAddressA, kAddressB, long33, "Invalid blockhash length"},
        {kAddressA, kAddressB, "Error getting blockhash: HTTP request to Solana RPC failed",
         "Invalid Base58 character"},
        {"0x12ab", kAddressB, kBlockhash, "Invalid Base58 character"},
        {kAddressA, std::string(kAddressB) + " ", kBlockhash, "Invalid Base58 character"},
        // Text far too long for 32 bytes is refused by its length, without decoding it.
        {kAddressA, kAddressB, std::string(4u << 20, 'z'), "Invalid blockhash length"},
        {kAddressA, std::string(4u << 20, 'z'), kBlockhash, "Invalid public key length"},
        // A transfer to the sender or to the System Program would list one key twice.
        {kAddressA, kAddressA, kBlockhash, "Address not correct"},
        {kAddressA, kSolanaSystemProgramId, kBlockhash, "Address not correct"},
    };
    // The amount 5 is valid in every case, so each refusal comes only from its keys or blockhash.
    for (const auto& c : cases) {
        ExpectThrows<ESolanaError>([&] { CreateRawTransactionSolana3(c.sender, c.receiver, 5, c.blockhash); },
                                   c.message);
    }
}
