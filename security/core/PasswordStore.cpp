/*
 * Keeps the application password as a salt and a salted hash in "H.dat". GenerateSalt and
 * PasswordHashText make the two texts, and SaveSaltAndHashToFile scrambles each with CryptSPack
 * and writes them as two lines. LoadSaltAndHash reads and unscrambles them, and VerifyPassword
 * hashes the entered password with the stored salt and compares the result. PasswordRuleFailure
 * checks a new password's length and character classes with a classifier the caller supplies.
 * Temporary salt, hash and joined texts are wiped with ZeroString.
 */
#include "security/core/PasswordStore.h"

#include <algorithm>
#include <vector>

#include "crypto/hash/SecureRandom.h"
#include "platform/Bytes.h"
#include "platform/DataDir.h"
#include "platform/Hex.h"
#include "security/core/AesText.h"
#include "security/core/Scrambler.h"
#include "security/core/TextFile.h"

std::filesystem::path PasswordFilePath() { return zd::DataFile("H.dat"); }

bool PasswordFileExists() {
    // The error_code form reports filesystem errors without throwing; any exception that still
    // escapes gives false.
    try {
        std::error_code ec;
        return std::filesystem::is_regular_file(PasswordFilePath(), ec);
    } catch (...) {
        return false;
    }
}

// Length bytes give 2 * Length hex digits: 16 bytes give 32. A length of zero or below gives the
// empty text.
std::string GenerateSalt(int Length) {
    ISecureRandomPtr random = TSecureRandom::Create();
    TBytes bytes(static_cast<size_t>(Length > 0 ? Length : 0));
    random->NextBytes(bytes);
    std::string salt = NewBytesToHex(bytes);
    ZeroBytes(bytes);
    return salt;
}

std::string PasswordHashText(const std::string& Salt, const std::string& Password) {
    // The salt is followed directly by the password with no separator, matching the hash format
    // stored in "H.dat".
    std::string joined = Salt + Password;
    std::string hash = Sha256HexOfText(joined);
    ZeroString(joined);
    return hash;
}

void SaveSaltAndHashToFile(const std::string& Salt, const std::string& Hash) {
    // SPack draws a new random number for each line, so saving the same salt and hash twice writes
    // different lines.
    std::vector<std::string> lines{CryptSPack(Salt), CryptSPack(Hash)};
    WriteTextFileLines(PasswordFilePath(), lines);
}

// Bytes are compared unsigned, so UTF-8 bytes above 0x7F are kept; a text of only blanks and
// controls becomes empty.
std::string TrimBlanksAndControls(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<uint8_t>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<uint8_t>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

bool LoadSaltAndHash(std::string& Salt, std::string& StoredHash, std::string* Problem) {
    Salt.clear();
    StoredHash.clear();
    if (Problem) Problem->clear();
    try {
        std::vector<std::string> lines;
        try {
            lines = ReadTextFileLines(PasswordFilePath(), kMaxPasswordFileBytes);
        } catch (const EFileTooLargeError&) {
            if (Problem)
                *Problem =
                    FileTooLargeMessage(PasswordFilePath(), "the password file", "64 KiB") + " It cannot be read.";
            return false;
        }
        if (lines.size() < 2) return false;
        std::string salt = DeCryptSUnPack(TrimBlanksAndControls(lines[0]));
        std::string hash = DeCryptSUnPack(TrimBlanksAndControls(lines[1]));
        Salt = salt;
        StoredHash = hash;
        ZeroString(salt);
        ZeroString(hash);
        return true;
    } catch (...) {
        ZeroString(Salt);
        ZeroString(StoredHash);
        Salt.clear();
        StoredHash.clear();
        return false;
    }
}

bool VerifyPassword(const std::string& EnteredPassword, std::string* Problem) {
    std::string salt, stored;
    if (!LoadSaltAndHash(salt, stored, Problem)) return false;
    bool equal = false;
    // A file whose lines unscramble to nothing accepts no password.
    if (!stored.empty()) {
        std::string hash = PasswordHashText(salt, EnteredPassword);
        // Folds ASCII capitals only, after the lengths are compared first. A stored upper-case hex
        // hash such as "AB12..." matches the computed "ab12...".
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        equal = hash.size() == stored.size() && std::equal(hash.begin(), hash.end(), stored.begin(),
                                                           [&](char a, char b) { return lower(a) == lower(b); });
        ZeroString(hash);
    }
    ZeroString(salt);
    ZeroString(stored);
    return equal;
}

// Length is checked before any class rule, and only for modes 0 and 1. A character outside the BMP
// counts as two units. Example: "Abcdefg1" in mode 0 has 8 units, a capital, a lowercase letter
// and a digit, so it fails only on the special character.
std::string PasswordRuleFailure(const std::u16string& Password, uint8_t Mode, const TPasswordClassifier& Classify) {
    if (Mode == 0 && Password.size() < 8) return "The password must contain at least 8 characters.";
    if (Mode == 1 && Password.size() < 15) return "The password must contain at least 15 characters.";
    bool capital = false, lower = false, digit = false, special = false;
    for (char16_t unit : Password) {
        switch (Classify(unit)) {
            case TPasswordCharClass::Capital: capital = true; break;
            case TPasswordCharClass::Lowercase: lower = true; break;
            case TPasswordCharClass::Digit: digit = true; break;
            case TPasswordCharClass::Special: special = true; break;
        }
    }
    if (!capital) return "The password must contain at least one capital letter.";
    if (!lower) return "The password must contain at least one lowercase letter.";
    if (!digit) return "The password must contain at least one number.";
    if (!special) return "The password must contain at least one special character.";
    return {};
}
