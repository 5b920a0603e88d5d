// Key-file lines: the split of an unscrambled line, and lines made and decoded.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "security/core/AesText.h"
#include "security/core/KeyFile.h"
#include "security/core/Scrambler.h"
#include "security/core/TextFile.h"
#include "tests/support/TempDir.h"

namespace {
const std::string kKey = "C0FFEE0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
const std::string kPass = "Key-File Password 15+";
}  // namespace

TEST(KeyFile, ParseSEncryptTakesOnlyTheRateFormTheWriterWrites) {
    struct {
        std::string line;
        bool ok;
        std::string cipher, stamp;
        double percent;
    } cases[] = {
        {"CIPHER#2026.12.14 10:11:12:345#99,912345", true, "CIPHER", "2026.12.14 10:11:12:345", 99.912345},
        {"CIPHER#stamp#99.912345", true, "CIPHER", "stamp", 99.912345},
        {"CIPHER#stamp#00,000000", true, "CIPHER", "stamp", 0},
        {"CIPHER#stamp#9,500000", true, "CIPHER", "stamp", 9.5},    // below 10: 8 characters
        {"CIPHER#stamp#100,000000", true, "CIPHER", "stamp", 100},  // 100: 10 characters
        {"CIPHER#stamp#0,000000", true, "CIPHER", "stamp", 0},
        {"A#B#C#stamp#12,500000", true, "A#B#C", "stamp", 12.5},
        {"CIPHER##99,912345", true, "CIPHER", "", 99.912345},
        {"#stamp#99,900000", true, "", "stamp", 99.9},
        // Anything else is a damaged line: cut short, lengthened, or no rate at all.
        {"CIPHER#stamp#99,91234", false, "", "", 0},
        {"CIPHER#stamp#99,9123450", false, "", "", 0},
        {"CIPHER#stamp#99,", false, "", "", 0},
        {"CIPHER#stamp#99", false, "", "", 0},
        {"CIPHER#stamp#9", false, "", "", 0},
        {"CIPHER#stamp#1000,000000", false, "", "", 0},
        {"CIPHER#stamp#,000000", false, "", "", 0},
        {"CIPHER#stamp#99,912345AAAA", false, "", "", 0},
        {"CIPHER#stamp#-9,500000", false, "", "", 0},
        {"CIPHER#stamp#+9,500000", false, "", "", 0},
        {"CIPHER#stamp# 9,500000", false, "", "", 0},
        {"CIPHER#stamp#9,50000 ", false, "", "", 0},
        {"CIPHER#stamp#9,5,0000", false, "", "", 0},
        {"CIPHER#stamp#9.50000e", false, "", "", 0},
        {"CIPHER#stamp#abcdefghi", false, "", "", 0},
        {"CIPHER#stamp#", false, "", "", 0},     // empty rate field
        {"CIPHER#99,912345", false, "", "", 0},  // one "#"
        {"no separators", false, "", "", 0},
        {"", false, "", "", 0},
    };
    for (const auto& c : cases) {
        std::string s = c.line, stamp = "old";
        double percent = -1;
        EXPECT_EQ(ParseSEncrypt(s, stamp, percent), c.ok) << c.line;
        EXPECT_EQ(s, c.ok ? c.cipher : c.line) << c.line;  // unchanged when refused
        EXPECT_EQ(stamp, c.stamp) << c.line;
        EXPECT_DOUBLE_EQ(percent, c.percent) << c.line;
    }
}

TEST(KeyFile, ShortenedOrLengthenedLineIsRefused) {
    // A valid file cut short by an even number of characters still unscrambles, but with
    // its rate cut; appended hex digits lengthen the rate. Both must fail like any
    // damaged line, never load the key with a wrong rate.
    const std::string good = MakeKeyFileLine(kKey, kPass, "2026.12.14 10:11:12:345", "99,912345");
    TKeyFileEntry entry;
    ASSERT_TRUE(DecodeKeyFileLine(good, kPass, entry));
    for (size_t cut = 2; cut <= 2 * 12; cut += 2) {
        EXPECT_FALSE(DecodeKeyFileLine(good.substr(0, good.size() - cut), kPass, entry)) << cut;
        EXPECT_TRUE(entry.Key.empty());
    }
    for (size_t added : {2, 64, 1 << 20}) {
        EXPECT_FALSE(DecodeKeyFileLine(good + std::string(added, 'A'), kPass, entry)) << added;
        EXPECT_TRUE(entry.Key.empty());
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
        double percent = -1;
        ASSERT_TRUE(ParseRateField(rate, percent));
        EXPECT_DOUBLE_EQ(entry.Percent, percent);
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
        "",  // blank line
        "   ",
        good.substr(1),                                                   // odd length
        good.substr(0, 40) + "ZZ" + good.substr(42),                      // not hex
        CryptSPack("no separators at all"),                               // no fields
        CryptSPack(CryptAES256(kKey, kPass) + "#stamp#"),                 // empty rate
        CryptSPack(CryptAES256(kKey.substr(1), kPass) + "#s#99,100000"),  // 63 characters
        CryptSPack(CryptAES256(kKey + "0", kPass) + "#s#99,100000"),      // 65 characters
        CryptSPack(CryptAES256(kKey, kPass) + "#s#99,1"),                 // damaged rate
    };
    for (const std::string& line : cases) {
        TKeyFileEntry entry;
        EXPECT_FALSE(DecodeKeyFileLine(line, kPass, entry)) << line;
        EXPECT_TRUE(entry.Key.empty());
    }
    TKeyFileEntry entry;
    EXPECT_FALSE(DecodeKeyFileLine(good, "Key-File Password 15-", entry));
    // A time stamp with a character the scrambler cannot take is refused before writing.
    EXPECT_THROW(MakeKeyFileLine(kKey, kPass,
                                 "2026\xE2\x80\xAF"
                                 "12",
                                 "99,100000"),
                 EKeyFileError);
    // A rate the reader would refuse is not written: the file could never be loaded.
    for (const char* rate : {"99,1", "57", "", "99,912345%"})
        EXPECT_THROW(MakeKeyFileLine(kKey, kPass, "stamp", rate), EKeyFileError) << rate;
}

TEST(KeyFile, ReadingStopsAtTheSizeLimit) {
    TempDir dir;
    // 999 keys, the most a list holds, saved and then converted to UTF-16 by an editor,
    // load; files far beyond (or without end) are refused before they are read whole.
    const std::string line = MakeKeyFileLine(kKey, kPass, "2026.12.14 10:11:12:345", "100,000000");
    std::string utf16 = "\xFF\xFE";
    for (int i = 0; i < 999; ++i)
        for (char c : line + "\r\n") utf16 += std::string{c, '\0'};
    ASSERT_LT(utf16.size(), kMaxKeyFileBytes / 2);
    const auto many = dir.path() / "999.orv";
    { std::ofstream(many, std::ios::binary) << utf16; }
    EXPECT_EQ(ReadKeyFileLines(many), std::vector<std::string>(999, line));

    const auto breaks = dir.path() / "breaks.orv";
    { std::ofstream(breaks, std::ios::binary) << std::string(kMaxKeyFileBytes + 1, '\n'); }
    for (const std::filesystem::path& path : {breaks, std::filesystem::path("/dev/zero")}) {
        try {
            ReadKeyFileLines(path);
            ADD_FAILURE() << path;
        } catch (const EKeyFileError& error) {
            EXPECT_NE(std::string(error.what()).find("\"" + path.string() + "\" is too large to be a key file"),
                      std::string::npos)
                << error.what();
        }
    }
    EXPECT_THROW(ReadKeyFileLines(dir.path() / "missing.orv"), EFileError);
}
