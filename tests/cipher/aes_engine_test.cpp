// The AES engine against FIPS 197 Appendix C and OpenSSL, plus its argument checks.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <random>

#include "CipherTestUtil.h"
#include "crypto/hash/AesEngine.h"
#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/KeyParameter.h"

namespace {

// One FIPS 197 block: key, plaintext and ciphertext in hex, plus the round count that the key size
// implies.
struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
    int rounds;
};

// FIPS 197 Appendix C.1, C.2, C.3.
const KnownAnswer kFips197[] = {
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089", 14},
};

// A fresh engine per block, so each call sets key and direction from scratch; ProcessBlock returns
// the number of bytes handled, 16 here.
TBytes RunBlock(bool encrypt, const TBytes& key, const TBytes& block) {
    TAesEngine engine;
    engine.Init(encrypt, std::make_shared<TKeyParameter>(key));
    TBytes out(16);
    EXPECT_EQ(16, engine.ProcessBlock(block, 0, out, 0));
    return out;
}

}  // namespace

// Both directions per vector, and 128-, 192- and 256-bit keys must report 10, 12 and 14 rounds.
TEST(AesEngine, Fips197AppendixCEncryptsAndDecrypts) {
    for (const auto& v : kFips197) {
        SCOPED_TRACE(v.key);
        EXPECT_EQ(v.cipher, ToHex(RunBlock(true, Hex(v.key), Hex(v.plain))));
        EXPECT_EQ(v.plain, ToHex(RunBlock(false, Hex(v.key), Hex(v.cipher))));
        TAesEngine engine;
        engine.Init(true, std::make_shared<TKeyParameter>(Hex(v.key)));
        EXPECT_EQ(v.rounds, engine.GetRounds());
    }
}

TEST(AesEngine, RandomBlocksMatchOpenSsl) {
    // A fixed seed makes any failure repeatable.
    std::mt19937 rng(20261214);
    for (size_t keyLen : {16u, 24u, 32u}) {
        for (int trial = 0; trial < 40; ++trial) {
            TBytes key(keyLen), block(16);
            for (auto& b : key) b = static_cast<uint8_t>(rng());
            for (auto& b : block) b = static_cast<uint8_t>(rng());
            TBytes enc = RunBlock(true, key, block);
            // OpenSSL's AES-ECB without padding is the reference; decryption must then restore the
            // block.
            ASSERT_EQ(ToHex(OpenSslEcb(true, key, block)), ToHex(enc));
            ASSERT_EQ(ToHex(block), ToHex(RunBlock(false, key, enc)));
        }
    }
}

// Input and output are the same buffer at the same offset 3, with 0xAA guard bytes three before
// and five after.
TEST(AesEngine, ProcessesInPlaceAndAtOffsets) {
    const auto& v = kFips197[2];
    TAesEngine engine;
    engine.Init(true, std::make_shared<TKeyParameter>(Hex(v.key)));
    TBytes buf(3 + 16 + 5, 0xAA);
    TBytes plain = Hex(v.plain);
    std::copy(plain.begin(), plain.end(), buf.begin() + 3);
    engine.ProcessBlock(buf, 3, buf, 3);
    EXPECT_EQ(v.cipher, ToHex(TBytes(buf.begin() + 3, buf.begin() + 19)));
    // The bytes just outside the 16-byte block keep their guard value.
    EXPECT_EQ(0xAA, buf[2]);
    EXPECT_EQ(0xAA, buf[19]);
    // A second Init replaces both key and direction.
    engine.Init(false, std::make_shared<TKeyParameter>(Hex(v.key)));
    engine.ProcessBlock(buf, 3, buf, 3);
    EXPECT_EQ(v.plain, ToHex(TBytes(buf.begin() + 3, buf.begin() + 19)));
}

TEST(AesEngine, NamesAndSizes) {
    TAesEngine engine;
    EXPECT_EQ("AES", engine.GetAlgorithmName());
    EXPECT_EQ(16, engine.GetBlockSize());
    // AES refuses partial blocks, which is why the buffered driver's partial-block paths need
    // another cipher to reach them.
    EXPECT_FALSE(engine.GetIsPartialBlockOkay());
}

TEST(AesEngine, BadKeyLengthsRaise) {
    // Only 16, 24 and 32 bytes are valid, so each of these lengths is refused.
    for (size_t len : {1u, 15u, 17u, 20u, 31u, 33u, 64u}) {
        SCOPED_TRACE(len);
        TAesEngine engine;
        try {
            engine.Init(true, std::make_shared<TKeyParameter>(TBytes(len, 7)));
            FAIL() << "no exception";
        } catch (const EArgumentCryptoException& e) {
            EXPECT_STREQ("Key Length not 128/192/256 bits.", e.what());
        }
    }
}

// Before Init, ProcessBlock throws. After it, each buffer needs offset ≥ 0 and offset + 16 within
// its size; for example, 20 bytes at offset 5 is one short.
TEST(AesEngine, ProcessBlockChecksStateAndBuffers) {
    TAesEngine engine;
    TBytes in(16), out(16);
    try {
        engine.ProcessBlock(in, 0, out, 0);
        FAIL();
    } catch (const EInvalidOperationCryptoException& e) {
        EXPECT_STREQ("AES Engine not Initialised", e.what());
    }
    engine.Init(true, std::make_shared<TKeyParameter>(TBytes(16, 1)));
    struct Case {
        size_t inSize;
        int32_t inOff;
        size_t outSize;
        int32_t outOff;
        const char* message;
    } cases[] = {
        {15, 0, 16, 0, "Input Buffer too Short"},  {20, 5, 16, 0, "Input Buffer too Short"},
        {16, -1, 16, 0, "Input Buffer too Short"}, {16, 0, 15, 0, "Output Buffer too Short"},
        {16, 0, 20, 5, "Output Buffer too Short"}, {16, 0, 16, -1, "Output Buffer too Short"},
        {15, 0, 15, 0, "Input Buffer too Short"},  // input is checked first
    };
    for (const auto& c : cases) {
        TBytes i(c.inSize), o(c.outSize, 0x5A);
        try {
            engine.ProcessBlock(i, c.inOff, o, c.outOff);
            FAIL() << c.message;
        } catch (const ECryptoException& e) {
            EXPECT_STREQ(c.message, e.what());
            bool isData = dynamic_cast<const EDataLengthCryptoException*>(&e) != nullptr;
            bool isOutput = dynamic_cast<const EOutputLengthCryptoException*>(&e) != nullptr;
            // Input failures must be EDataLengthCryptoException and output failures
            // EOutputLengthCryptoException, both caught as ECryptoException.
            EXPECT_TRUE(std::string(c.message).rfind("Input", 0) == 0 ? isData : isOutput);
        }
        // The checks run before any byte is written.
        EXPECT_EQ(TBytes(c.outSize, 0x5A), o);  // nothing written on error
    }
}

TEST(AesEngine, InitRejectsParametersThatAreNotAKey) {
    // A parameter type that is not a TKeyParameter.
    struct TOtherParameters : ICipherParameters {};
    TAesEngine engine;
    try {
        engine.Init(true, std::make_shared<TOtherParameters>());
        FAIL();
    } catch (const EArgumentCryptoException& e) {
        std::string msg = e.what();
        // The message names the parameter's type inside double quotes.
        EXPECT_EQ(0u, msg.rfind("Invalid Parameter Passed to AES Init - \"", 0)) << msg;
        EXPECT_NE(std::string::npos, msg.find("TOtherParameters")) << msg;
        EXPECT_EQ('"', msg.back());
    }
}

// The key is copied when built and GetKey returns a copy, so neither the caller's array nor a
// returned one changes the stored key. Clear zeroes it but keeps its length.
TEST(KeyParameter, CopiesOnEntryAndOnRead) {
    TBytes key = Hex("000102030405060708090a0b0c0d0e0f");
    TKeyParameter p(key);
    key[0] = 0xFF;
    TBytes got = p.GetKey();
    EXPECT_EQ(0x00, got[0]);
    got[1] = 0xEE;
    EXPECT_EQ(0x01, p.GetKey()[1]);
    p.Clear();
    EXPECT_EQ(TBytes(16, 0), p.GetKey());
}

TEST(KeyParameter, SliceAndItsErrors) {
    TBytes key = Hex("000102030405060708090a0b0c0d0e0f");
    // Offset 4 with length 5 gives bytes 04 to 08; an offset equal to the size with length 0 gives
    // an empty key.
    EXPECT_EQ(Hex("0405060708"), TKeyParameter(key, 4, 5).GetKey());
    EXPECT_TRUE(TKeyParameter(key, 16, 0).GetKey().empty());
    struct Case {
        int32_t off, len;
        const char* message;
    } cases[] = {
        {4, 13, "Invalid Key Length"}, {17, 0, "Invalid Key OffSet"}, {-1, 4, "Invalid Key OffSet"},
        {0, -1, "Invalid Key Length"}, {0, 17, "Invalid Key Length"},
    };
    // An offset beyond the size, or a negative one, is an offset error; a negative length, or
    // offset + length past the end, is a length error.
    for (const auto& c : cases) {
        try {
            TKeyParameter p(key, c.off, c.len);
            FAIL() << c.message;
        } catch (const EArgumentOutOfRangeCryptoException& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
    // Unary plus turns each captureless lambda into a function pointer so both fit one list; an
    // empty key counts as nil in both constructors.
    for (auto make : {+[] { TKeyParameter p(TBytes{}); }, +[] { TKeyParameter p(TBytes{}, 0, 0); }}) {
        try {
            make();
            FAIL();
        } catch (const EArgumentNilCryptoException& e) {
            EXPECT_STREQ("Key Cannot be Nil", e.what());
        }
    }
}
