// Destination addresses to output scripts.
#include <algorithm>
#include <cctype>

#include "chains/bitcoin/BTC_not_Node.h"
#include "chains/evm/evm.utils.h"
#include "platform/Bech32.h"
#include "platform/Hex.h"

namespace {

// Each byte is passed to std::tolower as an unsigned char, because a negative char value is
// outside the range that std::tolower accepts; this gives ASCII-only lower-casing.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

// Only the first character picks the decoder. For "1" and "3" alike, the legacy decoder's version
// byte, not the letter, decides which script comes out.
std::string AddressToScriptPubKeyHex(const std::string& AAddress) {
    if (AAddress.empty()) throw EBitcoinError("Empty address");
    if (AAddress[0] == '1' || AAddress[0] == '3') return AddressLegacyToScriptPubKeyHex(AAddress);
    // Case-sensitive on purpose: "BC1..." is refused, "bc1" + upper-case data is lowered.
    if (AAddress.size() > 2 && AAddress.compare(0, 3, "bc1") == 0) return AddressBech32ToScriptPubKeyHex(AAddress);
    throw EBitcoinError("Unsupported address type!");
}

// A valid legacy address decodes to 25 bytes: 1 version byte, a 20-byte hash, then a 4-byte
// checksum. The checksum must equal the first 4 bytes of double SHA-256 over the first 21 bytes.
std::string AddressLegacyToScriptPubKeyHex(const std::string& AAddress) {
    TBytes decoded = Base58Decode(AAddress);
    if (decoded.size() != 25) throw EBitcoinError("Invalid decoded address length.");
    TBytes body(decoded.begin(), decoded.begin() + 21);
    TBytes checksum = evm::sha256(evm::sha256(body));
    if (!std::equal(checksum.begin(), checksum.begin() + 4, decoded.begin() + 21))
        throw EBitcoinError("Invalid address checksum.");
    std::string hash = NewBytesToHex(TBytes(decoded.begin() + 1, decoded.begin() + 21));
    switch (decoded[0]) {
        case 0x00: return "76a914" + hash + "88ac";
        case 0x05: return "a914" + hash + "87";
        default: throw EBitcoinError("Unsupported address type.");
    }
}

std::string AddressBech32ToScriptPubKeyHex(const std::string& Address) {
    std::string hrp;
    uint8_t version = 0;
    TBytes program;
    // The Boolean result is not needed: a failed decode leaves a program of a wrong
    // length, which is refused below.
    Bech32Decode(Lower(Address), hrp, version, program);
    if (program.size() != 20 && program.size() != 32) throw EBitcoinError("Invalid witness program length");
    // The witness version is not limited here, only the length. For example, version 0 with a
    // 20-byte program gives "0014" followed by 40 hex digits of the program.
    return NewBytesToHex(BuildScriptPubKey(version, program));
}

bool Bech32Decode(const std::string& Address, std::string& HRP, uint8_t& WitnessVersion, TBytes& WitnessProgram) {
    HRP.clear();
    WitnessVersion = 0;
    WitnessProgram.clear();
    // The last "1" is taken because the HRP may itself contain a "1". At least 7 characters must
    // follow: 6 checksum characters plus the witness-version character.
    size_t separator = Address.rfind('1');
    if (separator == std::string::npos || Address.size() - separator - 1 < 7)
        throw EBitcoinError("Invalid Bech32 address format");
    HRP = Address.substr(0, separator);
    std::string dataPart = Address.substr(separator + 1);
    // On a failed checksum the HRP is already set, while the version and program stay cleared.
    if (!Bech32VerifyChecksum(HRP, dataPart)) return false;
    // The 6 checksum characters are dropped. The first 5-bit value is the version and the rest are
    // regrouped into bytes without padding. For example, a 20-byte program is 160 bits, or 32
    // groups, so a version-0 key-hash data part is 1 + 32 + 6 = 39 characters.
    TBytes values = Bech32DecodeDataPart(dataPart.substr(0, dataPart.size() - 6));
    if (values.empty()) throw EBitcoinError("No data to decode in Bech32 address");
    WitnessVersion = values[0];
    if (WitnessVersion > 16) return false;
    WitnessProgram = ConvertBits(TBytes(values.begin() + 1, values.end()), 5, 8, false);
    return WitnessProgram.size() >= 2 && WitnessProgram.size() <= 40;
}

bool Bech32VerifyChecksum(const std::string& HRP, const std::string& DataPart) {
    TBytes values;
    values.reserve(DataPart.size());
    for (char c : DataPart) {
        int v = Bech32DecodeChar(c);
        // Bech32DecodeChar accepts only lower-case characters, so any upper-case character fails
        // the checksum here unless the caller lowered the text first, as
        // AddressBech32ToScriptPubKeyHex does.
        if (v < 0) return false;
        values.push_back(static_cast<uint8_t>(v));
    }
    return zd::Bech32VerifyChecksum(HRP, values);
}

TBytes Bech32HRPExpand(const std::string& HRP) { return zd::Bech32HrpExpand(HRP); }

uint32_t Bech32Polymod(const TBytes& Values) { return zd::Bech32Polymod(Values); }

int Bech32DecodeChar(char C) { return zd::Bech32CharValue(C); }

TBytes Bech32DecodeDataPart(const std::string& DataPart) {
    TBytes values;
    values.reserve(DataPart.size());
    for (char c : DataPart) {
        int v = Bech32DecodeChar(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        if (v < 0) throw EBitcoinError(std::string("Invalid character in dataPart: ") + c);
        values.push_back(static_cast<uint8_t>(v));
    }
    return values;
}

TBytes ConvertBits(const TBytes& SourceData, int fromBits, int toBits, bool pad) {
    zd::TConvertBitsError error = zd::TConvertBitsError::None;
    std::optional<TBytes> out = zd::ConvertBits(SourceData, fromBits, toBits, pad, &error);
    if (!out) throw EBitcoinError(error == zd::TConvertBitsError::InvalidValue ? "Invalid data" : "Invalid padding");
    return *out;
}

TBytes BuildScriptPubKey(uint8_t WitnessVersion, const TBytes& WitnessProgram) {
    if (WitnessVersion > 16) throw EBitcoinError("Invalid witness version");
    if (WitnessProgram.size() > 75) throw EBitcoinError("Witness program is too long");
    // Room for the whole script first: growing a two-byte vector by insert makes GCC 12
    // see a copy past its end (-Warray-bounds).
    TBytes script;
    script.reserve(2 + WitnessProgram.size());
    // Version 0 is the opcode 0x00, and versions 1 to 16 are 0x51 to 0x60; for example, version 1
    // gives 0x51. A single length byte is a direct push only for up to 75 bytes, which is why
    // longer programs were refused above.
    script.push_back(static_cast<uint8_t>(WitnessVersion == 0 ? 0x00 : 0x50 + WitnessVersion));
    script.push_back(static_cast<uint8_t>(WitnessProgram.size()));
    script.insert(script.end(), WitnessProgram.begin(), WitnessProgram.end());
    return script;
}
