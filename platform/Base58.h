#pragma once
// Base58 text of byte arrays with the Bitcoin alphabet: the one codec that Bitcoin
// addresses and Solana keys, addresses and blockhashes share. Callers that must raise
// their own messages for bad text wrap Base58Decode.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/Bytes.h"

namespace zd {

inline constexpr const char* kBase58Alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// The bytes read as one big-endian number in base 58, most significant digit first,
// with one "1" in front for each leading zero byte. Empty input gives "".
std::string Base58Encode(const TBytes& data);

// Longest text Base58Decode works on. Decoding costs the square of the length; real
// texts are far shorter (a 64-byte signature or secret key is at most 88 characters), so
// anything longer is refused before any arithmetic.
inline constexpr size_t kBase58MaxDecodeLength = 1024;

// Most characters the Base58 text of `bytes` bytes can have: 44 for 32 bytes, 88 for 64.
size_t Base58MaxTextLength(size_t bytes);

// Whether every character of text is of the alphabet (true for "").
bool IsBase58Alphabet(const std::string& text);

// Whether text can be the Base58 text of exactly `bytes` bytes, judged by its length
// (from `bytes` to Base58MaxTextLength(bytes) characters) and its alphabet alone: the
// cheap check of a field of a service answer before it is decoded.
bool IsPlausibleBase58(const std::string& text, size_t bytes);

enum class TBase58Error { None, InvalidCharacter, TooLong };

// The inverse: one zero byte for each leading "1", then the number's big-endian bytes
// without leading zeros. A character outside the alphabet gives nullopt and, when
// badChar is given, is stored there (error InvalidCharacter); text of the alphabet that
// is longer than kBase58MaxDecodeLength gives nullopt with error TooLong.
std::optional<TBytes> Base58Decode(const std::string& text, char* badChar = nullptr, TBase58Error* error = nullptr);

}  // namespace zd
