#pragma once
// Base58 text of byte arrays with the Bitcoin alphabet: the one codec that Bitcoin
// addresses and Solana keys, addresses and blockhashes share. Callers that must raise
// their own messages for bad text wrap Base58Decode.
#include <optional>
#include <string>

#include "platform/Bytes.h"

namespace zd {

inline constexpr const char* kBase58Alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// The bytes read as one big-endian number in base 58, most significant digit first,
// with one "1" in front for each leading zero byte. Empty input gives "".
std::string Base58Encode(const TBytes& data);

// The inverse: one zero byte for each leading "1", then the number's big-endian bytes
// without leading zeros. A character outside the alphabet gives nullopt and, when
// badChar is given, is stored there.
std::optional<TBytes> Base58Decode(const std::string& text, char* badChar = nullptr);

}  // namespace zd
