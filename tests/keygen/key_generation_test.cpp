// Combinations, levels, range test, randomness tests and rate, and key stretching.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "keygen/KeyGeneration.h"
#include "platform/Hex.h"
#include "tests/support/FakeRandom.h"
#include "tests/support/TempDir.h"

namespace {

// The 32-byte big-endian value the range tests call n; values from 1 up to n-1 are accepted and
// everything else rejected.
const TBytes kOrder = NewHexToBytes("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141");

// Each byte is the low 8 bits of one mt19937 draw, so the same seed always gives the same buffer.
TBytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    TBytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(gen());
    return b;
}

// 16 parts of partSize bytes, every byte of part r equal to r.
TBytes NumberedParts(size_t partSize) {
    // Byte i belongs to part i / partSize; with partSize 3 the buffer reads 0,0,0,1,1,1,... up to
    // 15, so a combined result shows which parts were chosen.
    TBytes b(16 * partSize);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i / partSize);
    return b;
}

}  // namespace

// ---------------- CombinePartsByNumber ----------------

TEST(CombinePartsByNumber, SmallExampleRankOne) {
    // 32 bytes make 16 parts of 2 bytes; rank 1 is the second combination, parts {0,1,2,4}, giving
    // bytes 0 to 5 and then bytes 8 and 9.
    TBytes parts(32);
    for (size_t i = 0; i < parts.size(); ++i) parts[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(CombinePartsByNumber(parts, 1), (TBytes{0, 1, 2, 3, 4, 5, 8, 9}));
}

TEST(CombinePartsByNumber, EveryRankIsTheLexicographicCombination) {
    // Independent enumeration: the i-th tuple a<b<c<d of nested loops has rank i.
    const TBytes parts = NumberedParts(3);
    // The rank advances in the innermost loop's increment, so it equals the number of tuples
    // visited before the current one.
    int rank = 0;
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b)
            for (int c = b + 1; c < 16; ++c)
                for (int d = c + 1; d < 16; ++d, ++rank) {
                    TBytes expected;
                    for (int part : {a, b, c, d}) expected.insert(expected.end(), 3, static_cast<uint8_t>(part));
                    ASSERT_EQ(CombinePartsByNumber(parts, rank), expected) << "rank " << rank;
                }
    // 16 choose 4 is 1820, so valid ranks run 0 to 1819.
    EXPECT_EQ(rank, 1820);
    EXPECT_EQ(kMaxCombinationRank, 1819);
}

TEST(CombinePartsByNumber, NamedRanksOnAFullPool) {
    // 16 parts of 32768 bytes make a 524288-byte pool; four parts give 131072 bytes, which the
    // size assertion ties to kRandomBlockSize.
    const TBytes pool = NumberedParts(32768);
    struct Case {
        int rank;
        std::array<uint8_t, 4> parts;
    } cases[] = {{0, {0, 1, 2, 3}}, {1, {0, 1, 2, 4}}, {1819, {12, 13, 14, 15}}};
    for (const auto& c : cases) {
        TBytes material = CombinePartsByNumber(pool, c.rank);
        ASSERT_EQ(material.size(), kRandomBlockSize);
        for (int i = 0; i < 4; ++i) {
            // Checking the first and last byte of each 32768-byte slice shows that whole parts are
            // copied in the order of the chosen part numbers.
            EXPECT_EQ(material[i * 32768], c.parts[i]) << "rank " << c.rank;
            EXPECT_EQ(material[i * 32768 + 32767], c.parts[i]) << "rank " << c.rank;
        }
    }
}

TEST(CombinePartsByNumber, LengthNotAMultipleOf16UsesWholeParts) {
    // 35 bytes give a part size of 35 / 16 = 2 by integer division; rank 0 takes parts 0 to 3,
    // bytes 0 to 7, and the last three bytes are never used.
    TBytes parts(35);
    for (size_t i = 0; i < parts.size(); ++i) parts[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(CombinePartsByNumber(parts, 0), (TBytes{0, 1, 2, 3, 4, 5, 6, 7}));
    // Below 16 bytes the part size is 0, so even a valid rank such as 5 yields an empty result.
    EXPECT_TRUE(CombinePartsByNumber(TBytes(15), 5).empty());
}

TEST(CombinePartsByNumber, RanksOutsideTheDomainRaise) {
    const TBytes parts = NumberedParts(2);
    // -1 and 1820 lie just outside the ranks 0 to 1819.
    EXPECT_THROW(CombinePartsByNumber(parts, -1), std::out_of_range);
    EXPECT_THROW(CombinePartsByNumber(parts, 1820), std::out_of_range);
}

// ---------------- Complication ----------------

TEST(Complication, LevelFollowsTheKeyCount) {
    // The level falls as the key count grows: 1 to 10 gives 3, 11 to 100 gives 2, 101 to 999 gives
    // 1; each level fixes the picks per byte and the HMAC iterations.
    struct Case {
        int k;
        int level, picks, iterations;
    } cases[] = {{1, 3, 1000, 200000}, {10, 3, 1000, 200000}, {11, 2, 100, 20000},
                 {100, 2, 100, 20000}, {101, 1, 50, 2000},    {999, 1, 50, 2000}};
    for (const auto& c : cases) {
        uint8_t level = Complication(c.k);
        EXPECT_EQ(level, c.level) << "K=" << c.k;
        EXPECT_EQ(PicksPerByte(level), c.picks);
        EXPECT_EQ(HmacIterations(level), c.iterations);
    }
    // Key counts 0 and 1000 and levels 0 and 4 lie outside the table and raise.
    EXPECT_THROW(Complication(0), std::out_of_range);
    EXPECT_THROW(Complication(1000), std::out_of_range);
    EXPECT_THROW(PicksPerByte(0), std::out_of_range);
    EXPECT_THROW(HmacIterations(4), std::out_of_range);
}

// ---------------- InRangeSecp256k1 ----------------

TEST(InRangeSecp256k1, BoundsOfTheGroupOrder) {
    // The last byte of kOrder is neither 00 nor FF, so changing only byte 31 gives n-1 and n+1
    // with no borrow or carry.
    TBytes nMinus1 = kOrder;
    nMinus1[31] -= 1;
    TBytes nPlus1 = kOrder;
    nPlus1[31] += 1;
    TBytes one(32);
    one[31] = 1;
    TBytes belowInMiddle = kOrder;  // differs from n first at byte 15 (FE -> FD), rest FF
    belowInMiddle[15] = 0xFD;
    for (size_t i = 16; i < 32; ++i) belowInMiddle[i] = 0xFF;
    struct Case {
        const char* name;
        TBytes value;
        bool expected;
    } cases[] = {{"zero", TBytes(32), false},
                 {"one", one, true},
                 {"n-1", nMinus1, true},
                 {"n", kOrder, false},
                 {"n+1", nPlus1, false},
                 {"all FF", TBytes(32, 0xFF), false},
                 {"below n at byte 15", belowInMiddle, true}};
    // Zero, n and anything above n are rejected; 1 and n-1 are the accepted ends.
    for (const auto& c : cases) EXPECT_EQ(InRangeSecp256k1(c.value), c.expected) << c.name;
}

TEST(InRangeSecp256k1, OnlyTheFirst32BytesCountAndShortValuesRaise) {
    // The first 32 bytes are all zero, so the value reads as zero even though byte 35 is set.
    TBytes zeroThenMore(40, 0);
    zeroThenMore[35] = 1;
    EXPECT_FALSE(InRangeSecp256k1(zeroThenMore));
    TBytes nMinus1Long = kOrder;
    nMinus1Long[31] -= 1;
    // A trailing FF after n-1 still passes, since only the first 32 bytes are compared.
    nMinus1Long.push_back(0xFF);
    EXPECT_TRUE(InRangeSecp256k1(nMinus1Long));
    // Fewer than 32 bytes, including none, raise out_of_range instead of being padded.
    EXPECT_THROW(InRangeSecp256k1(TBytes(31, 1)), std::out_of_range);
    EXPECT_THROW(InRangeSecp256k1(TBytes()), std::out_of_range);
}

// ---------------- SHA256Hash ----------------

TEST(SHA256Hash, Fips180Examples) {
    EXPECT_EQ(BytesToHex(SHA256Hash(TBytes())), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    TBytes abc{'a', 'b', 'c'};
    EXPECT_EQ(BytesToHex(SHA256Hash(abc)), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

// ---------------- Randomness tests ----------------

TEST(RandomnessTests, EntropyEdges) {
    // 131072 bytes of i mod 256 hold each value 512 times, the 8-bit maximum; a single repeated
    // value gives 0, and {1,2,1,2}, two values at probability 1/2, gives 1 bit.
    TBytes uniform(131072);
    for (size_t i = 0; i < uniform.size(); ++i) uniform[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(EntropyTest(uniform), 8.0);
    EXPECT_EQ(EntropyTest(TBytes(131072, 0x5A)), 0.0);
    EXPECT_EQ(EntropyTest(TBytes()), 0.0);
    EXPECT_EQ(EntropyTest(TBytes{1, 2, 1, 2}), 1.0);
}

TEST(RandomnessTests, MeanEdges) {
    // An empty buffer rates 0 instead of dividing by zero; {0,255} averages to (0 + 255) / 2 =
    // 127.5.
    EXPECT_EQ(ArithmeticMeanTest(TBytes()), 0.0);
    EXPECT_EQ(ArithmeticMeanTest(TBytes{0, 255}), 127.5);
    EXPECT_EQ(ArithmeticMeanTest(TBytes(131072, 255)), 255.0);
    EXPECT_EQ(ArithmeticMeanTest(TBytes{7}), 7.0);
}

TEST(RandomnessTests, CorrelationEdges) {
    // Byte i is paired with byte i+1: {1,200} gives one pair with no variance, so 0; {1,2,3} gives
    // x={1,2}, y={2,3}, so +1; {1,2,1} gives x={1,2}, y={2,1}, so -1.
    struct Case {
        const char* name;
        TBytes buffer;
        double expected;
    } cases[] = {
        {"empty", {}, 0.0},
        {"two bytes", {1, 200}, 0.0},
        {"rising", {1, 2, 3}, 1.0},
        {"falling pairs", {1, 2, 1}, -1.0},
        {"alternating", {0, 255, 0, 255, 0, 255}, -1.0},
        {"constant", TBytes(131072, 9), 0.0},
        {"constant first part", {4, 4, 9}, 0.0},  // x = {4,4}: no variance
    };
    // The 1e-12 tolerance absorbs floating-point error in the sums of products.
    for (const auto& c : cases) EXPECT_NEAR(SequentialCorrelationTest(c.buffer), c.expected, 1e-12) << c.name;
}

// Cross-check against the `ent` program (Debian package ent).
TEST(RandomnessTests, EntropyAndMeanAgreeWithEnt) {
    // command -v exits nonzero when ent is not on the PATH, and the test then skips instead of
    // failing.
    if (std::system("command -v ent >/dev/null 2>&1") != 0) GTEST_SKIP() << "ent is not installed";
    TempDir dir;
    std::mt19937 gen(77);
    std::vector<std::pair<std::string, TBytes>> buffers;
    buffers.emplace_back("uniform", RandomBytes(131072, 1));
    TBytes skewed(131072);
    // Values fall in 0 to 49, and about one draw in four is shifted up by 200 to 200 to 249,
    // giving two bands and a mean far from 127.5.
    for (auto& b : skewed) b = static_cast<uint8_t>(gen() % 50 + (gen() % 4 == 0 ? 200 : 0));
    buffers.emplace_back("skewed", skewed);
    TBytes text;
    const std::string sentence = "the quick brown fox jumps over the lazy dog 0123456789\n";
    while (text.size() < 100000) text.insert(text.end(), sentence.begin(), sentence.end());
    buffers.emplace_back("text", text);
    // A 1001-byte buffer checks a short length with an odd byte count.
    buffers.emplace_back("short", RandomBytes(1001, 5));

    for (const auto& [name, buffer] : buffers) {
        auto file = dir.path() / (name + ".bin");
        // The temporary ofstream is flushed and closed at the end of the statement, before ent
        // opens the file.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(buffer.data()), buffer.size());
        // The path is single-quoted for the shell, and -t asks ent for the comma-separated output
        // parsed below.
        std::string command = "ent -t '" + file.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char chunk[256];
        while (fgets(chunk, sizeof chunk, pipe)) output += chunk;
        // A nonzero exit status from ent fails the test before any field is read.
        ASSERT_EQ(pclose(pipe), 0);
        // Second line: 1,File-bytes,Entropy,Chi-square,Mean,Monte-Carlo-Pi,Serial-Correlation
        std::istringstream lines(output);
        std::string header, values;
        std::getline(lines, header);
        std::getline(lines, values);
        std::vector<std::string> fields;
        std::istringstream csv(values);
        for (std::string f; std::getline(csv, f, ',');) fields.push_back(f);
        ASSERT_EQ(fields.size(), 7u) << output;
        // The tolerance covers the rounding of figures parsed from ent's text output.
        EXPECT_NEAR(EntropyTest(buffer), std::stod(fields[2]), 6e-7) << name;
        EXPECT_NEAR(ArithmeticMeanTest(buffer), std::stod(fields[4]), 6e-7) << name;
        // ent's serial correlation also pairs the last byte with the first; the two
        // estimates differ by O(1/length) only.
        EXPECT_NEAR(SequentialCorrelationTest(buffer), std::stod(fields[6]), 5e-3) << name;
    }
}

// ---------------- Rate and MinPercent ----------------

TEST(RandomnessRate, PercentagesAndClamp) {
    struct Case {
        // e, a and c are the entropy, mean and correlation inputs; pe, pa, pc and min are the
        // expected percentages.
        double e, a, c;
        double pe, pa, pc, min;
    } cases[] = {
        {8, 127.5, 0, 100, 100, 100, 100},  {4, 127.5, 0, 50, 100, 100, 50},
        {8, 0, 0, 100, 0, 100, 0},          {8, 255, 0, 100, 0, 100, 0},
        {8, 191.25, -0.5, 100, 50, 75, 50}, {8, 127.5, 2.5, 100, 100, 0, 0},  // 100 - 125 is below 0: clamped
        {-8, 127.5, 0, 100, 100, 100, 100},
    };
    // Traces: entropy 4 of 8 rates 50; mean 191.25 is 63.75, half of 127.5, from the centre, so
    // 50; correlation -0.5 loses 50 points per unit, so 75; MinPercent is the smallest of the
    // three.
    for (const auto& c : cases) {
        TRandomnessRate r = RateFromTests(c.e, c.a, c.c);
        EXPECT_DOUBLE_EQ(r.PercentE, c.pe);
        EXPECT_DOUBLE_EQ(r.PercentA, c.pa);
        EXPECT_DOUBLE_EQ(r.PercentC, c.pc);
        EXPECT_DOUBLE_EQ(r.MinPercent, c.min);
    }
}

TEST(RandomnessRate, MinPercentIsTruncatedNotRounded) {
    struct Case {
        double in, out;
    } cases[] = {{99.9999996, 99.999999}, {12.3456789, 12.345678}, {50.0000009, 50.0},
                 {0.0000009, 0.0},        {100.0, 100.0},          {7.25, 7.25}};
    // Digits after the sixth decimal are dropped without rounding, so 99.9999996 becomes 99.999999
    // and 0.0000009 becomes 0.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(TruncateToSixDecimals(c.in), c.out) << c.in;

    // Through the rate: entropy 7.99999996800 gives 99.9999996 %.
    TRandomnessRate r = RateFromTests(7.999999968, 127.5, 0);
    // 7.999999968 / 8 × 100 is 99.9999996.
    EXPECT_NEAR(r.PercentE, 99.9999996, 1e-9);
    EXPECT_DOUBLE_EQ(r.MinPercent, 99.999999);
    // A near-perfect rate therefore never shows as a full 100.
    EXPECT_LT(r.MinPercent, 100.0);
}

TEST(RandomnessRate, ExtendedPrecisionDecidesTheSixthDecimal) {
    // Cases where the same formulas in doubles would give another result.
    // 60.4 is 60.39999999999999857891 as a double: times 10^6 in extended precision that
    // is below 60400000, in doubles it rounds up to exactly 60400000.
    EXPECT_DOUBLE_EQ(TruncateToSixDecimals(60.4), 60.399999);
    EXPECT_LT(TruncateToSixDecimals(60.4), 60.4);

    // 00 00 00 00 33: the mean is 10.2, and 100 - |10.2 - 127.5| / 127.5 * 100 is
    // 7.99999999999999944 in extended precision (stored as the double just below 8),
    // but exactly 8 in doubles. The mean's rate is the smallest of the three.
    const TBytes material{0x00, 0x00, 0x00, 0x00, 0x33};
    // The bytes sum to 51, and 51 / 5 is 10.2.
    EXPECT_DOUBLE_EQ(ArithmeticMeanTest(material), 10.2);
    TRandomnessRate r = RateMaterial(material);
    EXPECT_LT(r.PercentA, 8.0);
    // The entropy and correlation rates both exceed the mean's, so MinPercent comes from PercentA.
    EXPECT_GT(r.PercentE, r.PercentA);
    EXPECT_GT(r.PercentC, r.PercentA);
    EXPECT_DOUBLE_EQ(r.MinPercent, 7.999999);
    EXPECT_LT(r.MinPercent, 8.0);
}

TEST(RandomnessRate, RateMaterialRunsTheThreeTests) {
    // RateMaterial must equal RateFromTests applied to the three test results of the same bytes; a
    // seeded random block rates above 99.
    TBytes material = RandomBytes(131072, 9);
    TRandomnessRate r = RateMaterial(material);
    TRandomnessRate expected =
        RateFromTests(EntropyTest(material), ArithmeticMeanTest(material), SequentialCorrelationTest(material));
    EXPECT_EQ(r.MinPercent, expected.MinPercent);
    EXPECT_GT(r.MinPercent, 99.0);
    EXPECT_LE(r.MinPercent, 100.0);
}

// ---------------- PrivGenerate ----------------

namespace {

// OpenSSL's one-shot SHA-256 gives the model a reference independent of the code under test.
TBytes OpenSslSha256(const TBytes& data) {
    TBytes out(32);
    SHA256(data.data(), data.size(), out.data());
    return out;
}

TBytes OpenSslHmac(const TBytes& key, const TBytes& data) {
    TBytes out(32);
    unsigned int len = 32;
    // HMAC-SHA-256 keyed with key over data; len receives the output length, always 32 for
    // SHA-256.
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &len);
    return out;
}

// The all-zero value is rejected first; comparing equal-length unsigned bytes lexicographically is
// numeric big-endian order, so only values strictly below kOrder pass.
bool BelowOrder(const TBytes& v) {
    if (v == TBytes(32, 0)) return false;
    return std::lexicographical_compare(v.begin(), v.begin() + 32, kOrder.begin(), kOrder.end());
}

// A straight model of the stretching, drawing from its own copy of the random sequence.
// Returns the key and, through hOut, the HMAC key of the successful attempt.
TBytes ModelPrivGenerate(const TBytes& material, int picks, int iterations, TFakeRandom& random, TBytes* hOut) {
    // Whole attempts repeat until the result is below n, each with new picks and a new salt.
    for (;;) {
        TBytes buffer(32);
        // Each of the 32 bytes XORs picks material bytes at indices drawn below the material
        // length; .at makes an out-of-range index throw.
        for (auto& b : buffer)
            for (int j = 0; j < picks; ++j) b ^= material.at(random.Next(static_cast<int32_t>(material.size())));
        TBytes h = OpenSslSha256(buffer);
        TBytes salt(16);
        random.NextBytes(salt);
        // u starts as HMAC(h, salt), each later u is HMAC(h, previous u), and t XORs all
        // iterations of them: the PBKDF2 chain with the salt used as given.
        TBytes u = OpenSslHmac(h, salt);
        TBytes t = u;
        for (int i = 2; i <= iterations; ++i) {
            u = OpenSslHmac(h, u);
            for (int k = 0; k < 32; ++k) t[k] ^= u[k];
        }
        // hOut holds h of the last attempt, which is the successful one when the function returns.
        if (hOut) *hOut = h;
        if (BelowOrder(t)) return t;
    }
}

}  // namespace

TEST(PrivGenerate, EqualsTheModelAtLevelsOneAndTwo) {
    // Length 1 makes every drawn index 0, so each buffer byte is that one material byte XORed
    // picks times.
    struct Case {
        uint8_t level;
        size_t length;
        uint64_t seed;
    } cases[] = {{1, 131072, 11}, {1, 1000, 12}, {2, 131072, 13}, {2, 1, 14}};
    for (const auto& c : cases) {
        TBytes material = RandomBytes(c.length, static_cast<uint32_t>(c.seed));
        // PrivGenerate and the model each seed their own TFakeRandom identically, so equal keys
        // show that both draw indices and salt in the same order.
        auto random = std::make_shared<TFakeRandom>(c.seed);
        int pumps = 0;
        TBytes key = PrivGenerate(material, c.level, random, [&] { ++pumps; });
        TFakeRandom modelRandom(c.seed);
        TBytes expected =
            ModelPrivGenerate(material, PicksPerByte(c.level), HmacIterations(c.level), modelRandom, nullptr);
        EXPECT_EQ(BytesToHex(key), BytesToHex(expected)) << "level " << int(c.level) << " length " << c.length;
        // One attempt: 32 x picks indices below the length, one 16-byte salt, one pump.
        ASSERT_EQ(random->nextMaxArgs.size(), 32u * PicksPerByte(c.level));
        for (int32_t arg : random->nextMaxArgs) ASSERT_EQ(arg, static_cast<int32_t>(c.length));
        EXPECT_EQ(random->nextBytesLengths, std::vector<size_t>{16});
        EXPECT_EQ(pumps, 1);
    }
}

// With a salt ending in 00 00 00 01, the chain equals the first PBKDF2 block over the
// salt's first 12 bytes: an independent check against OpenSSL's PBKDF2 at level 3.
TEST(PrivGenerate, LevelThreeMatchesOpenSslPbkdf2) {
    TBytes material = RandomBytes(131072, 21);
    // The last four bytes 00 00 00 01 are PBKDF2's big-endian index of block 1, so HMAC(h, salt)
    // equals PBKDF2's first U over the 12-byte salt.
    TBytes salt = NewHexToBytes("0102030405060708090A0B0C00000001");
    auto random = std::make_shared<TFakeRandom>(21);
    // The scripted salt is what NextBytes returns, so the salt is known to the test.
    random->scriptedBytes.push_back(salt);
    TBytes key = PrivGenerate(material, 3, random);

    // H from the model's picks (same sequence).
    TFakeRandom model(21);
    // h is rebuilt by replaying the 32 × 1000 level-3 index draws from a source with the same
    // seed.
    TBytes buffer(32);
    for (auto& b : buffer)
        for (int j = 0; j < 1000; ++j) b ^= material.at(model.Next(131072));
    TBytes h = OpenSslSha256(buffer);
    TBytes expected(32);
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(h.data()), 32, salt.data(), 12, 200000, EVP_sha256(), 32,
                                expected.data()),
              1);
    // A result at or above n would make PrivGenerate start a second attempt with other draws, so
    // this assertion checks that the comparison below is meaningful.
    ASSERT_TRUE(BelowOrder(expected));
    EXPECT_EQ(BytesToHex(key), BytesToHex(expected));
    // 32 bytes × 1000 picks is 32000 index draws, so one attempt.
    EXPECT_EQ(random->nextMaxArgs.size(), 32000u);
}

TEST(PrivGenerate, RealSourceGivesDistinctKeysInRange) {
    TBytes material = RandomBytes(131072, 31);
    // Without a source argument PrivGenerate uses its own random source.
    TBytes a = PrivGenerate(material, 1);
    TBytes b = PrivGenerate(material, 1);
    ASSERT_EQ(a.size(), 32u);
    EXPECT_TRUE(InRangeSecp256k1(a));
    EXPECT_TRUE(InRangeSecp256k1(b));
    EXPECT_NE(a, b);  // each call draws its own picks and salt
}

TEST(PrivGenerate, BadArgumentsRaise) {
    auto random = std::make_shared<TFakeRandom>(1);
    // Levels 0 and 4, empty material and a null source each raise invalid_argument.
    EXPECT_THROW(PrivGenerate(TBytes(100, 1), 0, random), std::invalid_argument);
    EXPECT_THROW(PrivGenerate(TBytes(100, 1), 4, random), std::invalid_argument);
    EXPECT_THROW(PrivGenerate(TBytes(), 1, random), std::invalid_argument);
    EXPECT_THROW(PrivGenerate(TBytes(100, 1), 1, std::shared_ptr<ISecureRandom>()), std::invalid_argument);
}

TEST(PrivGenerate, IndexOutsideTheMaterialFromAFaultySourceRaises) {
    struct TOffByOne : TFakeRandom {
        // Returning maxValue gives an index equal to the material length, one past the end, which
        // must raise out_of_range.
        int32_t Next(int32_t maxValue) override { return maxValue; }
    };
    auto random = std::make_shared<TOffByOne>();
    EXPECT_THROW(PrivGenerate(TBytes(100, 1), 1, random), std::out_of_range);
}
