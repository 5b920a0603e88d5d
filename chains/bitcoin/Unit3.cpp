/*
 * Turns a hex secp256k1 private key into its compressed public key and then into a Base58Check
 * P2SH-P2WPKH address, and wraps zd's Base58 routines. The key and address functions catch every
 * exception and report only through their Success flag. genBTC_ver2 chains them in order: a length
 * check, then the public key, then the address from that public key's hex.
 */
#include "chains/bitcoin/Unit3.h"

#include "chains/evm/evm.utils.h"
#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/ec/secp256k1/NamedCurves.h"
#include "crypto/ec/signer/ECKeyParameters.h"
#include "platform/Base58.h"
#include "platform/Hex.h"

void GetBitcoinPublicKey(const std::string& PrivateKeyHex, std::string& PublicKeyHex, bool& Success) {
    PublicKeyHex.clear();
    Success = false;
    try {
        const std::string curveName = "secp256k1";
        IX9ECParametersPtr curve = TCustomNamedCurves::GetByName(curveName);
        if (!curve) throw EBitcoinError("Кривая " + curveName + " не найдена.");
        auto domain = std::make_shared<TECDomainParameters>(curve->GetCurve(), curve->GetG(), curve->GetN(),
                                                            curve->GetH(), curve->GetSeed());
        TBytes keyBytes = NewHexToBytes(PrivateKeyHex);
        TWipeOnExit wipe{keyBytes};
        TBigInteger d = TBigInteger::Create(1, keyBytes);
        auto privateKey = std::make_shared<TECPrivateKeyParameters>("ECDSA", d, domain);
        IECPublicKeyParametersPtr publicKey = TECKeyPairGenerator::GetCorrespondingPublicKey(privateKey);
        PublicKeyHex = NewBytesToHex(publicKey->GetQ()->GetEncoded(true));
        Success = true;
    } catch (const std::exception&) {
        PublicKeyHex.clear();
        Success = false;
    }
}

void GetBitcoinP2SHAddress(const std::string& PublicKeyHex, std::string& BitcoinAddress, bool& Success) {
    BitcoinAddress.clear();
    Success = false;
    try {
        TBytes publicKey = NewHexToBytes(PublicKeyHex);
        // The redeem script is 0x00 0x14 followed by hash160 of the key, a version-0 witness
        // program of 20 bytes.
        TBytes redeemScript{0x00, 0x14};
        TBytes keyHash = evm::hash160(publicKey);
        redeemScript.insert(redeemScript.end(), keyHash.begin(), keyHash.end());
        // The payload is version 5 plus hash160 of the redeem script (21 bytes), and then 4
        // checksum bytes make 25.
        TBytes payload{0x05};
        TBytes scriptHash = evm::hash160(redeemScript);
        payload.insert(payload.end(), scriptHash.begin(), scriptHash.end());
        TBytes checksum = evm::sha256(evm::sha256(payload));
        payload.insert(payload.end(), checksum.begin(), checksum.begin() + 4);
        BitcoinAddress = Base58Encode(payload);
        Success = true;
    } catch (const std::exception&) {
        BitcoinAddress.clear();
        Success = false;
    }
}

void genBTC_ver2(const std::string& StrRandomBytes32, std::string& PubKey, std::vector<std::string>& Addresses) {
    // The key bytes are decoded only to check their length and are zeroed at once; the hex text
    // itself goes on to GetBitcoinPublicKey.
    TBytes key = HexToBytes(StrRandomBytes32);
    const size_t length = key.size();
    ZeroBytes(key);
    if (length != 32) throw EBitcoinError("The private key is not equal to 32 bytes!");
    // Resized before the public key is derived, so Addresses has 3 entries even when PubKey
    // becomes "Error".
    Addresses.resize(3);
    bool ok = false;
    GetBitcoinPublicKey(StrRandomBytes32, PubKey, ok);
    if (!ok) {
        PubKey = "Error";
        return;
    }
    std::string address;
    // ok is not checked after this call, so a failed address leaves Addresses[1] as "".
    GetBitcoinP2SHAddress(PubKey, address, ok);
    Addresses[1] = address;
}

size_t LeadingZeroCount(const TBytes& Data) {
    size_t count = 0;
    while (count < Data.size() && Data[count] == 0) ++count;
    return count;
}

std::string ToBase58(const TBytes& Data) {
    // Leading zero bytes are stripped before zd encodes the number; Base58Encode puts them back as
    // "1"s. For example, {0x00, 0x00, 0x01} gives "11" + "2".
    return zd::Base58Encode(TBytes(Data.begin() + static_cast<std::ptrdiff_t>(LeadingZeroCount(Data)), Data.end()));
}

std::string Base58Encode(const TBytes& Data) { return std::string(LeadingZeroCount(Data), '1') + ToBase58(Data); }

TBytes Base58Decode(const std::string& AText) {
    char bad = 0;
    zd::TBase58Error error = zd::TBase58Error::None;
    std::optional<TBytes> bytes = zd::Base58Decode(AText, &bad, &error);
    // A text that is too long is told apart first; every other decode failure is reported as the
    // character zd returned in bad.
    if (!bytes && error == zd::TBase58Error::TooLong) throw EBitcoinError("Base58 text too long");
    if (!bytes) throw EBitcoinError(std::string("Invalid Base58 character: ") + bad);
    return *bytes;
}
