#pragma once
// Encrypted key files: one line per key, each the scrambled form (SPack) of
//   CryptAES256(key, password) + "#" + time stamp + "#" + rate
// where the rate is the key's rate text without its "%" (six decimals, "," or "." as
// decimal separator). Lines end with CR LF, the last included.
#include <stdexcept>
#include <string>
#include <vector>

class EKeyFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits an unscrambled line: TimeStamp := the text between the last two "#", Percent :=
// the whole field after the last "#" read as a decimal number with "," or "." as
// separator (0 when it is no number), SEncrypt := the text before the second-last "#".
// False (SEncrypt unchanged, TimeStamp empty) when there are fewer than two "#" or the
// rate field is empty.
bool ParseSEncrypt(std::string& SEncrypt, std::string& TimeStamp, double& Percent);

// The rate field as a number: "," or "." as decimal separator, ASCII digits, optional
// sign; 0 when the text is no number.
double ParseRateField(const std::string& field);

// One key-file line. Raises EKeyFileError when the key cannot be encrypted (the error
// was already reported by CryptAES256) or a field holds a character the scrambler
// cannot take.
std::string MakeKeyFileLine(const std::string& Key, const std::string& Password,
                            const std::string& TimeStamp, const std::string& Rate);

struct TKeyFileEntry {
    std::string Key;  // 64 characters
    std::string TimeStamp;
    double Percent = 0;
};

// Decodes one line: trims blanks and control characters, unscrambles, splits and
// decrypts. False for a line that cannot be unscrambled, split or decrypted to exactly
// 64 characters (wrong password, damaged or foreign line, blank line).
bool DecodeKeyFileLine(const std::string& Line, const std::string& Password, TKeyFileEntry& Entry);
