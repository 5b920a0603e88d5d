#pragma once
// Per-chain keys: the master key never signs; each chain uses a key derived from the
// master key and the chain's ticker ("BTC", "ETH", "SOL", "BNB").
#include <stdexcept>
#include <string>

// Raised by GetModifyPrivateKey with one of its fixed messages.
class EKeyDerivationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// PrivKeyHex: the master key, 64 hex characters of either case. Key: the ticker,
// letters A..Z in either case (cut to its first 32 characters). Each letter, in turn,
// moves the n-th byte (A = 1 ... Z = 26) of the changing hex text to its end; the double
// SHA-256 of the result is the key once it is in the secp256k1 range (else the text is
// rotated by one byte and hashed again, at most 31 times).
// Returns 64 upper-case hex characters. Errors: EKeyDerivationError with
//   "The private key must be 64 characters long.", "Key not specified",
//   "The key must contain only letters from A to Z.",
//   "Failed to obtain a valid private key after 31 attempts.";
// a non-hex master key raises EHexArgumentError (from NewHexToBytes).
std::string GetModifyPrivateKey(const std::string& PrivKeyHex, const std::string& Key);
