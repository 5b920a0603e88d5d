// Coin selection, the unsigned transaction, BIP143 signing and BIP144 serialisation.
#include "chains/bitcoin/BTC_not_Node.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "chains/evm/evm.utils.h"
#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/secp256k1/NamedCurves.h"
#include "crypto/ec/signer/DerEncoder.h"
#include "crypto/ec/signer/ECDsaSigner.h"
#include "crypto/ec/signer/ECKeyParameters.h"
#include "crypto/hash/Sha256.h"
#include "platform/Hex.h"

namespace {

// Written into every input by GetStrRawTransaction, read back into Sequence by
// ParseRawTransaction, and then committed to by the signing hash.
constexpr uint32_t kSequence = 0xFFFFFFFD;  // below 0xFFFFFFFE: replaceable (BIP125)
// Appended both to the signing preimage and to each DER signature. The two uses must agree for the
// signature to verify.
constexpr uint32_t kSighashAll = 1;

void Append(TBytes& out, const TBytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The lambda takes unsigned char, so bytes above 0x7F never reach std::tolower as negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TBytes DoubleSha256(const TBytes& data) { return SHA256Hash(SHA256Hash(data)); }

// The 32 bytes of a previous transaction hash in internal (reversed) order. The hash
// must be exactly 64 hex digits: any other length would shift every later field.
TBytes PrevHashBytes(const std::string& txid) {
    // Hex text shows the hash with its bytes reversed. The wire form starts with the last byte of
    // the shown text, so "00…01" becomes 01 … 00.
    if (txid.size() != 64) throw EBitcoinError("Invalid transaction hash: " + txid);
    return ReverseBytes(HexToBytes(txid));
}

}  // namespace

// ---- wire helpers --------------------------------------------------------------------

TBytes EncodeVarInt(uint64_t Value) {
    // The value decides the width of the encoding. For example, 252 is the single byte FC, and 253
    // is FD FD 00. 0x10000 is FE 00 00 01 00, and values above 0xFFFFFFFF take FF plus 8 bytes.
    if (Value < 0xFD) return TBytes{static_cast<uint8_t>(Value)};
    TBytes out;
    if (Value <= 0xFFFF) {
        out.push_back(0xFD);
        Append(out, ToLittleEndian(static_cast<uint32_t>(Value), 2));
    } else if (Value <= 0xFFFFFFFFull) {
        out.push_back(0xFE);
        Append(out, ToLittleEndian(static_cast<uint32_t>(Value), 4));
    } else {
        out.push_back(0xFF);
        Append(out, ToLittleEndian(Value, 8));
    }
    return out;
}

// Advances Index past the prefix and its payload. Non-minimal forms are accepted, so FD 01 00
// reads as 1.
uint64_t ReadVarInt(const TBytes& Data, size_t& Index) {
    if (Index >= Data.size()) throw EBitcoinError("Insufficient data to read VarInt");
    uint8_t prefix = Data[Index++];
    size_t width = 0;
    switch (prefix) {
        case 0xFD: width = 2; break;
        case 0xFE: width = 4; break;
        case 0xFF: width = 8; break;
        default: return prefix;
    }
    // The prefix read left Index at most Data.size(), so this subtraction cannot wrap.
    // names[prefix - 0xFD] is 0..2, because only FD, FE and FF reach this point.
    if (Data.size() - Index < width) {
        static const char* const names[] = {"fd", "fe", "ff"};
        throw EBitcoinError(std::string("Not enough data for VarInt with prefix $") + names[prefix - 0xFD]);
    }
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(Data[Index + i]) << (8 * i);
    Index += width;
    return value;
}

uint32_t LittleEndianToUInt32(const TBytes& Data, size_t Offset) {
    // Offset is tested first, so Data.size() - Offset cannot wrap for an offset past the end.
    if (Offset > Data.size() || Data.size() - Offset < 4) throw std::out_of_range("Range check error");
    return static_cast<uint32_t>(Data[Offset]) | static_cast<uint32_t>(Data[Offset + 1]) << 8 |
           static_cast<uint32_t>(Data[Offset + 2]) << 16 | static_cast<uint32_t>(Data[Offset + 3]) << 24;
}

// A negative length gives an empty array, and bytes past the eighth are zero. For example, 0x0102
// with length 4 gives 02 01 00 00.
TBytes ToLittleEndian(uint64_t Value, int ByteLength) {
    TBytes out(static_cast<size_t>(std::max(ByteLength, 0)));
    for (size_t i = 0; i < out.size(); ++i) out[i] = i < 8 ? static_cast<uint8_t>(Value >> (8 * i)) : 0;
    return out;
}

TBytes ToLittleEndian(uint32_t Value, int ByteLength) {
    return ToLittleEndian(static_cast<uint64_t>(Value), ByteLength);
}

TBytes ReverseBytes(const TBytes& Data) { return TBytes(Data.rbegin(), Data.rend()); }

int64_t BTCtoSatoshi(double x) {
    // The product in extended precision: 1.442725105 BTC is 144272511 satoshi, where a
    // product in doubles would give exactly ...10.5 and round to 144272510.
    long double product = static_cast<long double>(x) * 100000000.0L;
    // The bounds are ±2^63, the range of int64_t. NaN and infinity are rejected too, since casting
    // any of these would be undefined.
    if (!std::isfinite(product) || product >= 9223372036854775808.0L || product < -9223372036854775808.0L)
        throw std::range_error("Amount out of range");
    return static_cast<int64_t>(std::nearbyintl(product));  // the default mode: nearest, halves to even
}

// SHA256Hash is the one of keygen/KeyGeneration.cpp: one definition per program.

// ---- scripts ----------------------------------------------------------------------------

TBytes CreateP2PKHScriptCode(const std::string& PubKeyWithoutPrefix) {
    // OP_DUP OP_HASH160, a 20-byte push of the key's hash160, then OP_EQUALVERIFY OP_CHECKSIG.
    // This is the scriptCode that the BIP143 hash commits to for a P2WPKH input.
    TBytes script{0x76, 0xA9, 0x14};
    Append(script, evm::hash160(NewHexToBytes(PubKeyWithoutPrefix)));
    script.push_back(0x88);
    script.push_back(0xAC);
    return script;
}

void GetBitcoinP2SH_P2WPKH_RedeemScript(const std::string& PublicKeyHex, std::string& StrRedeemScript) {
    // The result is a hex string: 00 (witness version 0) and 14 (push 20 bytes), then the key's
    // hash160. This is the redeem script of a P2SH-wrapped P2WPKH address.
    StrRedeemScript = "0014" + NewBytesToHex(evm::hash160(NewHexToBytes(PublicKeyHex)));
}

TBytes CreateScriptSig(const TBytes& RedeemScript) {
    // For the 22-byte redeem script, the one-byte length 0x16 also serves as the push opcode.
    TBytes script = EncodeVarInt(RedeemScript.size());
    Append(script, RedeemScript);
    return script;
}

// The witness stack order a P2WPKH spend needs: the signature first, then the public key.
std::vector<TBytes> CreateWitness(const TBytes& Signature, const TBytes& PublicKey) { return {Signature, PublicKey}; }

void InsertWitness(TRawTransaction& Tx, int InputIndex, const std::vector<TBytes>& WitnessElements) {
    // at() throws std::out_of_range for an index outside the inputs.
    Tx.Inputs.at(static_cast<size_t>(InputIndex)).Witness = WitnessElements;
}

// ---- the unsigned transaction -------------------------------------------------------------

std::string GetStrRawTransaction(const std::string& SenderAddress, const std::string& ReceiverAddress, double D_amount,
                                 double D_Fee, const std::vector<TTxO>& arrTxoUnspent) {
    if (arrTxoUnspent.empty()) return "";
    // Change starts at minus the amount plus fee. Inputs are taken in list order until they cover
    // it. For example, with an amount of 0.1 and a fee of 0.0001, the values 0.05 and 0.06 move
    // change from -0.1001 to -0.0501 and then to 0.0099, which stops the loop with two inputs.
    double change = -(D_Fee + D_amount);
    std::vector<TTxInput> inputs;
    for (const TTxO& txo : arrTxoUnspent) {
        inputs.push_back(TTxInput{txo.txid, static_cast<uint32_t>(txo.n), BTCtoSatoshi(txo.value)});
        change += txo.value;
        // Snaps floating-point leftovers near zero to exactly 0. An exact match then neither
        // counts as short nor makes a change output.
        if (std::fabs(change) < 1e-10) change = 0;
        if (change >= 0) break;
    }
    // Written as !(change >= 0), so a NaN total also returns "", like a shortfall.
    if (!(change >= 0)) return "";

    std::vector<TTxOutput> outputs;
    if (ReceiverAddress != SenderAddress) {
        outputs.push_back(TTxOutput{ReceiverAddress, BTCtoSatoshi(D_amount), ""});
        if (change > 0) outputs.push_back(TTxOutput{SenderAddress, BTCtoSatoshi(change), ""});
    } else {
        // When sending to oneself, the single output carries the amount plus the change, which is
        // the total of the inputs minus the fee.
        outputs.push_back(TTxOutput{ReceiverAddress, BTCtoSatoshi(D_amount + change), ""});
    }
    for (TTxOutput& output : outputs) output.scriptPubKey = AddressToScriptPubKeyHex(output.address);

    // Version 2, each scriptSig empty, and lock time 0. There is no witness marker, since nothing
    // is signed yet.
    TBytes tx = ToLittleEndian(uint32_t{2}, 4);
    Append(tx, EncodeVarInt(inputs.size()));
    for (const TTxInput& input : inputs) {
        Append(tx, PrevHashBytes(input.txid));
        Append(tx, ToLittleEndian(input.n, 4));
        Append(tx, EncodeVarInt(0));
        Append(tx, ToLittleEndian(kSequence, 4));
    }
    Append(tx, EncodeVarInt(outputs.size()));
    for (const TTxOutput& output : outputs) {
        Append(tx, ToLittleEndian(static_cast<uint64_t>(output.valueInSatoshi), 8));
        TBytes script = NewHexToBytes(output.scriptPubKey);
        Append(tx, EncodeVarInt(script.size()));
        Append(tx, script);
    }
    Append(tx, ToLittleEndian(uint32_t{0}, 4));
    return NewBytesToHex(tx);
}

// ---- reading back ---------------------------------------------------------------------------

double GetUTXOValue(const std::string& TxID, int32_t Vout, const std::vector<TTxO>& arrTxoUnspent) {
    for (const TTxO& txo : arrTxoUnspent)
        if (txo.txid == TxID && txo.n == Vout) return txo.value;
    throw EBitcoinError("Element with TxID " + TxID + " not found in arrTxoUnspent");
}

namespace {

// count bytes at index, advancing it; std::out_of_range past the end.
TBytes Take(const TBytes& data, size_t& index, uint64_t count) {
    if (index > data.size() || count > data.size() - index) throw std::out_of_range("Range check error");
    TBytes out(data.begin() + static_cast<std::ptrdiff_t>(index),
               data.begin() + static_cast<std::ptrdiff_t>(index + count));
    index += count;
    return out;
}

}  // namespace

TRawTransaction ParseRawTransaction(const std::string& rawTx, const std::vector<TTxO>& arrTxoUnspent) {
    TBytes data = HexToBytes(rawTx);
    TRawTransaction tx;
    // Expects the layout GetStrRawTransaction writes: a version, then inputs, outputs and lock
    // time, with no witness marker.
    tx.Version = LittleEndianToUInt32(data, 0);
    size_t index = 4;
    uint64_t inputCount = ReadVarInt(data, index);
    for (uint64_t i = 0; i < inputCount; ++i) {
        TTxIn input;
        input.TxID = NewBytesToHex(ReverseBytes(Take(data, index, 32)));
        // LittleEndianToUInt32 checks the bounds but does not advance, hence the explicit index +=
        // 4.
        input.Vout = LittleEndianToUInt32(data, index);
        index += 4;
        uint64_t scriptLength = ReadVarInt(data, index);
        input.ScriptSig = Take(data, index, scriptLength);
        input.Sequence = LittleEndianToUInt32(data, index);
        index += 4;
        // Each input's value, in BTC, comes from the unspent list. This throws if an input is
        // missing from the list.
        input.Value = GetUTXOValue(input.TxID, static_cast<int32_t>(input.Vout), arrTxoUnspent);
        tx.Inputs.push_back(std::move(input));
    }
    uint64_t outputCount = ReadVarInt(data, index);
    for (uint64_t i = 0; i < outputCount; ++i) {
        TBytes valueBytes = Take(data, index, 8);
        uint64_t value = 0;
        // Little-endian decode of the 8 value bytes.
        for (int b = 0; b < 8; ++b) value |= static_cast<uint64_t>(valueBytes[b]) << (8 * b);
        uint64_t scriptLength = ReadVarInt(data, index);
        TBytes script = Take(data, index, scriptLength);
        // An output of value 0 (a change below half a satoshi) is dropped.
        if (value == 0) continue;
        tx.Outputs.push_back(TTxOut{static_cast<int64_t>(value), std::move(script)});
    }
    tx.LockTime = LittleEndianToUInt32(data, index);
    return tx;
}

// ---- signing ----------------------------------------------------------------------------------

TBytes PrepareSigningHash(const TRawTransaction& Tx, int index, const TBytes& ScriptCode, int64_t amount) {
    // The BIP143 preimage in this order: version, hashPrevouts, hashSequence, the spent outpoint,
    // scriptCode, amount, sequence, hashOutputs, lock time and sighash type. It commits neither to
    // any scriptSig nor to any witness, so inputs may be signed and filled in one at a time.
    const TTxIn& input = Tx.Inputs.at(static_cast<size_t>(index));
    TBytes prevouts, sequences, outputs;
    for (const TTxIn& in : Tx.Inputs) {
        Append(prevouts, PrevHashBytes(in.TxID));
        Append(prevouts, ToLittleEndian(in.Vout, 4));
        Append(sequences, ToLittleEndian(in.Sequence, 4));
    }
    for (const TTxOut& out : Tx.Outputs) {
        Append(outputs, ToLittleEndian(static_cast<uint64_t>(out.Value), 8));
        Append(outputs, EncodeVarInt(out.ScriptPubKey.size()));
        Append(outputs, out.ScriptPubKey);
    }
    TBytes preimage = ToLittleEndian(Tx.Version, 4);
    Append(preimage, DoubleSha256(prevouts));
    Append(preimage, DoubleSha256(sequences));
    Append(preimage, PrevHashBytes(input.TxID));
    Append(preimage, ToLittleEndian(input.Vout, 4));
    Append(preimage, EncodeVarInt(ScriptCode.size()));
    Append(preimage, ScriptCode);
    // The satoshi value of the output being spent. It must equal that output's real value, or the
    // signature fails.
    Append(preimage, ToLittleEndian(static_cast<uint64_t>(amount), 8));
    Append(preimage, ToLittleEndian(input.Sequence, 4));
    Append(preimage, DoubleSha256(outputs));
    Append(preimage, ToLittleEndian(Tx.LockTime, 4));
    Append(preimage, ToLittleEndian(kSighashAll, 4));
    return DoubleSha256(preimage);
}

TBytes ECDSASign(const TBytes& SigHash, const std::string& PrivateKeyHex) {
    TBytes keyBytes = NewHexToBytes(PrivateKeyHex);
    // Sign 1 reads the bytes as a positive big-endian magnitude. The byte copy is then zeroed.
    TBigInteger d = TBigInteger::Create(1, keyBytes);
    ZeroBytes(keyBytes);
    IX9ECParametersPtr curve = TSecNamedCurves::GetByName("secp256k1");
    if (!curve) throw EBitcoinError("Кривая secp256k1 не найдена.");
    auto domain = std::make_shared<TECDomainParameters>(curve->GetCurve(), curve->GetG(), curve->GetN(), curve->GetH(),
                                                        curve->GetSeed());
    auto privateKey = std::make_shared<TECPrivateKeyParameters>("ECDSA", d, domain);
    TECDsaSigner signer;  // random nonce: a new secure random source at Init
    signer.Init(true, privateKey);
    std::array<TBigInteger, 2> rs = signer.GenerateSignature(SigHash);
    const TBigInteger n = domain->GetN();
    // Low S is applied before DER encoding, and the sighash type byte is appended after it.
    TBytes signature = DerEncodeSignature(rs[0], LowS(rs[1], n));
    signature.push_back(static_cast<uint8_t>(kSighashAll));
    return signature;
}

TBigInteger LowS(const TBigInteger& s, const TBigInteger& n) {
    // n >> 1 is the floor of n/2. For example, with n = 7 the limit is 3: s = 5 gives 2, and s = 3
    // stays 3.
    return s.CompareTo(n.ShiftRight(1)) > 0 ? n.Subtract(s) : s;
}

// ---- serialising ----------------------------------------------------------------------------

TBytes SerializeTransaction(const TRawTransaction& Tx) {
    // Uses the BIP144 layout (marker 00, flag 01, witness data before the lock time) if any input
    // carries a witness, and the legacy layout otherwise.
    const bool witness =
        std::any_of(Tx.Inputs.begin(), Tx.Inputs.end(), [](const TTxIn& in) { return !in.Witness.empty(); });
    TBytes out = ToLittleEndian(Tx.Version, 4);
    if (witness) {
        out.push_back(0x00);
        out.push_back(0x01);
    }
    Append(out, EncodeVarInt(Tx.Inputs.size()));
    for (const TTxIn& in : Tx.Inputs) {
        Append(out, PrevHashBytes(in.TxID));
        Append(out, ToLittleEndian(in.Vout, 4));
        Append(out, EncodeVarInt(in.ScriptSig.size()));
        Append(out, in.ScriptSig);
        Append(out, ToLittleEndian(in.Sequence, 4));
    }
    Append(out, EncodeVarInt(Tx.Outputs.size()));
    for (const TTxOut& o : Tx.Outputs) {
        Append(out, ToLittleEndian(static_cast<uint64_t>(o.Value), 8));
        Append(out, EncodeVarInt(o.ScriptPubKey.size()));
        Append(out, o.ScriptPubKey);
    }
    if (witness) {
        for (const TTxIn& in : Tx.Inputs) {
            // Writes a count for every input in order. An input without a witness gets count 0.
            Append(out, EncodeVarInt(in.Witness.size()));
            for (const TBytes& element : in.Witness) {
                Append(out, EncodeVarInt(element.size()));
                Append(out, element);
            }
        }
    }
    Append(out, ToLittleEndian(Tx.LockTime, 4));
    return out;
}

// ---- the whole transfer -------------------------------------------------------------------------

std::string GetSignedBTCTransaction(TBtcExplorer& explorer, const std::string& SenderAddress,
                                    const std::string& ReceiverAddress, double AMount, double Fee,
                                    const std::string& PubKey, const std::string& PrivKey,
                                    const TBtcShowMessage& ShowMessage) {
    auto show = [&](const std::string& message) {
        if (ShowMessage) ShowMessage(message);
    };
    // Inputs that fail these length and sign checks return "" without a message.
    if (SenderAddress.size() < 25 || ReceiverAddress.size() < 25 || !(AMount > 0) || !(Fee > 0) || PubKey.size() < 65 ||
        PrivKey.size() != 64)
        return "";
    // Every return after this point zeroes the lowercase copy first: the shortfall return, the
    // catch and the normal exit.
    std::string privateKey = Lower(PrivKey);
    std::string result;
    try {
        // Passed by pointer to btc_listUnspent, which may change it. TooMany selects the message
        // shown below.
        TUnspentListing listing = TUnspentListing::Complete;
        std::vector<TTxO> unspent = explorer.btc_listUnspent(SenderAddress, &listing);
        std::string rawTx = GetStrRawTransaction(SenderAddress, ReceiverAddress, AMount, Fee, unspent);
        // GetStrRawTransaction returns "" for an empty list or too little money, which is what
        // this catches.
        if (rawTx.size() < 2) {
            ZeroString(privateKey);
            show(listing == TUnspentListing::TooMany ? kBtcTooManyUnspentMessage : "Length(RawTxStrBTC) < 2");
            return "";
        }
        TRawTransaction tx = ParseRawTransaction(rawTx, unspent);
        std::string publicKey = PubKey;
        if (publicKey.compare(0, 2, "0x") == 0) publicKey.erase(0, 2);
        std::string redeemHex;
        GetBitcoinP2SH_P2WPKH_RedeemScript(publicKey, redeemHex);
        TBytes redeemScript = NewHexToBytes(redeemHex);
        TBytes publicKeyBytes = NewHexToBytes(publicKey);
        // The signing hash and the witness use the same public key that the redeem script hashes.
        TBytes scriptCode = CreateP2PKHScriptCode(publicKey);
        for (size_t i = 0; i < tx.Inputs.size(); ++i) {
            const int index = static_cast<int>(i);
            // Uses the same BTCtoSatoshi conversion of the listed value that GetStrRawTransaction
            // used to size the inputs.
            TBytes hash = PrepareSigningHash(tx, index, scriptCode, BTCtoSatoshi(tx.Inputs[i].Value));
            TBytes signature = ECDSASign(hash, privateKey);
            InsertWitness(tx, index, CreateWitness(signature, publicKeyBytes));
            tx.Inputs[i].ScriptSig = CreateScriptSig(redeemScript);
        }
        result = Lower(NewBytesToHex(SerializeTransaction(tx)));
    } catch (const std::exception&) {
        ZeroString(privateKey);
        show("Error GetSignedBTCTransaction");
        return "";
    }
    ZeroString(privateKey);
    return result;
}

// Returns the txid: the double SHA-256 of version, inputs, outputs and lock time, without the
// marker, flag or witness data, reversed for display. It returns "" on any parse failure or
// trailing bytes.
std::string TxIdOfRawTransactionHex(const std::string& hex) {
    try {
        const TBytes raw = NewHexToBytes(hex);
        // At least 10 bytes, so raw[4] and raw[5] can be read for the marker test.
        if (raw.size() < 10) return std::string();
        const bool witness = raw[4] == 0x00 && raw[5] == 0x01;
        size_t pos = witness ? 6 : 4;
        auto skip = [&](uint64_t n) {
            // pos never passes raw.size(), so raw.size() - pos cannot wrap.
            if (n > raw.size() - pos) throw EBitcoinError("Transaction ends early");
            pos += static_cast<size_t>(n);
        };
        const size_t bodyStart = pos;
        const uint64_t inputs = ReadVarInt(raw, pos);
        for (uint64_t i = 0; i < inputs; ++i) {
            skip(36);  // previous hash and index
            skip(ReadVarInt(raw, pos));
            skip(4);  // sequence
        }
        const uint64_t outputs = ReadVarInt(raw, pos);
        for (uint64_t i = 0; i < outputs; ++i) {
            skip(8);  // value
            skip(ReadVarInt(raw, pos));
        }
        const size_t bodyEnd = pos;
        if (witness) {
            for (uint64_t i = 0; i < inputs; ++i) {
                const uint64_t items = ReadVarInt(raw, pos);
                for (uint64_t k = 0; k < items; ++k) skip(ReadVarInt(raw, pos));
            }
        }
        skip(4);  // lock time
        // An exact end means the last 4 bytes are the lock time, which the stripped copy takes
        // from raw.end() - 4.
        if (pos != raw.size()) return std::string();
        TBytes stripped(raw.begin(), raw.begin() + 4);
        stripped.insert(stripped.end(), raw.begin() + static_cast<std::ptrdiff_t>(bodyStart),
                        raw.begin() + static_cast<std::ptrdiff_t>(bodyEnd));
        stripped.insert(stripped.end(), raw.end() - 4, raw.end());
        return NewBytesToHex(ReverseBytes(SHA256Hash(SHA256Hash(stripped))));
    } catch (const std::exception&) {
        return std::string();
    }
}
