#pragma once
// Encrypted key files: one line per key, each the scrambled form (SPack) of
//   CryptAES256(key, password) + "#" + time stamp + "#" + rate
// where the rate is the key's rate text without its "%" (six decimals, "," or "." as
// decimal separator). Lines end with CR LF, the last included.
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class EKeyFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits an unscrambled line: TimeStamp := the text between the last two "#", Percent :=
// the rate field after the last "#" (ParseRateField), SEncrypt := the text before the
// second-last "#". False (SEncrypt unchanged, TimeStamp empty, Percent 0) when there are
// fewer than two "#" or the rate field is not of the form the writer writes: a damaged
// line must not load with a wrong rate.
bool ParseSEncrypt(std::string& SEncrypt, std::string& TimeStamp, double& Percent);

// The rate field as the writer writes it: one to three ASCII digits, "," or ".", then
// exactly six digits ("9,500000", "99.912345", "100,000000"). True with the value for
// such a field; false (Percent 0) for anything else.
bool ParseRateField(const std::string& field, double& Percent);

// One key-file line. Raises EKeyFileError when the key cannot be encrypted (the error
// was already reported by CryptAES256), the rate is not of the form ParseRateField
// reads (the line could never be loaded again) or a field holds a character the
// scrambler cannot take.
std::string MakeKeyFileLine(const std::string& Key, const std::string& Password, const std::string& TimeStamp,
                            const std::string& Rate);

struct TKeyFileEntry {
    std::string Key;  // 64 characters
    std::string TimeStamp;
    double Percent = 0;
};

// Decodes one line: trims blanks and control characters, unscrambles, splits and
// decrypts. False for a line that cannot be unscrambled, split or decrypted to exactly
// 64 characters (wrong password, damaged or foreign line, blank line).
bool DecodeKeyFileLine(const std::string& Line, const std::string& Password, TKeyFileEntry& Entry);

// The largest key file read: a list holds at most 999 keys, whose lines take under
// 0.5 MiB (under 1 MiB as UTF-16), so anything near this is no key file.
inline constexpr size_t kMaxKeyFileBytes = 4u * 1024u * 1024u;

// All lines of a key file (ReadTextFileLines). A file above kMaxKeyFileBytes, or a
// device, raises EKeyFileError before more than that has been read; other failures
// raise EFileError (a FIFO, folder or socket: "Cannot read file "<path>".").
std::vector<std::string> ReadKeyFileLines(const std::filesystem::path& path);
