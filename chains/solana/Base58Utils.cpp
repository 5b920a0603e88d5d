/*
 * Solana Base58 text is passed straight through from the platform codec.
 */
#include "chains/solana/Base58Utils.h"

#include "platform/Base58.h"

// Adds no checks of its own; results and edge cases are the codec's.
std::string EncodeBase58(const TBytes& data) { return zd::Base58Encode(data); }
