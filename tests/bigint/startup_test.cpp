// Class start-up: lazy, repeatable and safe when the first uses come from several
// threads at once (each test runs in its own process, so this one sees a cold start).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/nat/Mod.h"
#include "crypto/ec/nat/Nat256.h"

TEST(BigIntegerStartUp, LazyFromSeveralThreadsAndRepeatable) {
    std::vector<std::string> results(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&results, i] {
            const TBigInteger ten = TBigInteger::Ten();
            results[i] = ten.Pow(20).Add(TBigInteger::ValueOf(static_cast<int64_t>(i))).ToString();
            uint32_t p[8] = {0xFFFFFC2F, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF,
                             0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
            uint32_t x[8] = {2, 0, 0, 0, 0, 0, 0, 0}, z[8];
            TMod::Boot();
            TMod::Invert(8, p, x, z);
        });
    }
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], "10000000000000000000" + std::to_string(i));
    TBigInteger::Boot();
    TMod::Boot();
    EXPECT_EQ(TBigInteger::Zero().GetBitLength(), 0);
    EXPECT_EQ(TBigInteger::One().ToString(), "1");
    EXPECT_EQ(TBigInteger::Two().ToString(), "2");
    EXPECT_EQ(TBigInteger::Three().ToString(), "3");
    EXPECT_EQ(TBigInteger::Four().ToString(), "4");
    EXPECT_EQ(TBigInteger::Ten().ToString(), "10");
    EXPECT_TRUE(TBigInteger::ValueOf(7).Equals(TBigInteger::Create("7", 10)));
}
