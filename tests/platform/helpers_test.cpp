#include <gtest/gtest.h>

#include <string>

#include "app/core/Helpers.h"

TEST(HexHelpersTest, ConvertsBothWaysInBothCases) {
    EXPECT_EQ(NewHexToBytes("0aFF"), (TBytes{0x0A, 0xFF}));
    EXPECT_EQ(NewBytesToHex({0x0A, 0xFF}), "0aff");
    EXPECT_EQ(BytesToHex({0x0A, 0xFF}), "0AFF");
    EXPECT_EQ(NewBytesToHex({}), "");
    EXPECT_TRUE(NewHexToBytes("").empty());
}

TEST(HexHelpersTest, HexToBytesIgnoresLastUnpairedCharacter) {
    EXPECT_EQ(HexToBytes("0aF"), (TBytes{0x0A}));
    EXPECT_THROW(HexToBytes("0g"), EHexConvertError);
}

TEST(HexHelpersTest, NewHexToBytesRejectsOddLengthAndNonHex) {
    EXPECT_THROW(NewHexToBytes("abc"), EHexArgumentError);
    EXPECT_THROW(NewHexToBytes("zz"), EHexArgumentError);
    EXPECT_THROW(NewHexToBytes("0x"), EHexArgumentError);
}

TEST(ZeroStringTest, WipesInPlaceKeepsLengthAndLeavesCopiesAlone) {
    std::string key = "DEADBEEF";
    std::string copy = key;
    ZeroString(key);
    EXPECT_EQ(key, std::string(8, '\0'));
    EXPECT_EQ(copy, "DEADBEEF");
    std::string empty;
    ZeroString(empty);
    EXPECT_TRUE(empty.empty());
}
