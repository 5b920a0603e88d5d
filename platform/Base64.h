#pragma once
// Standard Base64 (RFC 4648, alphabet A-Z a-z 0-9 + /, "=" padding): the one codec for
// every Base64 text of the program. Text for people and files breaks into lines of 76
// characters joined by CR LF (no break after the last line); hash texts are one line.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/Bytes.h"

namespace zd {

// The line length of Base64 text in files.
inline constexpr size_t kBase64LineLength = 76;

// The Base64 text of data. lineLength 0 gives one line; otherwise lines of lineLength
// characters joined by CR LF.
std::string Base64Encode(const TBytes& data, size_t lineLength = 0);

// Why a text is not Base64.
enum class TBase64Error {
    None,
    BadLength,     // without its line breaks the text is not a multiple of 4 long
    BadCharacter,  // a character outside the alphabet, or "=" anywhere but at the end
};

// The bytes of a Base64 text; CR and LF are skipped. Anything else that is not Base64
// gives nullopt and, when error is given, the reason there.
std::optional<TBytes> Base64Decode(const std::string& text, TBase64Error* error = nullptr);

}  // namespace zd
