#include "security/core/KeyFile.h"

#include <cstdlib>

#include "platform/Bytes.h"
#include "platform/Hex.h"
#include "security/core/AesText.h"
#include "security/core/PasswordStore.h"
#include "security/core/Scrambler.h"

double ParseRateField(const std::string& field) {
    std::string text;
    size_t i = 0;
    if (!field.empty() && (field[0] == '+' || field[0] == '-')) text += field[i++];
    bool digits = false, separator = false;
    for (; i < field.size(); ++i) {
        char c = field[i];
        if (c >= '0' && c <= '9') {
            text += c;
            digits = true;
        } else if ((c == ',' || c == '.') && !separator) {
            text += '.';
            separator = true;
        } else {
            return 0;
        }
    }
    if (!digits) return 0;
    // strtod with the C locale's "." (the process never changes LC_NUMERIC).
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return 0;
    return value;
}

bool ParseSEncrypt(std::string& SEncrypt, std::string& TimeStamp, double& Percent) {
    TimeStamp.clear();
    Percent = 0;
    size_t last = SEncrypt.rfind('#');
    if (last == std::string::npos || last == 0) return false;
    size_t before = SEncrypt.rfind('#', last - 1);
    if (before == std::string::npos) return false;
    std::string rate = SEncrypt.substr(last + 1);
    if (rate.empty()) return false;
    TimeStamp = SEncrypt.substr(before + 1, last - before - 1);
    SEncrypt.resize(before);
    Percent = ParseRateField(rate);
    return true;
}

std::string MakeKeyFileLine(const std::string& Key, const std::string& Password,
                            const std::string& TimeStamp, const std::string& Rate) {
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
    try {
        text = DeCryptSUnPack(TrimBlanksAndControls(Line));
    } catch (...) {
        return false;
    }
    std::string timeStamp;
    double percent = 0;
    if (!ParseSEncrypt(text, timeStamp, percent)) return false;
    std::string key = DecryptAES256(text, Password);
    bool ok = key.size() == 64;
    if (ok) {
        Entry.Key = key;
        Entry.TimeStamp = timeStamp;
        Entry.Percent = percent;
    }
    ZeroString(key);
    return ok;
}
