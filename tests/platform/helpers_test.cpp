/*
 * The hex converters are tested here, along with the helpers that overwrite secrets in memory.
 * NewHexToBytes refuses odd lengths and bad digits with EHexArgumentError. HexToBytes drops a
 * trailing unpaired digit but throws EHexConvertError on a bad one, and both refuse text longer
 * than kHexMaxDecodeLength. NewBytesToHex writes lowercase and BytesToHex uppercase. ZeroString
 * and TWipeOnExit zero buffers in place, TWipeOnExit when its scope ends by return or by
 * exception.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "platform/Hex.h"

TEST(HexHelpersTest, ConvertsBothWaysInBothCases) {
    EXPECT_EQ(NewHexToBytes("0aFF"), (TBytes{0x0A, 0xFF}));
    EXPECT_EQ(NewBytesToHex({0x0A, 0xFF}), "0aff");
    EXPECT_EQ(BytesToHex({0x0A, 0xFF}), "0AFF");
    EXPECT_EQ(NewBytesToHex({}), "");
    EXPECT_TRUE(NewHexToBytes("").empty());
}

TEST(HexHelpersTest, HexToBytesIgnoresLastUnpairedCharacter) {
    EXPECT_EQ(HexToBytes("0aF"), (TBytes{0x0A}));
    // Dropping the unpaired digit does not excuse a bad one: "g" still throws.
    EXPECT_THROW(HexToBytes("0g"), EHexConvertError);
}

TEST(HexHelpersTest, NewHexToBytesRejectsOddLengthAndNonHex) {
    EXPECT_THROW(NewHexToBytes("abc"), EHexArgumentError);
    EXPECT_THROW(NewHexToBytes("zz"), EHexArgumentError);
    // A "0x" prefix is not stripped, so "x" counts as a bad digit.
    EXPECT_THROW(NewHexToBytes("0x"), EHexArgumentError);
}

TEST(HexHelpersTest, DecodersRefuseTextFarBeyondAnyRealUse) {
    // Two over the limit keeps the length even, so only the length rule can refuse it. The limit
    // itself still decodes, into half as many bytes.
    const std::string huge(kHexMaxDecodeLength + 2, '0');
    try {
        NewHexToBytes(huge);
        ADD_FAILURE() << "NewHexToBytes accepted it";
    } catch (const EHexArgumentError& error) {
        EXPECT_STREQ(error.what(), "Hex text too long");
    }
    try {
        HexToBytes(huge);
        ADD_FAILURE() << "HexToBytes accepted it";
    } catch (const EHexConvertError& error) {
        EXPECT_STREQ(error.what(), "Hex text too long");
    }
    EXPECT_EQ(NewHexToBytes(std::string(kHexMaxDecodeLength, 'f')).size(), kHexMaxDecodeLength / 2);
}

TEST(HexHelpersTest, IsHexDigitsChecksLengthAndAlphabet) {
    const struct {
        std::string text;
        size_t min, max;
        bool ok;
    } cases[] = {
        {std::string(64, 'a'), 64, 64, true},
        {std::string(63, 'a'), 64, 64, false},
        {std::string(65, 'a'), 64, 64, false},
        {"09afAF", 1, 64, true},
        {"", 0, 64, true},
        {"", 1, 64, false},
        {"0x12", 0, 64, false},
        {"12 ", 0, 64, false},
        {std::string(4u << 20, 'f'), 0, 64, false},
    };
    // min and max bound the number of characters. The 4 MiB text fails against max 64 even though
    // every character is a hex digit.
    for (const auto& c : cases) EXPECT_EQ(IsHexDigits(c.text, c.min, c.max), c.ok) << c.text.substr(0, 70);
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

TEST(ZeroStringTest, WipesTheUnusedRestOfTheBufferToo) {
    std::string key(40, 'K');
    key.resize(8);  // the buffer still holds the 32 characters cut off
    ZeroString(key);
    EXPECT_EQ(key, std::string(8, '\0'));
    const char* buffer = key.data();
    // The loop reads up to capacity, not size, through data(): the bytes past the current length
    // must be zero too.
    for (size_t i = 0; i < key.capacity(); ++i) EXPECT_EQ(buffer[i], '\0') << i;
}

TEST(WipeOnExitTest, WipesEveryKindOfBufferWhenTheScopeEndsHoweverItEnds) {
    std::string text = "secret";
    TBytes bytes{1, 2, 3};
    std::array<uint8_t, 4> fixed{9, 9, 9, 9};
    std::vector<uint32_t> words{0xFFFFFFFF, 7};
    {
        TWipeOnExit wipeText(text);
        TWipeOnExit wipeBytes(bytes);
        TWipeOnExit wipeFixed(fixed);
        // The guard works on a string, a byte vector, a fixed array and a vector of 32-bit words.
        // Each is zeroed element by element and keeps its size.
        TWipeOnExit wipeWords(words);
        EXPECT_EQ(text, "secret");  // nothing happens before the end
    }
    EXPECT_EQ(text, std::string(6, '\0'));
    EXPECT_EQ(bytes, TBytes(3, 0));
    EXPECT_EQ(fixed, (std::array<uint8_t, 4>{}));
    EXPECT_EQ(words, (std::vector<uint32_t>{0, 0}));

    std::string thrown = "password";
    try {
        // The guard is destroyed while the stack unwinds, so the wipe is done before the handler
        // runs.
        TWipeOnExit wipeThrown(thrown);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(thrown, std::string(8, '\0'));
}
