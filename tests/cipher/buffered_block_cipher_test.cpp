// The buffered ECB driver: SP 800-38A vectors fed in many splits, OpenSSL cross-checks,
// the buffer edges, argument errors and stream processing.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "CipherTestUtil.h"
#include "crypto/hash/AesEngine.h"
#include "crypto/hash/BufferedBlockCipher.h"
#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/KeyParameter.h"
#include "tests/support/ExpectThrows.h"

namespace {

struct EcbVector {
    const char* key;
    const char* cipher;
};

// NIST SP 800-38A F.1.1, F.1.3, F.1.5 (ECB-AES128/192/256), four blocks each.
const char* kSp80038aPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const EcbVector kSp80038a[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c",
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
     "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
     "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
     "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
};

// Each driver wraps its own new AES engine, keyed once.
std::shared_ptr<TBufferedBlockCipher> MakeDriver(bool encrypt, const TBytes& key) {
    auto driver = std::make_shared<TBufferedBlockCipher>(std::make_shared<TAesEngine>());
    driver->Init(encrypt, std::make_shared<TKeyParameter>(key));
    return driver;
}

// Feeds data in pieces of the given sizes (the last size repeats) through the writing
// five-argument ProcessBytes, then DoFinal(output, outOff).
TBytes FeedWriting(IBufferedCipher& c, const TBytes& data, const std::vector<int>& sizes) {
    TBytes out(data.size() + 3, 0xCC);
    int32_t pos = 0, outPos = 3;  // write at an offset to exercise outOff
    // Three 0xCC bytes are added in front, so writing starts at offset 3 with data.size() + 3
    // bytes of room after it.
    out.insert(out.begin(), 3, 0xCC);
    size_t i = 0;
    while (pos < static_cast<int32_t>(data.size())) {
        // Once the size list runs out, its last entry repeats; the final piece is cut to what is
        // left.
        int32_t n = std::min<int32_t>(sizes[std::min(i, sizes.size() - 1)], static_cast<int32_t>(data.size()) - pos);
        ++i;
        // The size predicted before the call must equal what the call writes, and that is always
        // whole blocks.
        int32_t expect = c.GetUpdateOutputSize(n);
        int32_t wrote = c.ProcessBytes(data, pos, n, out, outPos);
        EXPECT_EQ(expect, wrote);
        EXPECT_EQ(0, wrote % 16);
        pos += n;
        outPos += wrote;
    }
    // DoFinal writes whatever is still buffered; the result is the bytes from offset 3 up to
    // outPos.
    outPos += c.DoFinal(out, outPos);
    return TBytes(out.begin() + 3, out.begin() + outPos);
}

// The same through the allocating forms: ProcessBytes(input, inOff, length) per piece,
// ProcessByte for single bytes, then DoFinal().
TBytes FeedAllocating(IBufferedCipher& c, const TBytes& data, const std::vector<int>& sizes) {
    TBytes result;
    int32_t pos = 0;
    size_t i = 0;
    while (pos < static_cast<int32_t>(data.size())) {
        int32_t n = std::min<int32_t>(sizes[std::min(i, sizes.size() - 1)], static_cast<int32_t>(data.size()) - pos);
        ++i;
        // Single-byte pieces go through ProcessByte, the others through the allocating
        // ProcessBytes.
        TBytes part = n == 1 ? c.ProcessByte(data[size_t(pos)]) : c.ProcessBytes(data, pos, n);
        result.insert(result.end(), part.begin(), part.end());
        pos += n;
    }
    TBytes last = c.DoFinal();
    result.insert(result.end(), last.begin(), last.end());
    return result;
}

// {1} feeds byte by byte, {15, 1} gives 15 then single bytes, and {17}, {20, 44} and {31, 1, 32}
// cross block edges. Every split covers the 64 bytes.
const std::vector<std::vector<int>> kSplits = {
    {64}, {16}, {1}, {15, 1}, {17}, {20, 44}, {3, 29, 32}, {31, 1, 32}, {8, 8, 48}, {47, 17},
};

// A cipher that accepts partial blocks (block size 4, XOR with 0x55), to reach the
// partial-block paths of DoFinal that AES never allows.
class TXorCipher : public IBlockCipher {
public:
    std::string GetAlgorithmName() const override { return "XOR"; }
    void Init(bool, const ICipherParametersPtr&) override {}
    int32_t GetBlockSize() const override { return 4; }
    bool GetIsPartialBlockOkay() const override { return true; }
    int32_t ProcessBlock(const TBytes& in, int32_t inOff, TBytes& out, int32_t outOff) override {
        for (int i = 0; i < 4; ++i) out[size_t(outOff + i)] = in[size_t(inOff + i)] ^ 0x55;
        return 4;
    }
    void Reset() override { ++resets; }
    int resets = 0;
};

}  // namespace

// Every vector in both directions, with every split and both feeding styles, then each whole-array
// overload.
TEST(BufferedBlockCipher, Sp80038aEcbInManySplits) {
    const TBytes plain = Hex(kSp80038aPlain);
    for (const auto& v : kSp80038a) {
        const TBytes key = Hex(v.key);
        for (const auto& split : kSplits) {
            SCOPED_TRACE(std::string(v.key) + " split starting " + std::to_string(split[0]));
            EXPECT_EQ(v.cipher, ToHex(FeedWriting(*MakeDriver(true, key), plain, split)));
            EXPECT_EQ(v.cipher, ToHex(FeedAllocating(*MakeDriver(true, key), plain, split)));
            EXPECT_EQ(kSp80038aPlain, ToHex(FeedWriting(*MakeDriver(false, key), Hex(v.cipher), split)));
            EXPECT_EQ(kSp80038aPlain, ToHex(FeedAllocating(*MakeDriver(false, key), Hex(v.cipher), split)));
        }
        // Whole-array forms.
        EXPECT_EQ(v.cipher, ToHex(MakeDriver(true, key)->DoFinal(plain)));
        auto d = MakeDriver(true, key);
        EXPECT_EQ(v.cipher, ToHex(d->ProcessBytes(plain)));
        // ProcessBytes already wrote all 64 aligned bytes, leaving nothing for DoFinal.
        EXPECT_TRUE(d->DoFinal().empty());
        TBytes out(64);
        EXPECT_EQ(64, MakeDriver(true, key)->DoFinal(plain, out, 0));
        EXPECT_EQ(v.cipher, ToHex(out));
        out.assign(64, 0);
        d = MakeDriver(true, key);
        EXPECT_EQ(64, d->ProcessBytes(plain, out, 0));
        EXPECT_EQ(v.cipher, ToHex(out));
        TBytes singles(64, 0);
        d = MakeDriver(true, key);
        int32_t pos = 0;
        // ProcessByte returns 16 when a byte completes a block and 0 otherwise, so the sum is 64.
        for (uint8_t b : plain) pos += d->ProcessByte(b, singles, pos);
        EXPECT_EQ(64, pos);
        EXPECT_EQ(v.cipher, ToHex(singles));
        TBytes framed(70, 0);
        // The five-argument DoFinal reads 64 bytes from offset 0 and writes them from offset 6.
        EXPECT_EQ(64, MakeDriver(true, key)->DoFinal(plain, 0, 64, framed, 6));
        EXPECT_EQ(v.cipher, ToHex(TBytes(framed.begin() + 6, framed.end())));
    }
}

TEST(BufferedBlockCipher, RandomDataMatchesOpenSslEcb) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 30; ++trial) {
        // Key sizes cycle through 16, 24 and 32; the data is 1 to 40 whole blocks.
        TBytes key(16 + 8 * size_t(trial % 3)), data(16 * (1 + rng() % 40));
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        std::vector<int> split;
        // Eight random piece sizes from 1 to 70, the last one repeating.
        for (int i = 0; i < 8; ++i) split.push_back(1 + int(rng() % 70));
        TBytes enc = FeedWriting(*MakeDriver(true, key), data, split);
        ASSERT_EQ(ToHex(OpenSslEcb(true, key, data)), ToHex(enc));
        ASSERT_EQ(ToHex(data), ToHex(FeedAllocating(*MakeDriver(false, key), enc, split)));
    }
}

TEST(BufferedBlockCipher, SizesAndBufferEdges) {
    auto d = MakeDriver(true, TBytes(32, 9));
    EXPECT_EQ("AES", d->GetAlgorithmName());
    EXPECT_EQ(16, d->GetBlockSize());
    TBytes in(40, 1), out(48, 0);
    // 32 bytes: 32 written, nothing kept; DoFinal at the very end of output is fine.
    EXPECT_EQ(32, d->ProcessBytes(in, 0, 32, out, 0));
    // GetOutputSize(0) is what DoFinal would emit now, which here is the buffered byte count.
    EXPECT_EQ(0, d->GetOutputSize(0));
    // With nothing buffered, DoFinal needs no room, so an offset at the very end is accepted.
    EXPECT_EQ(0, d->DoFinal(out, static_cast<int32_t>(out.size())));
    // 20 bytes: 16 written, 4 kept.
    EXPECT_EQ(16, d->ProcessBytes(in, 0, 20, out, 0));
    EXPECT_EQ(4, d->GetOutputSize(0));
    // GetOutputSize counts all bytes, so 4 buffered plus 12 gives 16. GetUpdateOutputSize counts
    // whole blocks only: 4 + 11 = 15 gives 0, and 4 + 28 = 32 gives 32.
    EXPECT_EQ(16, d->GetOutputSize(12));
    EXPECT_EQ(0, d->GetUpdateOutputSize(11));
    EXPECT_EQ(16, d->GetUpdateOutputSize(12));
    EXPECT_EQ(32, d->GetUpdateOutputSize(28));
    ExpectThrows<EDataLengthCryptoException>([&] { d->DoFinal(out, 0); }, "Data not Block Size Aligned");
    // The failed DoFinal reset the driver: nothing buffered, the next block is clean.
    EXPECT_EQ(0, d->GetOutputSize(0));
    TBytes block(16, 1);
    // After the reset, a single aligned block matches OpenSSL, so no stale bytes were mixed in.
    EXPECT_EQ(ToHex(OpenSslEcb(true, TBytes(32, 9), block)), ToHex(d->DoFinal(block)));
    // Allocating forms with a partial block.
    ExpectThrows<EDataLengthCryptoException>([&] { d->DoFinal(in, 0, 20); }, "Data not Block Size Aligned");
    EXPECT_EQ(0, d->GetOutputSize(0));
    EXPECT_TRUE(d->ProcessBytes(in, 0, 5).empty());
    EXPECT_TRUE(d->ProcessBytes(in, 0, 0).empty());
    // The allocating form returns empty for zero and negative lengths instead of throwing, unlike
    // the five-argument form.
    EXPECT_TRUE(d->ProcessBytes(in, 0, -3).empty());
    // Only the 5 bytes are kept; the two empty calls added nothing.
    EXPECT_EQ(5, d->GetOutputSize(0));
    ExpectThrows<EDataLengthCryptoException>([&] { d->DoFinal(); }, "Data not Block Size Aligned");
    // The failing DoFinal reset the driver, so the next one has nothing to emit.
    EXPECT_TRUE(d->DoFinal().empty());
    // Reset drops a partial block.
    d->ProcessBytes(in, 0, 7);
    d->Reset();
    EXPECT_EQ(0, d->GetOutputSize(0));
}

TEST(BufferedBlockCipher, ArgumentErrorsLeaveOutputUntouched) {
    auto d = MakeDriver(true, TBytes(16, 3));
    TBytes in(64, 2), out(64, 0xEE);
    ExpectThrows<EArgumentCryptoException>([&] { d->ProcessBytes(in, 0, -1, out, 0); },
                                           "Can't Have a Negative Input Length!");
    EXPECT_EQ(0, d->ProcessBytes(in, 0, 0, out, 0));
    // 32 bytes written at offset 40 need 32 bytes of room, but only 24 remain.
    ExpectThrows<EOutputLengthCryptoException>([&] { d->ProcessBytes(in, 0, 32, out, 40); }, "Output Buffer too Short");
    ExpectThrows<EOutputLengthCryptoException>([&] { d->ProcessBytes(in, 0, 16, out, -1); }, "Output Buffer too Short");
    // Input ranges outside the array are refused instead of read out of bounds.
    ExpectThrows<EDataLengthCryptoException>([&] { d->ProcessBytes(in, 60, 16, out, 0); }, "Input Buffer too Short");
    ExpectThrows<EDataLengthCryptoException>([&] { d->ProcessBytes(in, -1, 16, out, 0); }, "Input Buffer too Short");
    EXPECT_EQ(TBytes(64, 0xEE), out);
    EXPECT_EQ(0, d->GetOutputSize(0));
    // Buffered bytes need no output room until a block completes.
    TBytes none;
    // 15 bytes fill no block, so an empty output is accepted.
    EXPECT_EQ(0, d->ProcessBytes(in, 0, 15, none, 0));
    // The sixteenth byte needs a block of room; a failure keeps the 15 bytes buffered.
    TBytes small(10);
    // This path reports EDataLengthCryptoException with the output message. The byte is not added,
    // so 15 stay buffered.
    ExpectThrows<EDataLengthCryptoException>([&] { d->ProcessByte(0x02, small, 0); }, "Output Buffer too Short");
    EXPECT_EQ(15, d->GetOutputSize(0));
    TBytes block(16);
    // Retried with room, the byte completes a block of sixteen 0x02 bytes, which is written.
    EXPECT_EQ(16, d->ProcessByte(0x02, block, 0));
    EXPECT_EQ(ToHex(OpenSslEcb(true, TBytes(16, 3), TBytes(16, 2))), ToHex(block));

    // An empty array counts as nil input.
    ExpectThrows<EArgumentNilCryptoException>([&] { d->ProcessBytes(TBytes{}, 0, 0); }, "Input Cannot be Nil");
    ExpectThrows<EArgumentNilCryptoException>([&] { d->DoFinal(TBytes{}, 0, 0); }, "Input Cannot be Nil");
    ExpectThrows<EArgumentNilCryptoException>([] { TBufferedBlockCipher c(nullptr); }, "Cipher Cannot be Nil");
    ExpectThrows<EArgumentCryptoException>([&] { d->SetBufferSize(0); }, "\"BufferSize\" Must Be Greater Than Zero");
    ExpectThrows<EArgumentCryptoException>([&] { d->SetBufferSize(-5); }, "\"BufferSize\" Must Be Greater Than Zero");
    // The default buffer size, which ProcessStream uses as its chunk limit; any positive size
    // replaces it.
    EXPECT_EQ(65536, d->GetBufferSize());
    d->SetBufferSize(100);
    EXPECT_EQ(100, d->GetBufferSize());
}

TEST(BufferedBlockCipher, PartialBlocksOfACipherThatAllowsThem) {
    auto xorCipher = std::make_shared<TXorCipher>();
    TBufferedBlockCipher d(xorCipher);
    d.Init(true, std::make_shared<TKeyParameter>(TBytes(1, 1)));
    TBytes in = {1, 2, 3, 4, 5, 6}, out(8, 0);
    // With block size 4, 6 bytes write one block of 4 and keep 2.
    EXPECT_EQ(4, d.ProcessBytes(in, 0, 6, out, 0));
    TBytes tooSmall(5, 0);
    int resetsBefore = xorCipher->resets;
    // DoFinal at offset 4 of a 5-byte array has room for only 1 of the 2 buffered bytes.
    ExpectThrows<EOutputLengthCryptoException>([&] { d.DoFinal(tooSmall, 4); },
                                               "Output Buffer too Short for DoFinal()");
    EXPECT_GT(xorCipher->resets, resetsBefore);  // reset even on failure
    EXPECT_EQ(0, d.GetOutputSize(0));
    EXPECT_EQ(4, d.ProcessBytes(in, 0, 6, out, 0));
    // With room, the 2 buffered bytes are written at offset 4, and the last two bytes of out stay
    // 0.
    EXPECT_EQ(2, d.DoFinal(out, 4));
    EXPECT_EQ((TBytes{1 ^ 0x55, 2 ^ 0x55, 3 ^ 0x55, 4 ^ 0x55, 5 ^ 0x55, 6 ^ 0x55, 0, 0}), out);
    // The allocating DoFinal returns all 3 bytes, the partial block included.
    EXPECT_EQ((TBytes{1 ^ 0x55, 2 ^ 0x55, 3 ^ 0x55}), d.DoFinal(in, 0, 3));
}

TEST(BufferedBlockCipher, InitUnwrapsParametersWithRandom) {
    const auto& v = kSp80038a[0];
    auto d = std::make_shared<TBufferedBlockCipher>(std::make_shared<TAesEngine>());
    // Init takes the key out of TParametersWithRandom; the random source is null here.
    d->Init(true, std::make_shared<TParametersWithRandom>(std::make_shared<TKeyParameter>(Hex(v.key)), nullptr));
    EXPECT_EQ(v.cipher, ToHex(d->DoFinal(Hex(kSp80038aPlain))));
    // Init drops a partial block of the previous message.
    d->ProcessBytes(Hex(kSp80038aPlain), 0, 5);
    d->Init(true, std::make_shared<TKeyParameter>(Hex(v.key)));
    EXPECT_EQ(0, d->GetOutputSize(0));
}

TEST(BufferedBlockCipher, ProcessStreamEncryptsFromAndToPositions) {
    const auto& v = kSp80038a[2];
    const TBytes plain = Hex(kSp80038aPlain);
    // Three leading and four trailing bytes surround the 64 bytes to be processed.
    std::stringstream input("XYZ" + std::string(plain.begin(), plain.end()) + "tail");
    // The output starts as ten bytes; writing from position 2 overwrites the rest and extends the
    // stream to 66.
    std::stringstream output("0123456789");
    auto d = MakeDriver(true, Hex(v.key));
    std::vector<std::pair<int64_t, int64_t>> progress;
    d->SetOnProgress([&](int64_t total, int64_t done) { progress.emplace_back(total, done); });
    d->SetBufferSize(1 << 20);  // larger than the stream: chunks of 64 KiB are used
    // Reads 64 bytes starting at input position 3 and writes them from output position 2.
    d->ProcessStream(&input, 3, &output, 2, 64);
    std::string s = output.str();
    ASSERT_EQ(66u, s.size());
    EXPECT_EQ("01", s.substr(0, 2));
    EXPECT_EQ(v.cipher, ToHex(TBytes(s.begin() + 2, s.end())));
    // The callback receives (total, done): once with 0 before processing and once after the single
    // chunk.
    ASSERT_EQ(2u, progress.size());
    EXPECT_EQ((std::pair<int64_t, int64_t>(64, 0)), progress[0]);
    EXPECT_EQ((std::pair<int64_t, int64_t>(64, 64)), progress[1]);

    // Small chunks (20 bytes) over a bigger stream, three-argument form, decrypting.
    TBytes cipher = Hex(v.cipher);
    std::string big(cipher.begin(), cipher.end());
    std::stringstream in2(big), out2;
    auto dec = MakeDriver(false, Hex(v.key));
    progress.clear();
    dec->SetOnProgress([&](int64_t total, int64_t done) { progress.emplace_back(total, done); });
    // Chunks of at most 20 bytes over 64 give reads of 20, 20, 20 and 4, hence progress 0, 20, 40,
    // 60, 64.
    dec->SetBufferSize(20);
    dec->ProcessStream(&in2, &out2, 64);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), out2.str());
    ASSERT_EQ(5u, progress.size());  // 0, 20, 40, 60, 64
    EXPECT_EQ(60, progress[3].second);
    EXPECT_EQ(64, progress[4].second);
}

TEST(BufferedBlockCipher, ProcessStreamChecks) {
    auto d = MakeDriver(true, TBytes(16, 0));
    std::stringstream in(std::string(32, 'a')), out;
    const char* range = "Stream Position (or Stream Length to Process) Is Out Of Range";
    // Negative positions are refused with the range message.
    ExpectThrows<EIndexOutOfRangeCryptoException>([&] { d->ProcessStream(&in, -1, &out, 0, 16); }, range);
    ExpectThrows<EIndexOutOfRangeCryptoException>([&] { d->ProcessStream(&in, 0, &out, -1, 16); }, range);
    // A length of 0 is refused as well.
    ExpectThrows<EIndexOutOfRangeCryptoException>([&] { d->ProcessStream(&in, &out, 0); }, range);
    ExpectThrows<EStreamCryptoException>([&] { d->ProcessStream(nullptr, &out, 16); }, "Input Stream Is Unassigned");
    ExpectThrows<EStreamCryptoException>([&] { d->ProcessStream(&in, nullptr, 16); }, "Output Stream Is Unassigned");
    // Passing the same stream as input and output is refused.
    ExpectThrows<EStreamCryptoException>([&] { d->ProcessStream(&in, &in, 16); },
                                         "Input and Output Streams Must not Point to the Same Stream Instance");
    // Position 20 plus length 16 = 36 runs past the 32 bytes of input.
    ExpectThrows<EIndexOutOfRangeCryptoException>([&] { d->ProcessStream(&in, 20, &out, 0, 16); },
                                                  "Current Position Is Out Of Range");
    // 33 bytes requested from a 32-byte stream.
    ExpectThrows<EIndexOutOfRangeCryptoException>([&] { d->ProcessStream(&in, &out, 33); },
                                                  "Current Position Is Out Of Range");
    // None of the failed calls wrote anything.
    EXPECT_TRUE(out.str().empty());
    // A length that is not whole blocks writes the whole blocks, then fails in DoFinal.
    ExpectThrows<EDataLengthCryptoException>([&] { d->ProcessStream(&in, &out, 20); }, "Data not Block Size Aligned");
    // Only the first whole block reached the output before DoFinal threw.
    EXPECT_EQ(16u, out.str().size());
}
