#pragma once
// The wallet panel's entry points for the public key and address of an EVM per-chain key
// (Ethereum and BNB Smart Chain share them).
#include <string>

// PubKey = lower-case hex of the uncompressed point 04 ‖ X ‖ Y (130 characters) of the
// key given as 64 hex characters; false with PubKey empty on any failure.
bool RestorePublicKey(const std::string& PrivKey, std::string& PubKey);

// Addr = the EIP-55 checksummed address (42 characters) of the key given as 64 hex
// characters. A key that is zero, not below the group order or not hex gives false and
// an empty Addr (never the zero address, which a user could mistake for theirs).
bool genETH(const std::string& privHex, std::string& Addr);
