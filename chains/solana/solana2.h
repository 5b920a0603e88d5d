#pragma once
// Solana keys, the legacy transfer message and its signed transaction.
//
// Key pair: Ed25519 from a 32-byte seed (the per-chain key for "SOL") through libsodium.
// The secret key is 64 bytes, the seed followed by the public key; the address is the
// Base58 text of the 32-byte public key.
//
// Transfer message (legacy, unversioned), always 150 bytes:
//   01 00 01                  header: 1 signature, 0 read-only signed, 1 read-only unsigned
//   03                        compact-u16 count of account keys
//   sender, receiver, System Program (32 zero bytes)   32 bytes each
//   recent blockhash          32 bytes
//   01                        compact-u16 count of instructions
//   02 02 00 01               program index 2; two account indices: 0 (from), 1 (to)
//   0C                        compact-u16 length of the instruction data
//   02 00 00 00 + lamports    transfer code and amount, little-endian u32 and u64
// Transaction: 01 (one signature), the 64-byte Ed25519 signature of the message, the
// message: 215 bytes.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "platform/Bytes.h"
#include "platform/Hex.h"  // BytesToHex: two upper-case hex digits per byte

// The plain exception of the Solana support; what() is the message shown to the user.
class ESolanaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr size_t kSolanaSeedSize = 32;
inline constexpr size_t kSolanaPublicKeySize = 32;
inline constexpr size_t kSolanaSecretKeySize = 64;
inline constexpr size_t kSolanaSignatureSize = 64;
inline constexpr size_t kSolanaTransferMessageSize = 150;
inline constexpr size_t kSolanaTransferTransactionSize = 215;
// The System Program's id: 32 zero bytes.
inline constexpr const char* kSolanaSystemProgramId = "11111111111111111111111111111111";

// Key pair of the seed. Returns "1" and fills the four outputs: StrPublicKey = the public
// key as 64 upper-case hex digits, StrAddress = Base58 of the public key,
// BytesPrivKeySolana = the 64-byte secret key, PrivKeySolana = Base58 of the secret key
// (both secret: the caller wipes them). Never raises: "Error generating PublicKey for
// Solana" when libsodium reports failure, "Error: " + exception class + ": " + message
// when anything raises (a seed that is not 32 bytes, libsodium unusable); on any
// failure the outputs are left unchanged.
std::string GetPublicKeyAndAddressSolana(const TBytes& PrivKey, std::string& StrPublicKey, std::string& StrAddress,
                                         std::string& PrivKeySolana, TBytes& BytesPrivKeySolana);

// Raised by CreateRawTransactionSolana3 for a transfer to the sender itself or to the
// System Program.
inline constexpr const char* kSolanaAddressNotCorrect = "Address not correct";

// The bytes of a Base58 text. Raises ESolanaError "Invalid Base58 character" for a
// character outside the alphabet, "Empty Base58 text" for "" and "Base58 text too long"
// for text beyond zd::kBase58MaxDecodeLength.
TBytes Base58ToBytes(const std::string& text);

// compact-u16: seven bits a byte, least significant group first, 0x80 on every byte but
// the last (0 -> 00, 128 -> 80 01, 65535 -> FF FF 03).
TBytes EncodeCompactU16_2(uint16_t value);

// The arrays one after the other.
TBytes ConcatBytes(std::initializer_list<TBytes> parts);

// 02 00 00 00 followed by the lamports, little-endian: 12 bytes.
TBytes CreateTransferInstruction_2(uint64_t Amount);

// The 150-byte message that moves Amount lamports from SenderAddress to
// ReceiverAddress. Raises ESolanaError "Invalid Base58 character" for a bad character
// in any of the texts, "Invalid public key length" when an account key does not decode
// to 32 bytes, "Invalid blockhash length" when the blockhash does not (a text too long
// for 32 bytes is refused by its length, without decoding it), and "Address not
// correct" when the receiver is the sender or the System Program.
TBytes CreateRawTransactionSolana3(const std::string& SenderAddress, const std::string& ReceiverAddress,
                                   uint64_t Amount, const std::string& RecentBlockhash);

// The transaction: compact-u16 of 1, the Ed25519 signature of the whole message with
// the 64-byte secret key, the message. Raises ESolanaError "Signature generation failed"
// when libsodium reports failure, "Invalid secret key length" for a key that is not 64
// bytes, and kSodiumUnavailableMessage when libsodium is unusable.
TBytes SignRawTransactionSolana2(const TBytes& MessageBytes, const TBytes& PrivateKey);

// The transaction's own id: the Base58 text of its first signature, read from the
// Base64 text of a signed transaction (compact-u16 count of signatures, then the 64-byte
// signatures). Empty when the text holds no signature.
std::string FirstSignatureOfTransaction(const std::string& base64Transaction);

// A copy of Length bytes at Data (empty for Length 0).
TBytes PByteToTBytes(const uint8_t* Data, size_t Length);
