// Key-file lines: the split of an unscrambled line, and lines made and decoded.
#include <gtest/gtest.h>

#include <string>

#include "security/core/AesText.h"
#include "security/core/KeyFile.h"
#include "security/core/Scrambler.h"

namespace {
const std::string kKey = "C0FFEE0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
const std::string kPass = "Key-File Password 15+";
}  // namespace

TEST(KeyFile, ParseSEncryptTakesTheWholeRateField) {
    struct {
        std::string line;
        bool ok;
        std::string cipher, stamp;
        double percent;
    } cases[] = {
        {"CIPHER#2026.12.14 10:11:12:345#99,912345", true, "CIPHER", "2026.12.14 10:11:12:345", 99.912345},
        {"CIPHER#stamp#99.912345", true, "CIPHER", "stamp", 99.912345},
        {"CIPHER#stamp#00,000000", true, "CIPHER", "stamp", 0},
        {"CIPHER#stamp#9,500000", true, "CIPHER", "stamp", 9.5},      // below 10: 8 characters
        {"CIPHER#stamp#100,000000", true, "CIPHER", "stamp", 100},    // 100: 10 characters
        {"CIPHER#stamp#0,000000", true, "CIPHER", "stamp", 0},
        {"CIPHER#stamp#abcdefghi", true, "CIPHER", "stamp", 0},       // not a number: 0
        {"CIPHER#stamp#9,5,1", true, "CIPHER", "stamp", 0},
        {"A#B#C#stamp#12,5", true, "A#B#C", "stamp", 12.5},
        {"CIPHER##99,912345", true, "CIPHER", "", 99.912345},
        {"#stamp#99,9", true, "", "stamp", 99.9},
        {"CIPHER#stamp#", false, "CIPHER#stamp#", "", 0},             // empty rate field
        {"CIPHER#99,912345", false, "CIPHER#99,912345", "", 0},       // one "#"
        {"no separators", false, "no separators", "", 0},
        {"", false, "", "", 0},
    };
    for (const auto& c : cases) {
        std::string s = c.line, stamp = "old";
        double percent = -1;
        EXPECT_EQ(ParseSEncrypt(s, stamp, percent), c.ok) << c.line;
        EXPECT_EQ(s, c.cipher) << c.line;
        EXPECT_EQ(stamp, c.stamp) << c.line;
        EXPECT_DOUBLE_EQ(percent, c.percent) << c.line;
    }
}

TEST(KeyFile, LineRoundTripsAndHasTheExpectedSize) {
    const std::string stamp = "2026.12.14 10:11:12:345";
    for (const std::string rate : {"99,912345", "99.912345", "9,500000", "100,000000", "00,000000"}) {
        std::string line = MakeKeyFileLine(kKey, kPass, stamp, rate);
        EXPECT_EQ(line.size(), 2 * (9 + 196 + 2 + stamp.size() + rate.size()));
        TKeyFileEntry entry;
        ASSERT_TRUE(DecodeKeyFileLine("  " + line + " \t", kPass, entry)) << rate;
        EXPECT_EQ(entry.Key, kKey);
        EXPECT_EQ(entry.TimeStamp, stamp);
        EXPECT_DOUBLE_EQ(entry.Percent, ParseRateField(rate));
    }
    // Two saves of the same key differ (own scrambler numbers); the encrypted part is the same.
    std::string a = MakeKeyFileLine(kKey, kPass, stamp, "99,912345");
    std::string b = MakeKeyFileLine(kKey, kPass, stamp, "99,912345");
    EXPECT_NE(a, b);
    EXPECT_EQ(DeCryptSUnPack(a), DeCryptSUnPack(b));
    EXPECT_EQ(DeCryptSUnPack(a).substr(0, 196), CryptAES256(kKey, kPass));
}

TEST(KeyFile, BadLinesAreRefused) {
    const std::string good = MakeKeyFileLine(kKey, kPass, "stamp", "99,912345");
    const std::string cases[] = {
        "",                                                  // blank line
        "   ",
        good.substr(1),                                      // odd length
        good.substr(0, 40) + "ZZ" + good.substr(42),         // not hex
        CryptSPack("no separators at all"),                  // no fields
        CryptSPack(CryptAES256(kKey, kPass) + "#stamp#"),    // empty rate
        CryptSPack(CryptAES256(kKey.substr(1), kPass) + "#s#99,1"),  // 63 characters
        CryptSPack(CryptAES256(kKey + "0", kPass) + "#s#99,1"),      // 65 characters
    };
    for (const std::string& line : cases) {
        TKeyFileEntry entry;
        EXPECT_FALSE(DecodeKeyFileLine(line, kPass, entry)) << line;
        EXPECT_TRUE(entry.Key.empty());
    }
    TKeyFileEntry entry;
    EXPECT_FALSE(DecodeKeyFileLine(good, "Key-File Password 15-", entry));
    // A time stamp with a character the scrambler cannot take is refused before writing.
    EXPECT_THROW(MakeKeyFileLine(kKey, kPass, "2026\xE2\x80\xAF" "12", "99,1"), EKeyFileError);
}
