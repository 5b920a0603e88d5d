#pragma once
// The application password: "H.dat" in the data folder holds a random salt and the
// SHA-256 of salt and password, both scrambled (two lines, CR LF after each):
//   line 1: SPack of the salt text (32 lower-case hex digits of 16 random bytes);
//   line 2: SPack of the hash text (64 lower-case hex digits of SHA-256 over the UTF-8
//           bytes of the salt text followed directly by the password).
// Also the password rules of the creation window, independent of any window toolkit.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// DataFile("H.dat").
std::filesystem::path PasswordFilePath();
bool PasswordFileExists();

// Length random bytes from a new secure random source as lower-case hex.
std::string GenerateSalt(int Length);
// Lower-case hex SHA-256 of the UTF-8 bytes of Salt followed by Password.
std::string PasswordHashText(const std::string& Salt, const std::string& Password);
// Writes "H.dat" (atomically), replacing any earlier file. Raises EFileError on failure.
void SaveSaltAndHashToFile(const std::string& Salt, const std::string& Hash);
// The largest "H.dat" read: it holds two lines of 82 and 146 characters, so a larger file
// (or a device without end) is no password file and is refused before it is read whole.
inline constexpr size_t kMaxPasswordFileBytes = 64u * 1024u;
// Reads and unscrambles the first two lines of "H.dat" (extra lines are ignored). False
// (both outputs empty) when the file is missing, unreadable, no regular file (a FIFO,
// folder or socket), larger than kMaxPasswordFileBytes or a device, has fewer than two
// lines or does not unscramble.
// For a file refused for its size (or a device), Problem (when given) gets a message
// naming the file; otherwise it is emptied.
bool LoadSaltAndHash(std::string& Salt, std::string& StoredHash, std::string* Problem = nullptr);
// True when the hash of the stored salt and EnteredPassword equals the stored hash,
// without regard to the case of ASCII letters. False when "H.dat" cannot be loaded or
// holds empty texts; Problem as for LoadSaltAndHash.
bool VerifyPassword(const std::string& EnteredPassword, std::string* Problem = nullptr);

// Password rules. Mode 0: the application password (at least 8 characters); mode 1: a
// key-file password (at least 15). Lengths count UTF-16 code units. Each unit is put in
// the first class that fits: capital, lowercase, digit, else special; the classes are
// required in that order. The result is the message of the first rule broken, or the
// empty text when the password is acceptable.
enum class TPasswordCharClass { Capital, Lowercase, Digit, Special };
using TPasswordClassifier = std::function<TPasswordCharClass(char16_t)>;
std::string PasswordRuleFailure(const std::u16string& Password, uint8_t Mode, const TPasswordClassifier& Classify);

// Removes leading and trailing characters at or below the blank (blanks and control
// characters).
std::string TrimBlanksAndControls(const std::string& text);
