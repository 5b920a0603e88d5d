#pragma once
// Base58 text (Bitcoin alphabet) of Solana keys, addresses and signatures; the codec
// itself is platform/Base58.h.
#include <string>

#include "platform/Bytes.h"

// Base58 text of the bytes; each leading zero byte gives one "1"; empty input gives "".
std::string EncodeBase58(const TBytes& data);
