// The generator protocol without a port: frame pairs, key replies, stream runs, the
// byte file and the key made from a stream.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "FakeGenerator.h"
#include "device/core/DeviceProtocol.h"
#include "tests/support/FakeRandom.h"
#include "tests/support/ReadWatch.h"
#include "tests/support/TempDir.h"

namespace {

TBytes Frames(uint64_t first, size_t count) {
    TBytes out;
    for (size_t i = 0; i < count; ++i) {
        TBytes f = FakeGenerator::Frame(first + i);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

TBytes PairRandom(uint64_t j) {
    TBytes a = FakeGenerator::FrameBytes(j), b = FakeGenerator::FrameBytes(j + 1);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TBytes Cat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TBytes Junk(size_t n) { return TBytes(n, 0xA5); }

TBytes Prefix(TBytes bytes, size_t n) {
    bytes.resize(n);
    return bytes;
}

}  // namespace

TEST(FramePairs, SearchTable) {
    struct Case {
        const char* name;
        TBytes read;
        TBytes expected;
    } cases[] = {
        {"one pair at offset 0", Frames(0, 2), PairRandom(0)},
        {"the same pair at offset 1", Cat({Junk(1), Frames(0, 2)}), {}},
        {"69 bytes", Prefix(Frames(0, 2), 69), {}},
        // Stray byte, then frames at 1, 36, 71 and an incomplete one at 106: the pair at 36
        // (frames two and three) counts; the rest is too short for a pair.
        {"stray byte, 140 bytes", Prefix(Cat({Junk(1), Frames(0, 4)}), 140), PairRandom(1)},
        {"two pairs back to back", Frames(0, 4), Cat({PairRandom(0), PairRandom(2)})},
        {"pair at the last searched position (68)", Cat({Junk(68), Frames(0, 2)}), PairRandom(0)},
        {"pair beyond the 35 positions (70)", Cat({Junk(70), Frames(0, 2)}), {}},
        {"search resumes after a hit (pair at 72)", Cat({Frames(0, 2), Junk(2), Frames(2, 2)}),
         Cat({PairRandom(0), PairRandom(2)})},
        {"resumed search has its own limit (pair at 140)", Cat({Frames(0, 2), Junk(70), Frames(2, 2)}), PairRandom(0)},
        {"a miss drops the rest of the read", Cat({Junk(80), Frames(0, 2), Frames(2, 2)}), {}},
    };
    for (const Case& c : cases) {
        TBytes out = {0xEE};  // existing bytes stay in front
        ExtractFramePairs(c.read.data(), c.read.size(), out);
        TBytes expected = Cat({{0xEE}, c.expected});
        EXPECT_EQ(out, expected) << c.name;
    }
}

TEST(FramePairs, FixedBytesAreAllChecked) {
    const TBytes good = Frames(0, 2);
    for (size_t offset : {0, 35, 33, 34, 68, 69}) {
        TBytes bad = good;
        bad[offset] ^= 0x01;
        EXPECT_FALSE(IsFramePairAt(bad.data(), bad.size(), 0)) << offset;
    }
    EXPECT_TRUE(IsFramePairAt(good.data(), good.size(), 0));
    EXPECT_FALSE(IsFramePairAt(good.data(), good.size() - 1, 0));
}

TEST(KeyReply, PairsAreSwappedAndListed) {
    TBytes reply(35);
    for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(i);
    reply[0] = 'P';
    TKeyReply decoded = DecodeKeyReply(reply.data(), reply.size());
    ASSERT_EQ(decoded.Key.size(), 32u);
    ASSERT_EQ(decoded.Lines.size(), 16u);
    for (size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(decoded.Key[2 * k], reply[3 + 2 * k]);
        EXPECT_EQ(decoded.Key[2 * k + 1], reply[2 + 2 * k]);
        EXPECT_EQ(decoded.Lines[k], std::to_string(reply[3 + 2 * k]) + " " + std::to_string(reply[2 + 2 * k]));
    }
    EXPECT_EQ(decoded.Lines[0], "3 2");
    // The fake generator's encoding round-trips.
    TBytes key = FakeGenerator::DefaultKey();
    TBytes encoded = FakeGenerator::MakeKeyReply(key, 50);
    EXPECT_EQ(DecodeKeyReply(encoded.data(), encoded.size()).Key, key);
    EXPECT_THROW(DecodeKeyReply(encoded.data(), 34), std::invalid_argument);
    EXPECT_THROW(DecodeKeyReply(Junk(51).data(), 51), std::invalid_argument);
}

TEST(Receiver, ClassifiesReadsByModeAndLength) {
    struct Case {
        bool stream;
        size_t length;
        TRxKind kind;
    } cases[] = {
        {false, 1, TRxKind::Short},     {false, 34, TRxKind::Short},         {false, 35, TRxKind::KeyReply},
        {false, 50, TRxKind::KeyReply}, {false, 51, TRxKind::Ignored},       {false, 4000, TRxKind::Ignored},
        {true, 34, TRxKind::Short},     {true, 35, TRxKind::StreamProgress}, {true, 50, TRxKind::StreamProgress},
    };
    for (const Case& c : cases) {
        TDeviceReceiver receiver;
        receiver.StreamMode = c.stream;
        TBytes read = Junk(c.length);
        EXPECT_EQ(receiver.Receive(read.data(), read.size()).Kind, c.kind) << c.stream << " " << c.length;
    }
}

TEST(Receiver, NothingIsCarriedAcrossReads) {
    TDeviceReceiver receiver;
    receiver.StartStream(false);
    const TBytes pair = Frames(0, 2);
    const TBytes first(pair.begin(), pair.begin() + 40), second(pair.begin() + 40, pair.end());
    TBytes secondPadded = Cat({second, Junk(40)});
    EXPECT_EQ(receiver.Receive(first.data(), first.size()).Collected, 0u);
    EXPECT_EQ(receiver.Receive(secondPadded.data(), secondPadded.size()).Collected, 0u);
    EXPECT_TRUE(receiver.MS.empty());
    EXPECT_TRUE(receiver.StreamMode);
}

TEST(Receiver, RunEndsAfterTheReadThatReaches131072Bytes) {
    TDeviceReceiver receiver;
    receiver.StartStream(true);
    // Reads of 30 pairs (1920 random bytes each): 68 reads give 130560, the 69th crosses
    // 131072 and keeps all of its pairs.
    const TBytes read = Frames(0, 60);
    TRxResult last;
    int reads = 0;
    do {
        last = receiver.Receive(read.data(), read.size());
        ++reads;
    } while (last.Kind == TRxKind::StreamProgress);
    EXPECT_EQ(reads, 69);
    ASSERT_EQ(last.Kind, TRxKind::StreamComplete);
    EXPECT_TRUE(last.FileMode);
    EXPECT_EQ(last.Stream.size(), 69u * 1920u);
    EXPECT_GE(last.Stream.size(), kStreamRunBytes);
    EXPECT_EQ(last.Stream.size() % 64, 0u);
    EXPECT_FALSE(receiver.StreamMode);
    EXPECT_TRUE(receiver.MS.empty());
    // Outside stream mode a 35-byte read is a key reply again.
    EXPECT_EQ(receiver.Receive(read.data(), 35).Kind, TRxKind::KeyReply);
}

TEST(Receiver, ResetDropsAnInterruptedRun) {
    TDeviceReceiver receiver;
    receiver.StartStream(false);
    const TBytes read = Frames(0, 10);
    receiver.Receive(read.data(), read.size());
    EXPECT_EQ(receiver.MS.size(), 5u * 64u);
    receiver.Reset();
    EXPECT_FALSE(receiver.StreamMode);
    EXPECT_TRUE(receiver.MS.empty());
}

TEST(RandomByteFile, WritesReplacesAndReportsFailure) {
    TempDir dir;
    TBytes first(131072, 0x11), second(128, 0x22);
    auto path = WriteRandomByteFile(first, dir.path());
    EXPECT_EQ(path, dir.path() / "RandomByte.dat");
    WriteRandomByteFile(second, dir.path());
    std::ifstream in(path, std::ios::binary);
    TBytes back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, second);
    EXPECT_THROW(WriteRandomByteFile(second, dir.path() / "missing" / "folder"), std::runtime_error);
}

// Only a regular file is replaced: a FIFO (which a plain open for writing would wait on
// for ever) or a folder named "RandomByte.dat" is refused and left as it is, and a folder
// that cannot hold the file is refused. (No case points at a real device: a faulty
// writer run as root would replace it.)
TEST(RandomByteFile, RefusesWhatIsNoRegularFile) {
    namespace fs = std::filesystem;
    const TBytes bytes(128, 0x33);
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> make;  // makes the case in dir, returns the folder
        fs::file_type left;                             // what stays at folder / "RandomByte.dat"
    };
    const Case cases[] = {
        {"folder",
         [](const fs::path& dir) {
             fs::create_directory(dir / "RandomByte.dat");
             return dir;
         },
         fs::file_type::directory},
        {"folder that is a file",
         [](const fs::path& dir) {
             std::ofstream(dir / "plain") << "x";
             return dir / "plain";
         },
         fs::file_type::not_found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = c.make(dir.path());
        EXPECT_THROW(WriteRandomByteFile(bytes, folder), std::runtime_error);
        std::error_code error;
        EXPECT_EQ(fs::status(folder / "RandomByte.dat", error).type(), c.left);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
    TempDir dir;
    TReadWatch watch(dir.path() / "RandomByte.dat", TFifoEnd::Writer);
    EXPECT_THROW(WriteRandomByteFile(bytes, dir.path()), std::runtime_error);
    EXPECT_FALSE(watch.Hung()) << "the write waited for a reader";
    EXPECT_TRUE(fs::is_fifo(dir.path() / "RandomByte.dat"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The stream key is the hardest key stretching over the stream, recomputed here with
// OpenSSL from the same draws: byte i is the XOR of 1000 picked stream bytes, H is its
// SHA-256, and the key is the XOR of 200000 chained HMAC-SHA-256 values over the salt.
TEST(StreamKey, MatchesAnIndependentDerivation) {
    TBytes stream = Frames(0, 4096);
    stream.resize(131072);
    auto random = std::make_shared<TFakeRandom>(7);
    TStreamKey made = MakeKeyFromStream(stream, random);

    TFakeRandom replay(7);
    TBytes picked(32);
    for (size_t i = 0; i < 32; ++i) {
        uint8_t b = 0;
        for (int j = 0; j < 1000; ++j)
            b ^= stream[static_cast<size_t>(replay.Next(static_cast<int32_t>(stream.size())))];
        picked[i] = b;
    }
    TBytes salt(16);
    replay.NextBytes(salt);
    uint8_t h[32];
    SHA256(picked.data(), picked.size(), h);
    uint8_t u[32], t[32];
    unsigned int len = 32;
    HMAC(EVP_sha256(), h, 32, salt.data(), salt.size(), u, &len);
    std::copy(u, u + 32, t);
    for (int round = 1; round < 200000; ++round) {
        HMAC(EVP_sha256(), h, 32, u, 32, u, &len);
        for (int k = 0; k < 32; ++k) t[k] ^= u[k];
    }
    ASSERT_TRUE(InRangeSecp256k1(TBytes(t, t + 32))) << "seed gives an out-of-range first attempt";
    EXPECT_EQ(made.Key, TBytes(t, t + 32));
    EXPECT_EQ(random->nextMaxArgs.size(), 32000u);
    EXPECT_EQ(random->nextMaxArgs.front(), 131072);

    TRandomnessRate rate = RateMaterial(stream);
    EXPECT_EQ(made.Rate.MinPercent, rate.MinPercent);
    EXPECT_EQ(KeyToHex(made.Key).size(), 64u);
}

TEST(StreamKey, EqualBytesRateZeroAndRunsDiffer) {
    TBytes flat(131072, 0x42);
    TStreamKey a = MakeKeyFromStream(flat, nullptr);
    EXPECT_EQ(a.Rate.PercentE, 0.0);
    EXPECT_EQ(a.Rate.MinPercent, 0.0);
    TStreamKey b = MakeKeyFromStream(flat, nullptr);
    EXPECT_NE(a.Key, b.Key);  // fresh draws and salt each run
    EXPECT_TRUE(InRangeSecp256k1(a.Key));
}

TEST(KeyHex, UpperCaseMostSignificantFirst) {
    TBytes key(32, 0);
    key[31] = 0x01;
    EXPECT_EQ(KeyToHex(key), std::string(63, '0') + "1");
    key[0] = 0xAB;
    EXPECT_EQ(KeyToHex(key).substr(0, 2), "AB");
}
