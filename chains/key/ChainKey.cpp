#include "chains/key/ChainKey.h"

#include <algorithm>

#include "keygen/KeyGeneration.h"
#include "platform/Bytes.h"
#include "platform/Hex.h"

namespace {

constexpr size_t kMasterKeyHexLength = 64;
constexpr size_t kMaxTickerLength = 32;
constexpr int kMaxAttempts = 31;

// Upper case for ASCII letters only: the result must not depend on the user's locale
// (a Turkish locale would turn 'i' into a dotted capital I).
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string GetModifyPrivateKey(const std::string& PrivKeyHex, const std::string& Key) {
    if (PrivKeyHex.size() != kMasterKeyHexLength)
        throw EKeyDerivationError("The private key must be 64 characters long.");
    if (Key.empty()) throw EKeyDerivationError("Key not specified");

    std::string letters = Key.substr(0, kMaxTickerLength);
    for (char& c : letters) c = AsciiUpper(c);

    std::string work = PrivKeyHex;
    TWipeOnExit wipeWork(work);
    // Each letter moves the n-th byte (two hex characters) of the current text to its end.
    for (char c : letters) {
        if (c < 'A' || c > 'Z') throw EKeyDerivationError("The key must contain only letters from A to Z.");
        const size_t n = static_cast<size_t>(c - 'A' + 1);
        const size_t start = 2 * n - 2;
        if (start + 2 > work.size()) throw EKeyDerivationError("Error positioning a byte in a string.");
        const char first = work[start];
        const char second = work[start + 1];
        work.erase(start, 2);
        work.push_back(first);
        work.push_back(second);
    }

    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        TBytes raw = NewHexToBytes(work);
        TWipeOnExit wipeRaw(raw);
        TBytes once = SHA256Hash(raw);
        TWipeOnExit wipeOnce(once);
        TBytes twice = SHA256Hash(once);
        TWipeOnExit wipeTwice(twice);
        if (InRangeSecp256k1(twice)) return BytesToHex(twice);
        // Rotate left by one byte and try again.
        std::rotate(work.begin(), work.begin() + 2, work.end());
    }
    throw EKeyDerivationError("Failed to obtain a valid private key after 31 attempts.");
}
