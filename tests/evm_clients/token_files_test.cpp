// Token lists: encodings kept on write-back, the field rules, the add checks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "chains/evm/TokenFiles.h"
#include "platform/Settings.h"
#include "tests/support/RawFile.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

// The byte-order mark and the code units of text in UTF-16.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    // Writes the two-byte mark (FE FF for big-endian, FF FE for little-endian), then two bytes for
    // each code unit, high byte first only when big-endian. For example, é (U+00E9) becomes E9 00
    // little-endian and 00 E9 big-endian.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

}  // namespace

TEST(TokenFiles, NamesFollowTheChainIndexInTheDataFolder) {
    TempDir dir;
    // The file names are placed in the process-wide data_dir setting, so the test removes it at
    // the end. Its EXPECTs do not abort, so the removal always runs.
    zd::Settings::Instance().Set("data_dir", dir.path().string());
    EXPECT_EQ(TokenFileName(2), "TokensERC20.txt");
    EXPECT_EQ(TokenFileName(4), "TokensBNB.txt");
    // Only the indexes 2 and 4 have a list. Every other index, negative or zero included, gives a
    // result that tests false.
    for (int other : {-1, 0, 1, 3, 5}) EXPECT_FALSE(TokenFileName(other)) << other;
    EXPECT_EQ(TokenFilePath(2), dir.path() / "TokensERC20.txt");
    EXPECT_EQ(TokenFilePath(4), dir.path() / "TokensBNB.txt");
    zd::Settings::Instance().Remove("data_dir");
}

TEST(TokenFiles, RoundTripKeepsTheEncodingAndWritesCrLfAfterEveryLine) {
    TempDir dir;
    auto path = dir.path() / "TokensERC20.txt";
    const std::string name = "T\xC3\xA9ther";  // a hand-typed non-ASCII name survives
    struct {
        std::string bytes;
        TTextEncoding encoding;
    } cases[] = {
        {"1#" + name + "#USDT#0xdAC17F958D2ee523a2206206994597C13D831ec7\n0#B#C#0xab", TTextEncoding::Plain},
        {"\xEF\xBB\xBF"
         "1#" +
             name + "#USDT#0xdAC17F958D2ee523a2206206994597C13D831ec7\r\n0#B#C#0xab\r\n",
         TTextEncoding::Utf8Bom},
        {Utf16(u"1#T\u00e9ther#USDT#0xdAC\r\n0#B#C#0xab", false), TTextEncoding::Utf16LE},
        {Utf16(u"1#T\u00e9ther#USDT#0xdAC\r\n0#B#C#0xab", true), TTextEncoding::Utf16BE},
    };
    // Each case starts from raw bytes, so the encoding is found from the mark alone. No mark gives
    // Plain, EF BB BF gives Utf8Bom, FF FE gives Utf16LE and FE FF gives Utf16BE.
    for (const auto& c : cases) {
        WriteRaw(path, c.bytes);
        TTokenFileText text = ReadTokenFile(path);
        EXPECT_EQ(text.Encoding, c.encoding);
        ASSERT_EQ(text.Lines.size(), 2u);
        EXPECT_EQ(text.Lines[1], "0#B#C#0xab");
        // The nine bytes are "1#", T, the two UTF-8 bytes C3 A9 of é, and "ther". This holds for
        // the UTF-16 cases too, so their lines come back as UTF-8 text.
        EXPECT_EQ(text.Lines[0].substr(0, 9), "1#" + name);
        WriteTokenFile(path, text);
        std::string written = ReadRaw(path);
        // Read back the same lines in the same encoding, with CR LF after the last line.
        TTokenFileText again = ReadTokenFile(path);
        EXPECT_EQ(again.Encoding, c.encoding);
        EXPECT_EQ(again.Lines, text.Lines);
        // CR LF as UTF-16 code units: 0D 00 0A 00 little-endian and 00 0D 00 0A big-endian.
        std::string tail = c.encoding == TTextEncoding::Utf16LE   ? std::string("\r\0\n\0", 4)
                           : c.encoding == TTextEncoding::Utf16BE ? std::string("\0\r\0\n", 4)
                                                                  : std::string("\r\n");
        EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
        if (c.encoding != TTextEncoding::Utf16LE && c.encoding != TTextEncoding::Utf16BE) {
            std::string bom = c.encoding == TTextEncoding::Utf8Bom ? "\xEF\xBB\xBF" : "";
            // The plain case was read from LF-separated text with no final newline, yet it is
            // written with CR LF after both lines.
            EXPECT_EQ(written, bom + text.Lines[0] + "\r\n" + text.Lines[1] + "\r\n");
        } else {
            // The four bytes are the two-byte mark and the first code unit, '1'.
            EXPECT_EQ(written.substr(0, 4), c.bytes.substr(0, 4));  // mark and first character
        }
    }
}

TEST(TokenFiles, MissingFileIsAnEmptyListWrittenWithoutAMark) {
    TempDir dir;
    auto path = dir.path() / "TokensBNB.txt";
    // A file that does not exist reads as no lines in Plain rather than raising.
    TTokenFileText text = ReadTokenFile(path);
    EXPECT_TRUE(text.Lines.empty());
    EXPECT_EQ(text.Encoding, TTextEncoding::Plain);
    WriteTokenFile(path, text);
    EXPECT_TRUE(std::filesystem::exists(path));
    // With no lines, the written file is empty: no mark and no line break.
    EXPECT_EQ(ReadRaw(path), "");
    text.Lines = {"1#A#B#0x0123456789"};
    WriteTokenFile(path, text);
    EXPECT_EQ(ReadRaw(path), "1#A#B#0x0123456789\r\n");
}

TEST(TokenFiles, FailedWritesAndUnreadableFilesRaise) {
    TempDir dir;
    TTokenFileText text{{"0#A#B#C"}, TTextEncoding::Plain};
    EXPECT_THROW(WriteTokenFile(dir.path() / "missing" / "TokensERC20.txt", text), EFileError);
    // A folder in the way of the file cannot be replaced by a file.
    std::filesystem::create_directory(dir.path() / "dir.txt");
    // The failed write leaves the folder standing, and reading a folder raises the same error.
    EXPECT_THROW(WriteTokenFile(dir.path() / "dir.txt", text), EFileError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "dir.txt"));
    EXPECT_THROW(ReadTokenFile(dir.path() / "dir.txt"), EFileError);
}

TEST(TokenFiles, ASaveWhoseRenameFailsRemovesItsTemporaryAndSaysSo) {
    TempDir dir;
    // A folder holding a file stands where the list goes: the temporary is written, the
    // rename over the folder fails.
    const auto path = dir.path() / "TokensERC20.txt";
    std::filesystem::create_directory(path);
    WriteRaw(path / "keep", "x");
    try {
        WriteTokenFile(path, TTokenFileText{{"1#A#B#0x0123456789"}, TTextEncoding::Utf8Bom});
        ADD_FAILURE() << "no error";
    } catch (const EFileError& error) {
        // The rfind at position 0 checks that the message starts with this quoted path. Any
        // explanation after it is not checked.
        EXPECT_EQ(std::string(error.what()).rfind("Cannot create file \"" + path.string() + "\". ", 0), 0u)
            << error.what();
    }
    // The only entry left is the folder itself, so the temporary written beside it was removed
    // after the rename failed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(ReadRaw(path / "keep"), "x");
}

TEST(TokenFiles, AFileAboveTheSizeLimitIsRefusedNamingIt) {
    TempDir dir;
    const auto path = dir.path() / "TokensBNB.txt";
    const std::string line = "1#A#B#0x0123456789\r\n";
    std::string content;
    while (content.size() + line.size() <= kMaxTokenFileBytes) content += line;
    content += std::string(kMaxTokenFileBytes - content.size(), '\n');
    WriteRaw(path, content);
    EXPECT_EQ(ReadTokenFile(path).Lines.front(), "1#A#B#0x0123456789");
    // One byte over the limit is refused. /dev/zero never ends, so the read has to stop at the
    // limit instead of reading the whole file.
    WriteRaw(path, content + "\n");
    for (const std::filesystem::path& file : {path, std::filesystem::path("/dev/zero")}) {
        try {
            ReadTokenFile(file);
            ADD_FAILURE() << file;
        } catch (const EFileTooLargeError& error) {
            EXPECT_EQ(std::string(error.what()), "The file \"" + file.string() +
                                                     "\" is too large to be a token list (more than 4 MiB). "
                                                     "Nothing was read.");
        }
    }
}

TEST(TokenFiles, FieldsDisplayAndFlags) {
    // Empty fields are kept, including a trailing one. An empty line is one empty field.
    EXPECT_EQ(SplitTokenFields("a##b#"), (Lines{"a", "", "b", ""}));
    EXPECT_EQ(SplitTokenFields(""), (Lines{""}));
    struct {
        std::string line;
        std::string display;
        bool selected;
        std::optional<std::string> on, off;
    } cases[] = {
        {"1#Tether#USDT#0xdac1", "Tether (USDT)", true, "1#Tether#USDT#0xdac1", "0#Tether#USDT#0xdac1"},
        {" 1 # Tether USD # USDT # 0xdac1 ", "Tether USD (USDT)", true, "1# Tether USD # USDT # 0xdac1 ",
         "0# Tether USD # USDT # 0xdac1 "},
        {"0#A#B#C#extra#", "A (B)", false, "1#A#B#C#extra#", "0#A#B#C#extra#"},
        {"x#A#B#C", "A (B)", false, "1#A#B#C", "0#A#B#C"},
        {"11#A#B#C", "A (B)", false, "1#A#B#C", "0#A#B#C"},
        {"1#A#B", "1#A#B", true, std::nullopt, std::nullopt},
        {"just a note", "just a note", false, std::nullopt, std::nullopt},
        {"", "", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTokenDisplay(c.line), c.display) << c.line;
        EXPECT_EQ(IsTokenSelected(c.line), c.selected) << c.line;
        EXPECT_EQ(WithTokenFlag(c.line, true), c.on) << c.line;
        EXPECT_EQ(WithTokenFlag(c.line, false), c.off) << c.line;
    }
    // Each field is trimmed, and a fifth field is ignored.
    auto entry = ParseTokenLine(" 1 #Tether # USDT#0xdac1#x");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Flag, "1");
    EXPECT_EQ(entry->Name, "Tether");
    EXPECT_EQ(entry->Ticker, "USDT");
    EXPECT_EQ(entry->Contract, "0xdac1");
}

TEST(TokenFiles, NewTokenChecksInTheirOrder) {
    // The second list line has only three fields.
    Lines lines = {"0#Tether#USDT#0xdAC17F958D2ee523a2206206994597C13D831ec7", "1#A#B"};
    struct {
        std::string name, ticker, contract;
        TNewTokenCheck check;
    } cases[] = {
        {"", "USDC", "0x123456789", TNewTokenCheck::NoValues},
        {"USD Coin", "  ", "0x1234567890", TNewTokenCheck::NoValues},
        {"USD Coin", "USDC", " 0x1234567 ", TNewTokenCheck::BadContract},  // 9 characters once trimmed
        {"USD Coin", "USDC", "0x12345678", TNewTokenCheck::Ok},            // 10 characters
        // Already there in another letter case, even with the flag 0.
        {" tether", "usdt ", "0XDAC17F958D2EE523A2206206994597C13D831EC7", TNewTokenCheck::Duplicate},
        // The same name and ticker with another contract is a new token.
        {"Tether", "USDT", "0xdAC17F958D2ee523a2206206994597C13D831ec8", TNewTokenCheck::Ok},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckNewToken(lines, c.name, c.ticker, c.contract), c.check) << c.name << c.contract;
    EXPECT_EQ(NewTokenMessage(TNewTokenCheck::NoValues), "No values entered");
    EXPECT_EQ(NewTokenMessage(TNewTokenCheck::BadContract), "Check the smart contract address");
    EXPECT_EQ(NewTokenMessage(TNewTokenCheck::Duplicate), "This token is already in the list");
    // Each field is trimmed, and a new line always gets the flag 1.
    EXPECT_EQ(MakeTokenLine(" USD Coin ", "USDC ", " 0x1234567890"), "1#USD Coin#USDC#0x1234567890");
}
