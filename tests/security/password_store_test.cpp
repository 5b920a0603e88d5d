// "H.dat": written and verified, its format, and every way a damaged file rejects.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "crypto/hash/SecureRandom.h"
#include "security/core/PasswordStore.h"
#include "security/core/Scrambler.h"
#include "security/core/TextFile.h"
#include "tests/support/TempDir.h"

namespace {

// Points the program's home at a fresh temporary directory through an environment variable, so
// PasswordFilePath lands inside it. home must stay declared before env, because env reads
// home.path() during construction.
class PasswordStoreTest : public ::testing::Test {
protected:
    TempDir home;
    ScopedEnv env{"ZAVIRUDUZA_HOME", home.path().string()};

    void WriteRaw(const std::string& bytes) {
        // trunc replaces the whole file for each case, and binary keeps CR LF exactly as written.
        std::ofstream out(PasswordFilePath(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string ReadRaw() {
        std::ifstream in(PasswordFilePath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

}  // namespace

TEST_F(PasswordStoreTest, WrittenFileVerifiesOnlyTheRightPassword) {
    // Before any save, verifying simply fails rather than throwing.
    EXPECT_FALSE(PasswordFileExists());
    EXPECT_FALSE(VerifyPassword("anything"));
    // 16 random bytes come back as 32 lower-case hex digits, and two calls differ.
    std::string salt = GenerateSalt(16);
    ASSERT_EQ(salt.size(), 32u);
    EXPECT_EQ(salt.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(salt, GenerateSalt(16));
    const std::string password = "Sicher_Passwort 7Ä";
    SaveSaltAndHashToFile(salt, PasswordHashText(salt, password));
    EXPECT_TRUE(PasswordFileExists());

    // Two lines of 82 and 146 upper-case hex digits, CR LF after each, no byte-order mark.
    std::string raw = ReadRaw();
    // 82 + 2 + 146 + 2 = 232 bytes, with the breaks at offsets 82 and 230. Both line lengths fit 2
    // × (text length + 9), for the 32-digit salt and the 64-digit hash.
    ASSERT_EQ(raw.size(), 82u + 2 + 146 + 2);
    EXPECT_EQ(raw.substr(82, 2), "\r\n");
    EXPECT_EQ(raw.substr(230, 2), "\r\n");
    EXPECT_EQ(raw.find_first_not_of("0123456789ABCDEF\r\n"), std::string::npos);

    std::string loadedSalt, loadedHash;
    ASSERT_TRUE(LoadSaltAndHash(loadedSalt, loadedHash));
    EXPECT_EQ(loadedSalt, salt);
    EXPECT_EQ(loadedHash, PasswordHashText(salt, password));
    EXPECT_TRUE(VerifyPassword(password));
    // Empty, A for Ä, a lower-case first letter and a trailing space all fail, so there is no
    // trimming or case folding of the password.
    for (const char* wrong : {"", "Sicher_Passwort 7A", "sicher_Passwort 7Ä", "Sicher_Passwort 7Ä "})
        EXPECT_FALSE(VerifyPassword(wrong)) << wrong;
}

TEST_F(PasswordStoreTest, HashIsSha256OfSaltFollowedByPassword) {
    // SHA-256("abc") from FIPS 180-4: salt "a" + password "bc".
    EXPECT_EQ(PasswordHashText("a", "bc"), "ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212");
}

TEST_F(PasswordStoreTest, UpperCaseHashExtraLinesAndOtherBreaksAreAccepted) {
    const std::string salt = "00112233445566778899aabbccddeeff", password = "Pa55word!";
    std::string hash = PasswordHashText(salt, password);
    std::string upper = hash;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A byte-order mark, surrounding spaces, a lone LF, a lone CR and a third line are all
    // tolerated. The upper-case hash still verifies.
    WriteRaw("\xEF\xBB\xBF  " + CryptSPack(salt) + " \n" + CryptSPack(upper) + "\rextra line\r\n");
    EXPECT_TRUE(VerifyPassword(password));
    EXPECT_FALSE(VerifyPassword("Pa55word?"));
}

TEST_F(PasswordStoreTest, DamagedFilesRejectEveryPassword) {
    const std::string salt = "00112233445566778899aabbccddeeff", password = "Pa55word!";
    const std::string saltLine = CryptSPack(salt), hashLine = CryptSPack(PasswordHashText(salt, password));
    std::string flipped = hashLine;
    // Changes one digit of the scrambled hash line while keeping it hex.
    flipped[40] = flipped[40] == '0' ? '1' : '0';
    const std::string cases[] = {
        "",                                                       // empty file
        saltLine + "\r\n",                                        // one line
        saltLine + hashLine + "\r\n",                             // lines run together
        "ABC\r\nABC\r\n",                                         // lines unscramble to empty texts
        saltLine + "\r\n" + "XYZ" + hashLine.substr(3) + "\r\n",  // not hex
        saltLine + "\r\n" + flipped + "\r\n",                     // one digit changed
    };
    for (const std::string& content : cases) {
        WriteRaw(content);
        EXPECT_FALSE(VerifyPassword(password)) << content;
        EXPECT_FALSE(VerifyPassword("")) << content;
    }
    std::string s, h;
    // With only one line, loading fails and leaves both outputs empty.
    WriteRaw(saltLine + "\r\n");
    EXPECT_FALSE(LoadSaltAndHash(s, h));
    EXPECT_TRUE(s.empty() && h.empty());
}

TEST_F(PasswordStoreTest, AFileAboveTheSizeLimitIsRefusedAndNamed) {
    const std::string salt = "00112233445566778899aabbccddeeff", password = "Pa55word!";
    const std::string twoLines = CryptSPack(salt) + "\r\n" + CryptSPack(PasswordHashText(salt, password)) + "\r\n";
    // Padded with empty lines to exactly the limit the file still verifies; one byte
    // more, or a device without end, is refused with a message naming it.
    const std::string atLimit = twoLines + std::string(kMaxPasswordFileBytes - twoLines.size(), '\n');
    WriteRaw(atLimit);
    // Presetting "stale" shows that a successful verify clears the message.
    std::string problem = "stale";
    EXPECT_TRUE(VerifyPassword(password, &problem));
    EXPECT_EQ(problem, "");
    const std::string expected = "The file \"" + PasswordFilePath().string() +
                                 "\" is too large to be the password file (more than 64 KiB). It cannot be read.";
    WriteRaw(atLimit + "\n");
    EXPECT_FALSE(VerifyPassword(password, &problem));
    EXPECT_EQ(problem, expected);
    EXPECT_FALSE(VerifyPassword(password));  // without a place for the message, just refused
    std::filesystem::remove(PasswordFilePath());
    // A link to an endless device: reading must stop at the limit, and the outputs preset to "x"
    // and "y" must come back cleared.
    std::filesystem::create_symlink("/dev/zero", PasswordFilePath());
    std::string s = "x", h = "y";
    EXPECT_FALSE(LoadSaltAndHash(s, h, &problem));
    EXPECT_TRUE(s.empty() && h.empty());
    EXPECT_EQ(problem, expected);
    // Other failures leave no message: the entry window says the password is wrong.
    std::filesystem::remove(PasswordFilePath());
    EXPECT_FALSE(VerifyPassword(password, &problem));
    EXPECT_EQ(problem, "");
}

TEST(PasswordRules, OrderAndLengthsPerMode) {
    // ASCII classes stand in for the window's Unicode ones here; the windows' tests
    // cover non-ASCII letters.
    auto ascii = [](char16_t u) {
        if (u >= 'A' && u <= 'Z') return TPasswordCharClass::Capital;
        if (u >= 'a' && u <= 'z') return TPasswordCharClass::Lowercase;
        if (u >= '0' && u <= '9') return TPasswordCharClass::Digit;
        return TPasswordCharClass::Special;
    };
    struct {
        std::u16string password;
        uint8_t mode;
        const char* message;
    } cases[] = {
        {u"abc", 0, "The password must contain at least 8 characters."},
        {u"Abcdefg1", 0, "The password must contain at least one special character."},
        {u"Abcdef1!", 0, ""},
        {u"Abcdefgh1!abcd", 1, "The password must contain at least 15 characters."},
        {u"Abcdefgh1!abcde", 1, ""},
        {u"ABC 123 DEF", 0, "The password must contain at least one lowercase letter."},
        {u"abcdefg1!", 0, "The password must contain at least one capital letter."},
        {u"Abcdefgh!", 0, "The password must contain at least one number."},
        {u"\U0001F600\U0001F600\U0001F600\U0001F600", 0, "The password must contain at least one capital letter."},
        {u"Ab1!\U0001F600\U0001F600", 0, ""},  // two surrogate pairs count as four units
    };
    // An empty message means the password passes.
    for (const auto& c : cases) EXPECT_EQ(PasswordRuleFailure(c.password, c.mode, ascii), c.message);
}
