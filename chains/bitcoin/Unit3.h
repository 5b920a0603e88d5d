#pragma once
// Bitcoin keys and addresses: the compressed public key of a private key, its
// P2SH-wrapped SegWit address (P2SH-P2WPKH: the P2SH hash of the redeem script
// 0x00 0x14 hash160(public key)) in Base58Check with version 5, and the Base58 text
// helpers of those addresses.
//
// The private key is always a per-chain key ("BTC"), never the master key.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Bytes.h"

// Plain errors of the Bitcoin code, raised with their fixed messages.
class EBitcoinError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// PublicKeyHex = the 33-byte compressed encoding of d·G as 66 lower-case hex digits and
// Success = true; on any failure (no curve, text that is not hex, d = 0 or d >= n)
// PublicKeyHex = "" and Success = false. Never raises.
void GetBitcoinPublicKey(const std::string& PrivateKeyHex, std::string& PublicKeyHex, bool& Success);

// BitcoinAddress = the P2SH-P2WPKH address of the public-key bytes (not checked to be a
// point) and Success = true; on any failure "" and false. Never raises.
void GetBitcoinP2SHAddress(const std::string& PublicKeyHex, std::string& BitcoinAddress, bool& Success);

// Wallet values of a key: Addresses gets 3 entries, of which only index 1 is written
// (the address). A failed public key gives PubKey = "Error" and no address. A key that
// is not 32 bytes raises EBitcoinError "The private key is not equal to 32 bytes!"; a
// pair that is not hex raises EHexConvertError.
void genBTC_ver2(const std::string& StrRandomBytes32, std::string& PubKey, std::vector<std::string>& Addresses);

// Base58 with one "1" per leading zero byte.
std::string Base58Encode(const TBytes& Data);
// The Base58 digits of Data read as one big-endian number ("" for zero).
std::string ToBase58(const TBytes& Data);
// Zero bytes before the first non-zero byte (the length when all are zero).
size_t LeadingZeroCount(const TBytes& Data);
// The inverse of Base58Encode; EBitcoinError "Invalid Base58 character: <c>" for a
// character outside the alphabet, "Base58 text too long" beyond zd::kBase58MaxDecodeLength.
TBytes Base58Decode(const std::string& AText);
