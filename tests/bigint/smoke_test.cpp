/*
 * Checks that a 30-digit decimal, wider than 64 bits, comes back unchanged after parsing and
 * printing.
 */
#include <gtest/gtest.h>
#include "crypto/ec/bigint/BigInteger.h"
TEST(BigIntegerSmoke, Parse) { EXPECT_EQ(TBigInteger::Create("123456789012345678901234567890", 10).ToString(), "123456789012345678901234567890"); }
