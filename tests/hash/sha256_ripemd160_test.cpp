// SHA-256 (FIPS 180-4) on both compression engines and RIPEMD-160: published vectors,
// block edges, incremental feeding against OpenSSL, clone and re-initialisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "HashTestUtil.h"
#include "crypto/hash/HashFactory.h"
#include "crypto/hash/Ripemd160.h"
#include "crypto/hash/Sha256.h"

namespace {

// Feeds data in random pieces: zero-length pieces, pieces ending on block boundaries and
// pieces of any size, through the array and the raw-memory entry points.
void FeedInPieces(IHash& hash, const TBytes& data, std::mt19937& rng) {
    // The block size sets where boundary-ending pieces stop, so one helper exercises SHA-256 and
    // RIPEMD-160 each at its own block edges.
    const int32_t block = hash.GetBlockSize();
    int32_t pos = 0;
    const int32_t size = static_cast<int32_t>(data.size());
    while (pos < size) {
        int32_t n;
        // Each piece size comes from one of four kinds: empty, up to the next block boundary (a
        // whole block when pos already sits on one), 0 to 4 bytes, or anything below three blocks.
        switch (rng() % 4) {
            case 0: n = 0; break;
            case 1: n = block - (pos % block); break;  // up to the next block boundary
            case 2: n = static_cast<int32_t>(rng() % 5); break;
            default: n = static_cast<int32_t>(rng() % (3 * block)); break;
        }
        // Clamping to the bytes left keeps the last piece inside data; zero-length pieces leave
        // pos unchanged, so the loop ends only once non-empty pieces have covered the input.
        n = std::min(n, size - pos);
        // A coin toss picks the entry point, so the array form with an offset and the raw-pointer
        // form are mixed within one message and must share one buffered state.
        if (rng() % 2) hash.TransformBytes(data, pos, n);
        else hash.TransformUntyped(data.data() + pos, n);
        pos += n;
    }
}

class Sha256Engines : public Sha256EngineTest {};

TEST_P(Sha256Engines, Fips180Examples) {
    struct Case {
        std::string message;
        const char* digest;
    };
    // The messages cover the empty input, a single short block, 56 bytes whose padding spills into
    // a second block, and 112 bytes that also need two blocks once padded.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    auto hash = THashFactory::TCrypto::CreateSHA2_256();
    for (const auto& c : cases) {
        // Each case goes through the hash object's one-shot ComputeBytes and through the free
        // Sha256 function, so both paths must give the same digest.
        EXPECT_EQ(ToHex(hash->ComputeBytes(Ascii(c.message))->GetBytes()), c.digest) << c.message;
        EXPECT_EQ(ToHex(Sha256(Ascii(c.message))), c.digest) << c.message;
    }
}

TEST_P(Sha256Engines, OneMillionA) {
    auto hash = THashFactory::TCrypto::CreateSHA2_256();
    hash->Initialize();
    const TBytes chunk(1000, 'a');
    // One thousand chunks of 1000 'a' make the million-byte message; 1000 is not a multiple of 64,
    // so partial blocks are carried between calls.
    for (int i = 0; i < 1000; ++i) hash->TransformBytes(chunk);
    EXPECT_EQ(ToHex(hash->TransformFinal()->GetBytes()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST_P(Sha256Engines, BlockEdgesAndRandomSplitsMatchOpenSsl) {
    std::mt19937 rng(2024);
    // 55 bytes plus the 0x80 byte and the 8-byte length fill exactly one 64-byte block, while 56
    // need a second; 119 and 120 are the same edge one block later, and 63/64/65 and 127/128/129
    // straddle block ends.
    std::vector<size_t> lengths = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 135, 136, 1000, 4097};
    // The fixed seed makes the extra random lengths, and later the piece splits, the same on every
    // run.
    for (int i = 0; i < 40; ++i) lengths.push_back(rng() % 3000);
    auto hash = THashFactory::TCrypto::CreateSHA2_256();
    for (size_t len : lengths) {
        const TBytes data = RandomBytes(rng, len);
        const TBytes expected = OpenSslDigest(EVP_sha256(), data);
        EXPECT_EQ(hash->ComputeBytes(data)->GetBytes(), expected) << "one shot, length " << len;
        // Initialize starts a fresh message on the object ComputeBytes just used, so the piecewise
        // result must match the same OpenSSL digest as the one-shot result.
        hash->Initialize();
        FeedInPieces(*hash, data, rng);
        EXPECT_EQ(hash->TransformFinal()->GetBytes(), expected) << "pieces, length " << len;
    }
}

// Every Sha256Engines test runs once per listed engine, and each instance is named Portable or
// ShaNi in the output.
INSTANTIATE_TEST_SUITE_P(Engines, Sha256Engines, ::testing::Values(TSha256Engine::Portable, TSha256Engine::ShaNi),
                         [](const auto& info) {
                             return std::string(info.param == TSha256Engine::ShaNi ? "ShaNi" : "Portable");
                         });

TEST(Sha256Compress, ShaNiAndPortableAgreeOnManyBlocks) {
    if (!Sha256ShaNiAvailable()) GTEST_SKIP() << "CPU has no SHA extensions";
    std::mt19937 rng(7);
    for (size_t blocks : {1u, 2u, 3u, 17u}) {
        const TBytes data = RandomBytes(rng, 64 * blocks);
        // Both states start from the same random words rather than the standard initial values, so
        // the engines must agree on arbitrary chaining values; 17 blocks checks a long run in one
        // call.
        uint32_t a[8], b[8];
        for (int i = 0; i < 8; ++i) a[i] = b[i] = static_cast<uint32_t>(rng());
        Sha256CompressPortable(a, data.data(), blocks);
        Sha256CompressShaNi(b, data.data(), blocks);
        EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << blocks << " blocks";
    }
}

TEST(Sha256Compress, EngineSelection) {
    // The active engine outlives this test; saving it and selecting it again at the end keeps
    // later tests on the engine they had.
    const TSha256Engine previous = Sha256ActiveEngine();
    Sha256SelectEngine(TSha256Engine::Portable);
    EXPECT_EQ(Sha256ActiveEngine(), TSha256Engine::Portable);
    if (Sha256ShaNiAvailable()) {
        Sha256SelectEngine(TSha256Engine::ShaNi);
        EXPECT_EQ(Sha256ActiveEngine(), TSha256Engine::ShaNi);
    } else {
        // Without SHA extensions, both selecting ShaNi and calling its compression directly must
        // raise EAssertionFailure.
        EXPECT_THROW(Sha256SelectEngine(TSha256Engine::ShaNi), EAssertionFailure);
        EXPECT_THROW(Sha256CompressShaNi(nullptr, nullptr, 0), EAssertionFailure);
    }
    Sha256SelectEngine(previous);
}

// Both block hashes share the framework behaviour: names, sizes, re-initialisation after
// the final, clone in the middle of a message.
struct BlockHashCase {
    // Used only to name the test instance.
    const char* label;
    // Factory returning a new hash object of the kind under test.
    IHashPtr (*create)();
    // OpenSSL digest getter used as the reference implementation.
    const EVP_MD* (*reference)();
    // Expected value of GetName.
    const char* name;
    // Digest length in bytes, as GetHashSize must report it.
    int32_t hashSize;
    int32_t blockSize;
};

class BlockHashes : public ::testing::TestWithParam<BlockHashCase> {};

TEST_P(BlockHashes, NameAndSizes) {
    auto hash = GetParam().create();
    EXPECT_EQ(hash->GetName(), GetParam().name);
    EXPECT_EQ(hash->GetHashSize(), GetParam().hashSize);
    EXPECT_EQ(hash->GetBlockSize(), GetParam().blockSize);
    // Before any SetBufferSize call both hashes report a buffer size of 65536.
    EXPECT_EQ(hash->GetBufferSize(), 65536);
}

TEST_P(BlockHashes, FinalReinitialisesForTheNextMessage) {
    auto hash = GetParam().create();
    const TBytes abc = Ascii("abc");
    const TBytes expectedAbc = OpenSslDigest(GetParam().reference(), abc);
    const TBytes expectedEmpty = OpenSslDigest(GetParam().reference(), {});
    hash->Initialize();
    hash->TransformBytes(Ascii("discarded"));
    hash->Initialize();  // discards the message so far
    hash->TransformBytes(abc);
    // TransformFinal must leave the object ready for a new message, which the following lines rely
    // on.
    EXPECT_EQ(hash->TransformFinal()->GetBytes(), expectedAbc);
    hash->TransformBytes(abc);  // no Initialize between messages
    EXPECT_EQ(hash->TransformFinal()->GetBytes(), expectedAbc);
    EXPECT_EQ(hash->TransformFinal()->GetBytes(), expectedEmpty);  // two finals in a row
}

TEST_P(BlockHashes, CloneContinuesIndependently) {
    std::mt19937 rng(99);
    auto hash = GetParam().create();
    // Split 0 clones before any data, 10 and 100 clone mid-block with bytes buffered, and 64
    // clones exactly on a block end with nothing buffered.
    for (size_t split : {0u, 10u, 64u, 100u}) {
        const TBytes head = RandomBytes(rng, split);
        const TBytes tail = RandomBytes(rng, 77);
        TBytes whole = head;
        whole.insert(whole.end(), tail.begin(), tail.end());
        hash->Initialize();
        // A non-default buffer size set before the clone lets the test see that Clone carries it
        // over.
        hash->SetBufferSize(333);
        hash->TransformBytes(head);
        IHashPtr copy = hash->Clone();
        EXPECT_EQ(copy->GetBufferSize(), 333);
        EXPECT_EQ(copy->GetName(), hash->GetName());
        copy->TransformBytes(tail);
        const TBytes fromCopy = copy->TransformFinal()->GetBytes();
        hash->TransformBytes(Ascii("other"));  // the original goes its own way
        const TBytes fromOriginal = hash->TransformFinal()->GetBytes();
        // Each side matching its own reference shows that the clone and the original share no
        // message state.
        EXPECT_EQ(fromCopy, OpenSslDigest(GetParam().reference(), whole)) << split;
        TBytes other = head;
        for (char c : std::string("other")) other.push_back(static_cast<uint8_t>(c));
        EXPECT_EQ(fromOriginal, OpenSslDigest(GetParam().reference(), other)) << split;
    }
}

TEST_P(BlockHashes, RandomSplitsMatchOpenSsl) {
    std::mt19937 rng(31337);
    auto hash = GetParam().create();
    for (int i = 0; i < 30; ++i) {
        const TBytes data = RandomBytes(rng, rng() % 2000);
        hash->Initialize();
        FeedInPieces(*hash, data, rng);
        EXPECT_EQ(hash->TransformFinal()->GetBytes(), OpenSslDigest(GetParam().reference(), data)) << data.size();
    }
}

// The label field names each instance, giving SHA256 and RIPEMD160 in the output.
INSTANTIATE_TEST_SUITE_P(Hashes, BlockHashes,
                         ::testing::Values(BlockHashCase{"SHA256", &THashFactory::TCrypto::CreateSHA2_256, &EVP_sha256,
                                                         "TSHA2_256", 32, 64},
                                           BlockHashCase{"RIPEMD160", &THashFactory::TCrypto::CreateRIPEMD160,
                                                         &EVP_ripemd160, "TRIPEMD160", 20, 64}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Ripemd160, ReferenceVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
        {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "b0e20b6e3116640286ed3a87a5713079b21f5189"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
    };
    auto hash = THashFactory::TCrypto::CreateRIPEMD160();
    for (const auto& c : cases)
        EXPECT_EQ(ToHex(hash->ComputeBytes(Ascii(c.message))->GetBytes()), c.digest) << c.message;

    // The million-'a' message reuses the object left by the vector loop, so Initialize starts it
    // afresh.
    hash->Initialize();
    const TBytes chunk(1000, 'a');
    for (int i = 0; i < 1000; ++i) hash->TransformBytes(chunk);
    EXPECT_EQ(ToHex(hash->TransformFinal()->GetBytes()), "52783243c1697bdbe16d37f97f68f08325dc1528");
}

}  // namespace
