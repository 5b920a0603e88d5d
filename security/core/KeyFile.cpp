/*
 * Builds and reads key-file lines. MakeKeyFileLine checks the rate, encrypts the key with
 * CryptAES256, appends "#time stamp#rate" and scrambles the whole line with SPack.
 * DecodeKeyFileLine reverses this through DeCryptSUnPack, ParseSEncrypt and DecryptAES256, and
 * accepts only a 64-character key. ParseRateField serves both directions, so only a rate that can
 * be read back is ever written. ReadKeyFileLines limits the file size and turns the size error
 * into a key-file message.
 */
#include "security/core/KeyFile.h"

#include <cstdlib>

#include "platform/Bytes.h"
#include "platform/Hex.h"
#include "security/core/AesText.h"
#include "security/core/PasswordStore.h"
#include "security/core/Scrambler.h"
#include "security/core/TextFile.h"

// The separator must sit at index 1 to 3 with exactly six characters after it, and every other
// character must be a digit. Example: "99.912345" has the separator at 2 and a length of 2 + 1 + 6
// = 9. A comma is turned into "." so that strtod reads it.
bool ParseRateField(const std::string& field, double& Percent) {
    Percent = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t separator = field.find_first_of(",.");
    if (separator == std::string::npos || separator < 1 || separator > 3) return false;
    if (field.size() != separator + 1 + 6) return false;
    std::string text = field;
    text[separator] = '.';
    for (size_t i = 0; i < text.size(); ++i)
        if (i != separator && !digit(text[i])) return false;
    // strtod with the C locale's "." (the process never changes LC_NUMERIC).
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    Percent = value;
    return true;
}

// Searches from the end. Example: "AAA#12:00#9,500000" has its last "#" at 9 and the one before at
// 3, giving the time stamp "12:00" and SEncrypt "AAA". last == 0 is refused, because no "#" can
// come before it and last - 1 is needed below.
bool ParseSEncrypt(std::string& SEncrypt, std::string& TimeStamp, double& Percent) {
    TimeStamp.clear();
    Percent = 0;
    size_t last = SEncrypt.rfind('#');
    if (last == std::string::npos || last == 0) return false;
    size_t before = SEncrypt.rfind('#', last - 1);
    if (before == std::string::npos) return false;
    double percent = 0;
    if (!ParseRateField(SEncrypt.substr(last + 1), percent)) return false;
    TimeStamp = SEncrypt.substr(before + 1, last - before - 1);
    // SEncrypt is cut only after the rate has parsed, so a false return leaves it untouched.
    SEncrypt.resize(before);
    Percent = percent;
    return true;
}

std::string MakeKeyFileLine(const std::string& Key, const std::string& Password, const std::string& TimeStamp,
                            const std::string& Rate) {
    double percent = 0;
    // The rate is checked before anything is encrypted, so a rate that could never be read back
    // costs no work and writes nothing.
    if (!ParseRateField(Rate, percent))
        throw EKeyFileError("The rate \"" + Rate + "\" cannot be stored. Nothing was saved.");
    std::string encrypted = CryptAES256(Key, Password);
    if (encrypted.empty()) throw EKeyFileError("The key could not be encrypted. Nothing was saved.");
    std::string line = encrypted + "#" + TimeStamp + "#" + Rate;
    try {
        SPack(line);
    } catch (const ERangeCheckError&) {
        throw EKeyFileError("The time stamp or rate holds a character that cannot be stored. Nothing was saved.");
    }
    return line;
}

bool DecodeKeyFileLine(const std::string& Line, const std::string& Password, TKeyFileEntry& Entry) {
    Entry.Key.clear();
    Entry.TimeStamp.clear();
    Entry.Percent = 0;
    std::string text;
    // Any unscrambling failure (bad hex, range or conversion error) makes the line simply not
    // decode.
    try {
        text = DeCryptSUnPack(TrimBlanksAndControls(Line));
    } catch (...) {
        return false;
    }
    std::string timeStamp;
    double percent = 0;
    if (!ParseSEncrypt(text, timeStamp, percent)) return false;
    std::string key = DecryptAES256(text, Password);
    // DecryptAES256 gives "Error" (five characters) on failure, so the length test also rejects a
    // wrong password or a bad tag.
    bool ok = key.size() == 64;
    if (ok) {
        Entry.Key = key;
        Entry.TimeStamp = timeStamp;
        Entry.Percent = percent;
    }
    ZeroString(key);
    return ok;
}

std::vector<std::string> ReadKeyFileLines(const std::filesystem::path& path) {
    try {
        return ReadTextFileLines(path, kMaxKeyFileBytes);
    } catch (const EFileTooLargeError&) {
        throw EKeyFileError(FileTooLargeMessage(path, "a key file", "4 MiB; 999 keys take less than 1 MiB") +
                            " Nothing was loaded.");
    }
}
