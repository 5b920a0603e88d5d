#pragma once
// Bitcoin transfers without a node of our own:
//  - destination addresses to output scripts (Base58Check versions 0 and 5, Bech32
//    "bc1" addresses);
//  - coin selection in list order and the unsigned version-2 transaction;
//  - BIP143 signing of P2SH-P2WPKH inputs (random nonce, low s, DER + SIGHASH_ALL);
//  - the BIP144 serialisation with witnesses.
//
// Wire integers are little-endian; amounts are doubles in bitcoin between the parts of
// the system and 64-bit satoshi on the wire (BTCtoSatoshi).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chains/bitcoin/Unit3.h"
#include "chains/bitcoin/btc.h"
#include "crypto/ec/bigint/BigInteger.h"
#include "platform/Bytes.h"

// ---- addresses to output scripts ----------------------------------------------------
// Every decoder raises EBitcoinError with one of these messages: "Empty address",
// "Unsupported address type!", "Invalid Base58 character: <c>", "Invalid decoded
// address length.", "Invalid address checksum.", "Unsupported address type.", "Invalid
// Bech32 address format", "Invalid character in dataPart: <c>", "No data to decode in
// Bech32 address", "Invalid data", "Invalid padding", "Invalid witness program length",
// "Invalid witness version", "Witness program is too long".

// Output script as lower-case hex: "1..." and "3..." by Base58Check, texts beginning
// with exactly "bc1" (lower case) by Bech32; anything else is unsupported.
std::string AddressToScriptPubKeyHex(const std::string& AAddress);
// Version 0: "76a914" + hash + "88ac"; version 5: "a914" + hash + "87".
std::string AddressLegacyToScriptPubKeyHex(const std::string& AAddress);
// The address lower-cased, decoded, and its 20- or 32-byte program put in a witness script.
std::string AddressBech32ToScriptPubKeyHex(const std::string& Address);

// Splits at the last "1" (at least 7 characters must follow) and decodes. False when
// the checksum fails (program empty), the version is above 16, or the program is not
// 2 to 40 bytes long (the program is still given). Raises on malformed text.
bool Bech32Decode(const std::string& Address, std::string& HRP, uint8_t& WitnessVersion, TBytes& WitnessProgram);
// BIP173 checksum of HRP and the data part (checksum characters included); false also
// for a character outside the alphabet.
bool Bech32VerifyChecksum(const std::string& HRP, const std::string& DataPart);
TBytes Bech32HRPExpand(const std::string& HRP);
uint32_t Bech32Polymod(const TBytes& Values);
// 5-bit value of a lower-case alphabet character, -1 for any other.
int Bech32DecodeChar(char C);
// One 5-bit value per character (compared after lower-casing); raises for others.
TBytes Bech32DecodeDataPart(const std::string& DataPart);
// Regrouping of bit groups; raises "Invalid data" or "Invalid padding".
TBytes ConvertBits(const TBytes& SourceData, int fromBits, int toBits, bool pad);
// Version opcode (0x00 or 0x50 + v), program length, program.
TBytes BuildScriptPubKey(uint8_t WitnessVersion, const TBytes& WitnessProgram);

// ---- records ------------------------------------------------------------------------

struct TTxInput {
    std::string txid;  // display order, hex
    uint32_t n = 0;
    int64_t value = 0;  // satoshi (kept, not written into the unsigned text)
};

struct TTxOutput {
    std::string address;
    int64_t valueInSatoshi = 0;
    std::string scriptPubKey;  // hex
};

struct TTxIn {
    std::string TxID;  // 64 lower-case hex digits, display order
    uint32_t Vout = 0;
    TBytes ScriptSig;
    uint32_t Sequence = 0;
    std::vector<TBytes> Witness;
    double Value = 0;  // bitcoin, from the unspent-output list
};

struct TTxOut {
    int64_t Value = 0;  // satoshi
    TBytes ScriptPubKey;
};

struct TRawTransaction {
    uint32_t Version = 0;
    std::vector<TTxIn> Inputs;
    std::vector<TTxOut> Outputs;
    uint32_t LockTime = 0;
};

// ---- building, signing, serialising ------------------------------------------------

// Shows a message to the user (the caller's message box). Called on the thread that
// runs GetSignedBTCTransaction; a caller on a worker thread passes it on to its window.
using TBtcShowMessage = std::function<void(const std::string&)>;

// The signed transfer as lower-case hex, or "" when nothing can be built. Lists the
// sender's unspent outputs through explorer, selects, builds, signs every input as a
// P2SH-P2WPKH spend of PrivKey and serialises. Shows "Length(RawTxStrBTC) < 2" when no
// transaction can be built (no outputs, failed listing, too little money),
// kBtcTooManyUnspentMessage when the listing was refused at its bounds, and "Error
// GetSignedBTCTransaction" for any error on the way; invalid arguments give "" silently.
// PubKey is 66 hex digits, with or without "0x".
std::string GetSignedBTCTransaction(TBtcExplorer& explorer, const std::string& SenderAddress,
                                    const std::string& ReceiverAddress, double AMount, double Fee,
                                    const std::string& PubKey, const std::string& PrivKey,
                                    const TBtcShowMessage& ShowMessage);

// Coin selection in list order and the unsigned transaction (version 2, sequence
// 0xFFFFFFFD, empty input scripts, lock time 0) as lower-case hex; "" when the list is
// empty or does not cover amount plus fee. Raises for a bad address or unspent entry.
std::string GetStrRawTransaction(const std::string& SenderAddress, const std::string& ReceiverAddress, double D_amount,
                                 double D_Fee, const std::vector<TTxO>& arrTxoUnspent);

// Reads an unsigned transaction back; each input's Value comes from the list; outputs of
// value 0 are dropped.
TRawTransaction ParseRawTransaction(const std::string& rawTx, const std::vector<TTxO>& arrTxoUnspent);
// value of the entry with that txid (exact text) and n; EBitcoinError
// "Element with TxID <txid> not found in arrTxoUnspent" when absent.
double GetUTXOValue(const std::string& TxID, int32_t Vout, const std::vector<TTxO>& arrTxoUnspent);

// BIP143 signature hash (SIGHASH_ALL) of input index.
TBytes PrepareSigningHash(const TRawTransaction& Tx, int index, const TBytes& ScriptCode, int64_t amount);
// ECDSA over secp256k1 with a random nonce, s in the lower half (LowS), DER + 0x01.
TBytes ECDSASign(const TBytes& SigHash, const std::string& PrivateKeyHex);
// s when it is low (s <= n >> 1, the half itself included), otherwise n - s: the one of
// the two equivalent values that BIP62/BIP146 relay rules accept.
TBigInteger LowS(const TBigInteger& s, const TBigInteger& n);
// 76 a9 14 hash160(public key) 88 ac.
TBytes CreateP2PKHScriptCode(const std::string& PubKeyWithoutPrefix);
// "0014" + hash160(public key) as hex.
void GetBitcoinP2SH_P2WPKH_RedeemScript(const std::string& PublicKeyHex, std::string& StrRedeemScript);
// Length (variable-length integer) followed by the script.
TBytes CreateScriptSig(const TBytes& RedeemScript);
std::vector<TBytes> CreateWitness(const TBytes& Signature, const TBytes& PublicKey);
void InsertWitness(TRawTransaction& Tx, int InputIndex, const std::vector<TBytes>& WitnessElements);
// BIP144 form: marker and flag and witnesses when any input has a witness element.
TBytes SerializeTransaction(const TRawTransaction& Tx);
// The txid of a serialised transaction given as hex (with or without witnesses), as the
// explorer prints it: double SHA-256 of the serialisation without marker, flag and
// witnesses, byte-reversed, 64 lower-case hex digits. Empty when the text is not exactly
// one whole transaction.
std::string TxIdOfRawTransactionHex(const std::string& hex);

// CompactSize.
TBytes EncodeVarInt(uint64_t Value);
// Reads a CompactSize at Index and advances it; EBitcoinError "Insufficient data to
// read VarInt" or "Not enough data for VarInt with prefix $fd" ($fe, $ff).
uint64_t ReadVarInt(const TBytes& Data, size_t& Index);
// std::out_of_range when fewer than 4 bytes remain at Offset.
uint32_t LittleEndianToUInt32(const TBytes& Data, size_t Offset);
TBytes ToLittleEndian(uint32_t Value, int ByteLength);
TBytes ToLittleEndian(uint64_t Value, int ByteLength);
TBytes ReverseBytes(const TBytes& Data);
// round(x × 100000000) in extended precision, halves to even; std::range_error for a
// value that is not a finite number within the 64-bit range.
int64_t BTCtoSatoshi(double x);
TBytes SHA256Hash(const TBytes& Bytes);
