// The secure random source: the seeding and hash chain against an independent model, the
// drawing operations and their bounds, the mended sampling, errors and thread safety.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RandomTestSupport.h"
#include "crypto/hash/CryptoApiRandomGenerator.h"
#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/DigestRandomGenerator.h"
#include "crypto/hash/DigestUtilities.h"
#include "crypto/hash/OSRandom.h"
#include "crypto/hash/SecureRandom.h"
#include "tests/support/ExpectThrows.h"

namespace {

// A deterministic OS byte source: byte i of the stream is (i * 7 + 3) mod 256.
zd::EntropySource CountingSource(std::shared_ptr<uint64_t> position) {
    // Each call continues from the shared position, so consecutive requests see one unbroken
    // stream and the test can read how many bytes were taken. For example, position 100 yields
    // uint8(703) = 191. Returning 0 reports success; the failure test returns 5 instead.
    return [position](uint8_t* data, size_t len) {
        for (size_t i = 0; i < len; ++i) data[i] = uint8_t((*position)++ * 7 + 3);
        return 0;
    };
}

// Hands the new generator back through gen so a test can read its calls counter after drawing; the
// returned TSecureRandom draws only through that generator.
std::shared_ptr<TSecureRandom> Scripted(std::shared_ptr<TScriptedGenerator>& gen, std::deque<uint8_t> bytes) {
    gen = std::make_shared<TScriptedGenerator>(std::move(bytes));
    return std::make_shared<TSecureRandom>(gen);
}

// Matched word for word against the message of every OS failure raised below.
const char* const kOsError = "An Error Occured while generating random data using MS Windows Cryptography API.";

}  // namespace

TEST(SecureRandom, CreatedInstanceFollowsTheModelledChain) {
    TSecureRandom::Boot();
    auto position = std::make_shared<uint64_t>(0);
    ScopedEntropySource source(CountingSource(position));

    // Create is expected to raise a process-wide counter by one and pull 32 OS bytes; the new
    // counter value and then those bytes are the seed material, in that order.
    const int64_t counter = TSecureRandom::PeekCounter();
    ISecureRandomPtr random = TSecureRandom::Create();
    EXPECT_EQ(counter + 1, TSecureRandom::PeekCounter());
    ASSERT_EQ(32u, *position);  // exactly 32 bytes from the OS for the seed

    // The model starts from all-zero state and seed, like a fresh digest generator, and replays
    // the same seeding order. Swapping the two Seed calls would give a different seed, because
    // H(material || seed) depends on order.
    TChainModel model;
    model.Seed(counter + 1);
    TBytes master(32);
    // position started at 0, so the master bytes are i*7+3 for i = 0..31, that is 3, 10, 17 and so
    // on.
    for (size_t i = 0; i < 32; ++i) master[i] = uint8_t(i * 7 + 3);
    model.Seed(master);

    // Lengths that cross state boundaries and pass several seed cycles (states 9, 19, ...).
    for (size_t len : {0u, 1u, 4u, 31u, 32u, 33u, 64u, 65u, 100u, 7u, 300u, 2u, 3u, 5u, 8u, 13u}) {
        TBytes got(len);
        random->NextBytes(got);
        // Each NextBytes call consumes a fresh state even for length 0, so the model must draw
        // every length in the same order. ASSERT stops at the first mismatch because all later
        // draws would differ too.
        ASSERT_EQ(model.Draw(len), got) << "length " << len;
    }
    // The offset form writes only its range; the rest of the array stays.
    TBytes framed(50, 0xAB);
    // Start 10 and length 35 fill indices 10 to 44 from one draw that spans a state boundary: 32
    // bytes, then 3 from the next state. Indices 0..9 and 45..49 keep 0xAB.
    random->NextBytes(framed, 10, 35);
    TBytes expect = model.Draw(35);
    EXPECT_EQ(TBytes(10, 0xAB), TBytes(framed.begin(), framed.begin() + 10));
    EXPECT_EQ(expect, TBytes(framed.begin() + 10, framed.begin() + 45));
    EXPECT_EQ(TBytes(5, 0xAB), TBytes(framed.begin() + 45, framed.end()));
    // Seed material mixes into the seed: seed := H(material || seed).
    random->SetSeed(TBytes{1, 2, 3});
    // The model gets the same two materials in the same order; the int64 form mixes in eight
    // little-endian bytes, so -5 enters as FB FF FF FF FF FF FF FF.
    model.Seed(TBytes{1, 2, 3});
    random->SetSeed(int64_t(-5));
    model.Seed(int64_t(-5));
    TBytes got(40);
    random->NextBytes(got);
    EXPECT_EQ(model.Draw(40), got);
    // NextInt32 reads the first four bytes of a fresh state big-endian.
    TBytes four = model.Draw(4);
    // For example, the bytes 80 00 00 01 give -2147483647.
    EXPECT_EQ(int32_t((uint32_t(four[0]) << 24) | (four[1] << 16) | (four[2] << 8) | four[3]), random->NextInt32());
    EXPECT_EQ(32u, *position);  // drawing never touches the OS
}

TEST(SecureRandom, InstancesDifferEvenWhenTheMasterRepeats) {
    ScopedEntropySource source([](uint8_t* data, size_t len) {
        std::memset(data, 0x42, len);
        return 0;
    });
    // Every Create gets the same 32 bytes of 0x42 here, so only the counter value mixed in before
    // them can separate the two seeds.
    auto a = TSecureRandom::Create();
    auto b = TSecureRandom::Create();
    TBytes x(32), y(32);
    a->NextBytes(x);
    b->NextBytes(y);
    EXPECT_NE(x, y);
}

TEST(SecureRandom, GenerateSeedComesFromTheOperatingSystem) {
    // Created before the counting source is installed, so its own seeding does not move position.
    auto random = TSecureRandom::Create();
    auto position = std::make_shared<uint64_t>(100);
    ScopedEntropySource source(CountingSource(position));
    // Five bytes come straight from stream positions 100..104; each expected value is truncated to
    // a byte, for example 703 becomes 191.
    TBytes seed = random->GenerateSeed(5);
    EXPECT_EQ((TBytes{uint8_t(100 * 7 + 3), uint8_t(101 * 7 + 3), uint8_t(102 * 7 + 3), uint8_t(103 * 7 + 3),
                      uint8_t(104 * 7 + 3)}),
              seed);
    ExpectThrows<EArgumentNilCryptoException>([&] { random->GenerateSeed(0); },
                                              "Random Number Generator Output Buffer Cannot Be Nil");
    // Only the five bytes of the successful call were read; the zero-length request is rejected
    // before reaching the source.
    EXPECT_EQ(105u, *position);
}

TEST(SecureRandom, FailingEntropySourceRaises) {
    // Seeded while the real source still works, so it can keep drawing after the failing source is
    // installed.
    auto existing = TSecureRandom::Create();
    ScopedEntropySource source([](uint8_t* data, size_t len) {
        std::memset(data, 0x77, len / 2);  // a partial fill that must not leak out
        return 5;
    });
    // A nonzero return from the source must surface as this exception for new instances, for
    // direct seed requests and for the class-level reader alike.
    ExpectThrows<EOSRandomCryptoException>([] { TSecureRandom::Create(); }, kOsError);
    ExpectThrows<EOSRandomCryptoException>([&] { existing->GenerateSeed(8); }, kOsError);
    TBytes buf(8, 0x11);
    ExpectThrows<EOSRandomCryptoException>([&] { TOSRandom::GetBytes(buf); }, kOsError);
    // After the failure the buffer is all zero, holding neither the 0x11 it had nor the 0x77 the
    // source wrote into its first half.
    EXPECT_EQ(TBytes(8, 0), buf);
    // An instance already seeded keeps working without the OS.
    EXPECT_NO_THROW(existing->NextInt32());
}

TEST(SecureRandom, NextWithoutDrawingAndArgumentErrors) {
    std::shared_ptr<TScriptedGenerator> gen;
    // An empty script makes any draw throw, so the zero call count shows these results come
    // without touching the generator.
    auto r = Scripted(gen, {});
    EXPECT_EQ(0, r->Next(0));
    EXPECT_EQ(0, r->Next(1));
    EXPECT_EQ(5, r->Next(5, 5));
    EXPECT_EQ(-9, r->Next(-9, -9));
    EXPECT_EQ(0, gen->calls);
    // Argument errors are likewise raised before any draw.
    ExpectThrows<EArgumentOutOfRangeCryptoException>([&] { r->Next(-1); }, "Cannot be Negative  \"maxValue\"");
    ExpectThrows<EArgumentCryptoException>([&] { r->Next(6, 5); }, "maxValue Cannot be Less Than minValue");
    EXPECT_EQ(0, gen->calls);
}

TEST(SecureRandom, ScriptedDraws) {
    struct Case {
        const char* name;
        std::vector<uint32_t> draws;  // successive NextInt32 values
        std::function<int64_t(ISecureRandom&)> op;
        int64_t expected;
        int calls;
    };
    // 2^31, the number of values a non-negative 31-bit draw can take.
    const uint32_t range = 0x80000000u;
    // Largest multiple of 999 not above 2^31. Since 2^31 mod 999 is 281, limit999 is 2147483367;
    // draws from there up to 2^31 - 1 would favour low results and are redrawn.
    const uint32_t limit999 = range - range % 999;
    // Traced examples. Next(524288) keeps the top 19 of 31 bits, so 0x7FFFFFFF >> 12 gives 524287.
    // Next(0x7FFFFFFF) has limit 2^31 - 1, so draw 0x7FFFFFFF is redrawn and 0xFFFFFFFE, sign
    // cleared, gives 0x7FFFFFFE. Next(-10, -3) maps draw 7 to 7 mod 7 = 0, which is -10. A span
    // above 2^31 - 1 takes raw signed draws until min <= v < max, so 0x7FFFFFF0 (equal to max) and
    // 0xC0000000 (-2^30) are rejected before 3.
    const Case cases[] = {
        {"NextInt32 big-endian", {0x80000001u}, [](ISecureRandom& r) { return r.NextInt32(); }, -2147483647, 1},
        {"Next() clears the sign", {0xFFFFFFFFu}, [](ISecureRandom& r) { return r.Next(); }, 0x7FFFFFFF, 1},
        {"power of two: top 19 bits", {0x7FFFFFFFu}, [](ISecureRandom& r) { return r.Next(524288); }, 524287, 1},
        {"power of two ignores the sign bit", {0x80000FFFu}, [](ISecureRandom& r) { return r.Next(524288); }, 0, 1},
        {"131072 is r >> 14", {0x12345678u}, [](ISecureRandom& r) { return r.Next(131072); }, 0x12345678 >> 14, 1},
        {"999: a draw in the partial top range is redrawn",
         {limit999, 1000u},
         [](ISecureRandom& r) { return r.Next(999); },
         1,
         2},
        {"999: the last accepted draw",
         {limit999 - 1},
         [](ISecureRandom& r) { return r.Next(999); },
         int64_t((limit999 - 1) % 999),
         1},
        {"999: small draws are kept", {5u}, [](ISecureRandom& r) { return r.Next(999); }, 5, 1},
        {"bound 2^31-1 rejects only the top draw",
         {0x7FFFFFFFu, 0xFFFFFFFEu},
         [](ISecureRandom& r) { return r.Next(0x7FFFFFFF); },
         0x7FFFFFFE,
         2},
        {"1..1000 is 1 + Next(999)", {998u}, [](ISecureRandom& r) { return r.Next(1, 1000); }, 999, 1},
        {"negative range", {7u}, [](ISecureRandom& r) { return r.Next(-10, -3); }, -10, 1},
        {"full span draws raw values until below max",
         {0x7FFFFFFFu, 0x80000000u},
         [](ISecureRandom& r) { return r.Next(std::numeric_limits<int32_t>::min(), 0x7FFFFFFF); },
         std::numeric_limits<int32_t>::min(),
         2},
        {"span above 2^31 keeps draws inside",
         {0x7FFFFFF0u, 0xC0000000u, 3u},
         [](ISecureRandom& r) { return r.Next(-20, 0x7FFFFFF0); },
         3,
         3},
        {"NextInt64: high then unsigned low",
         {0xFFFFFFFEu, 0x80000000u},
         [](ISecureRandom& r) { return r.NextInt64(); },
         int64_t(0xFFFFFFFE80000000ull),
         2},
    };
    // Each case gets a fresh generator holding exactly its draws, so an extra draw throws and
    // calls counts only that case's requests.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<uint8_t> bytes;
        for (uint32_t d : c.draws) TScriptedGenerator::PushInt32(bytes, d);
        std::shared_ptr<TScriptedGenerator> gen;
        auto r = Scripted(gen, bytes);
        EXPECT_EQ(c.expected, c.op(*r));
        EXPECT_EQ(c.calls, gen->calls);
    }
}

TEST(SecureRandom, NextDoubleEnds) {
    struct Case {
        uint32_t hi, lo;
        double expected;
    } cases[] = {
        {0, 0, 0.0},
        {0x80000000u, 0, 0.5},
        {0xFFFFFFFFu, 0xFFFFFC00u, 1.0},  // 2^64 - 2^10 rounds to exactly 1.0
        {0xFFFFFFFFu, 0xFFFFFFFFu, 1.0},
        {0xFFFFFFFFu, 0xFFFFFBFFu, 0x1.fffffffffffffp-1},  // one below stays below 1
        {0xFFFFFFFFu, 0xFFFFF000u, 0x1.ffffffffffffep-1},
    };
    // NextDouble is expected to read hi then lo as one unsigned 64-bit value scaled by 2^-64; hi
    // 0x80000000 with lo 0 is 2^63, which is 0.5. Near the top the conversion rounds, so 1.0
    // itself is reachable.
    for (const auto& c : cases) {
        std::deque<uint8_t> bytes;
        TScriptedGenerator::PushInt32(bytes, c.hi);
        TScriptedGenerator::PushInt32(bytes, c.lo);
        std::shared_ptr<TScriptedGenerator> gen;
        // std::hex applies to both values, so a failure prints hi and lo back to back.
        EXPECT_EQ(c.expected, Scripted(gen, bytes)->NextDouble()) << std::hex << c.hi << c.lo;
    }
}

TEST(SecureRandom, NextIsUniformAndCoversTheRange) {
    auto r = TSecureRandom::Create();
    // Every value of a small non-power-of-two bound appears, with sane frequencies.
    std::vector<int> counts(1000, 0);
    // 50000 draws over 1000 values give a mean of 50 per value. The bounds 15 and 95 leave wide
    // room for chance while still catching values that never occur or occur nearly twice as often.
    for (int i = 0; i < 50000; ++i) {
        int v = r->Next(1000);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 1000);
        ++counts[size_t(v)];
    }
    for (int c : counts) {
        EXPECT_GT(c, 15);  // mean 50, a fault would leave values out
        EXPECT_LT(c, 95);
    }
    // Large bound 3 * 2^29: a modulo without rejection would put half of all draws below
    // 2^29; uniform sampling puts a third there. All 64 slices are hit.
    const int32_t bound = 3 << 29;
    int low = 0;
    std::vector<int> slices(64, 0);
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        int32_t v = r->Next(bound);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, bound);
        // Values below 2^29 are one third of [0, 3 * 2^29).
        if (v < (1 << 29)) ++low;
        // The product is taken in 64 bits because v * 64 exceeds the int32 range for v near 1.6e9.
        ++slices[size_t(int64_t(v) * 64 / bound)];
    }
    // A tolerance of 0.02 around 1/3 lies far from the 0.5 a plain modulo would give.
    EXPECT_NEAR(1.0 / 3, double(low) / n, 0.02);
    // Each slice expects about 312 of the 20000 draws; the threshold is 156.
    for (int s : slices) EXPECT_GT(s, n / 64 / 2);
    // Bounds near 2^31 return promptly and stay in range.
    for (int32_t b : {0x7FFFFFFF, 0x7FFFFFFE, 0x40000001}) {
        // For 0x40000001 the accepted range is [0, 2^30 + 1), about half of all draws, so each
        // call needs about two draws on average.
        for (int i = 0; i < 2000; ++i) {
            int32_t v = r->Next(b);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, b);
        }
    }
    // Power-of-two bounds stay in range and reach their top value.
    for (int k = 1; k <= 30; ++k) {
        const int32_t b = int32_t(1) << k;
        bool top = false;
        // Each power-of-two result lands in the top half with probability one half, so missing it
        // in 64 tries has chance 2^-64.
        for (int i = 0; i < 64 && !top; ++i) {
            int32_t v = r->Next(b);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, b);
            top = v >= b / 2;
        }
        EXPECT_TRUE(top) << k;
    }
    // Two-bound form: 1..999 inclusive.
    std::set<int> seen;
    // 20000 draws over 999 values, about 20 each, make a missing value very unlikely unless an end
    // of the range is unreachable.
    for (int i = 0; i < 20000; ++i) {
        int v = r->Next(1, 1000);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 999);
        seen.insert(v);
    }
    EXPECT_EQ(999u, seen.size());
    for (int i = 0; i < 200; ++i) {
        // 1.0 is allowed because rounding can produce it, as NextDoubleEnds shows.
        double d = r->NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LE(d, 1.0);
    }
}

TEST(DigestRandomGenerator, EveryCallTakesAFreshStateEvenWhenEmpty) {
    // A fresh generator starts from the same all-zero state and seed as the model's default, with
    // no seeding at all.
    TDigestRandomGenerator g(TDigestUtilities::GetDigest("SHA256"));
    TChainModel model;
    TBytes empty;
    g.NextBytes(empty);
    // The empty request still advances the state counter from 1 to 2.
    model.Draw(0);
    TBytes got(10);
    g.NextBytes(got);
    EXPECT_EQ(model.Draw(10), got);
    // Twenty more calls pass two seed cycles.
    for (int i = 0; i < 20; ++i) {
        TBytes one(1);
        // The state counter passes 10 and 20 during these calls, so the seed is rehashed twice.
        g.NextBytes(one);
        ASSERT_EQ(model.Draw(1), one) << i;
    }
}

TEST(RandomGenerators, OffsetAndLengthChecks) {
    auto position = std::make_shared<uint64_t>(0);
    ScopedEntropySource source(CountingSource(position));
    TDigestRandomGenerator digestGen(TDigestUtilities::GetDigest("SHA256"));
    // The OS pass-through reads from the counting source installed above; the digest generator
    // does not, as the final position shows.
    TCryptoApiRandomGenerator osGen;
    struct Case {
        size_t size;
        int32_t start, len;
        const char* message;
    } cases[] = {
        {10, -1, 2, "Start Offset Cannot be Negative, \"Start\""},
        {10, 5, 6, "Byte Array Too Small For Requested Offset and Length"},
        {10, 11, 0, "Byte Array Too Small For Requested Offset and Length"},
        {10, 0, -1, "Length Cannot be Negative, \"Len\""},
        {0, 0, 1, "Byte Array Too Small For Requested Offset and Length"},
    };
    // Every bad offset and length pair must be rejected by both generators before any byte is
    // written, hence the unchanged 0x33 fill. For example, start 5 with length 6 ends at 11, past
    // the 10-byte array, and start 11 is rejected even with length 0.
    for (IRandomGenerator* g : {static_cast<IRandomGenerator*>(&digestGen), static_cast<IRandomGenerator*>(&osGen)}) {
        for (const auto& c : cases) {
            TBytes buf(c.size, 0x33);
            ExpectThrows<EArgumentCryptoException>([&] { g->NextBytes(buf, c.start, c.len); }, c.message);
            EXPECT_EQ(TBytes(c.size, 0x33), buf);
        }
    }
    // The OS pass-through fills exactly the requested range.
    TBytes buf(6, 0xEE);
    osGen.NextBytes(buf, 2, 3);
    // Stream positions 0, 1 and 2 give 3, 10 and 17.
    EXPECT_EQ((TBytes{0xEE, 0xEE, 3, 10, 17, 0xEE}), buf);
    osGen.NextBytes(buf, 0, 6);
    // The stream continues at position 3, giving 24 through 59.
    EXPECT_EQ((TBytes{24, 31, 38, 45, 52, 59}), buf);
    // Seeding the pass-through does nothing.
    osGen.AddSeedMaterial(TBytes{1});
    osGen.AddSeedMaterial(int64_t(1));
    // Only the 3 + 6 bytes of the two successful fills were read; seeding and rejected calls took
    // none.
    EXPECT_EQ(9u, *position);
}

TEST(OSRandom, NonZeroBytesRedrawOnlyTheZeros) {
    // The first request gets 0,7,0,9; later single-byte redraws get 0, 5, 6.
    std::vector<uint8_t> stream = {0, 7, 0, 9, 0, 5, 6};
    auto pos = std::make_shared<size_t>(0);
    // stream.at throws once the seven bytes are used up, so any extra read fails the test.
    ScopedEntropySource source([stream, pos](uint8_t* data, size_t len) {
        for (size_t i = 0; i < len; ++i) data[i] = stream.at((*pos)++);
        return 0;
    });
    TBytes buf(4);
    TRandomNumberGenerator::CreateRNG()->GetNonZeroBytes(buf);
    // Index 0 is redrawn until nonzero (0, then 5), and index 2 then gets 6; indices 1 and 3 keep
    // their first bytes.
    EXPECT_EQ((TBytes{5, 7, 6, 9}), buf);
    TBytes empty;
    ExpectThrows<EArgumentNilCryptoException>([&] { TRandomNumberGenerator::CreateRNG()->GetNonZeroBytes(empty); },
                                              "Random Number Generator Output Buffer Cannot Be Nil");
    ExpectThrows<EArgumentNilCryptoException>([&] { TRandomNumberGenerator::CreateRNG()->GetBytes(empty); },
                                              "Random Number Generator Output Buffer Cannot Be Nil");
    TOSRandom::GetBytes(empty);  // the class level accepts an empty array
}

TEST(OSRandom, RealSourcesProduceVaryingBytes) {
    TOSRandom::Boot();
    EXPECT_TRUE(TOSRandom::IsGetRandomSupportedOnOS() || TOSRandom::IsDevURandomSupportedOnOS());
    for (auto fill : {+[](TBytes& b) { return zd::OsRandomBytes(b.data(), b.size()); },
                      +[](TBytes& b) { return zd::ReadDevURandom(b.data(), b.size()); }}) {
        TBytes a(64, 0), b(64, 0);
        // Each fill path must report success as 0. Two 64-byte fills matching, or one being all
        // zero, has chance about 2^-512 for a working source.
        ASSERT_EQ(0, fill(a));
        ASSERT_EQ(0, fill(b));
        EXPECT_NE(a, b);
        EXPECT_NE(TBytes(64, 0), a);
    }
    // A large request is filled completely (getrandom may return short reads).
    TBytes big(1 << 20, 0);
    // 1 MiB is 1048576 bytes, so about 4096 zeros are expected and the limit is 8192; a short read
    // left unfilled would leave a large zero run.
    ASSERT_EQ(0, zd::OsRandomBytes(big.data(), big.size()));
    size_t zeros = 0;
    for (uint8_t v : big) zeros += v == 0;
    EXPECT_LT(zeros, big.size() / 128);  // about 1/256 expected
}

TEST(SecureRandom, NanoTimeCountsFromYearOneInLocalTime) {
    using namespace std::chrono;
    // Milliseconds since 1970 in UTC, read just before and just after NanoTime.
    const auto epochMs = [] { return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(); };
    const int64_t before = epochMs();
    const int64_t nano = TTimes::NanoTime();
    const int64_t after = epochMs();
    std::time_t now = std::time(nullptr);
    // tm_gmtoff gives the local offset from UTC in seconds, east positive.
    struct tm local {};
    localtime_r(&now, &local);
    // 62135596800 seconds lie between 0001-01-01 and 1970-01-01.
    const int64_t expectedMs = before + int64_t(local.tm_gmtoff) * 1000 + 62135596800000LL;
    // ((ms * 10000) mod 2^62) * 100, wrapping in 64 bits: one millisecond is 10^6.
    const uint64_t model = ((uint64_t(expectedMs) * 10000u) & ((uint64_t(1) << 62) - 1)) * 100u;
    // Subtracting as uint64_t and then reinterpreting keeps the difference small even when both
    // values wrapped.
    const int64_t diff = int64_t(uint64_t(nano) - model);
    // The clock was read between before and after, however long that took.
    EXPECT_GE(diff, 0);
    // (after - before) milliseconds expressed in nanoseconds; when after equals before, NanoTime
    // must match the model exactly.
    EXPECT_LE(diff, (after - before) * 1000000LL) << diff;
}

TEST(SecureRandom, ConcurrentDrawsAndCreations) {
    // One instance is shared by all threads. Each thread also has its own, replaced at i = 0, 50,
    // ..., 350, so Create runs concurrently with draws.
    auto shared = TSecureRandom::Create();
    constexpr int kThreads = 8, kDraws = 400;
    std::vector<std::vector<TBytes>> results(kThreads);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        // Exceptions are counted instead of escaping, since an exception leaving a std::thread
        // function calls std::terminate.
        threads.emplace_back([&, t] {
            try {
                auto own = TSecureRandom::Create();
                for (int i = 0; i < kDraws; ++i) {
                    TBytes b(32);
                    shared->NextBytes(b);
                    // Each thread writes only its own results slot, so no lock is taken.
                    results[size_t(t)].push_back(b);
                    own->Next(1000);
                    if (i % 50 == 0) own = TSecureRandom::Create();
                }
            } catch (...) {
                ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, failures.load());
    std::set<std::string> unique;
    for (const auto& r : results)
        for (const auto& b : r) unique.emplace(b.begin(), b.end());
    // Each 32-byte result becomes a string key; 8 * 400 = 3200 distinct keys means no two draws
    // from the shared instance returned the same bytes.
    EXPECT_EQ(size_t(kThreads * kDraws), unique.size());  // no state handed out twice
}

TEST(SecureRandom, BootIsRepeatableAndCreateRejectsAMissingGenerator) {
    TSecureRandom::Boot();
    // A second Boot must not throw and must leave Create working as before.
    TSecureRandom::Boot();
    const int64_t c = TSecureRandom::PeekCounter();
    TSecureRandom::Create();
    // Each Create advances the counter by exactly one.
    EXPECT_EQ(c + 1, TSecureRandom::PeekCounter());
    ExpectThrows<EArgumentNilCryptoException>([] { TSecureRandom::Create(nullptr); }, "Generator Cannot be Nil");
    auto r = TSecureRandom::Create();
    ExpectThrows<EArgumentOutOfRangeCryptoException>([&] { TSecureRandom::GetNextBytes(r, -1); },
                                                     "Length Cannot be Negative, \"Length\"");
    EXPECT_EQ(3u, TSecureRandom::GetNextBytes(r, 3).size());
}
