/*
 * Converts between byte vectors and 32-byte arrays, holds private keys, and turns them into signer
 * parameters and addresses. Working copies of key bytes are wiped both when the code returns and
 * when it raises. Create brings hex text to exactly 20 bytes and then hands it to ToChecksum,
 * which applies the EIP-55 letter case.
 */
#include "chains/evm/evm.types.h"

#include <algorithm>
#include <cctype>

#include "chains/evm/evm.crypto.h"
#include "chains/evm/evm.keys.h"
#include "chains/evm/evm.utils.h"
#include "platform/Hex.h"

namespace evm {

TBytes32 byteArrayToBytes32(const TBytes& bytes) {
    TBytes32 out{};
    if (bytes.size() >= 32) {
        // Longer input keeps its first 32 bytes, so a 33-byte input loses its last byte.
        std::copy(bytes.begin(), bytes.begin() + 32, out.begin());
    } else {
        // Shorter input is right-aligned: 31 bytes fill positions 1 to 31, and position 0 stays
        // zero.
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(32 - bytes.size()));
    }
    return out;
}

TBytes bytes32ToByteArray(const TBytes32& bytes) { return TBytes(bytes.begin(), bytes.end()); }

TPrivateKey::TPrivateKey(const std::string& hex) {
    TBytes raw = fromHex(hex);
    FBytes = byteArrayToBytes32(raw);
    // The decoded bytes are wiped once they have been copied into FBytes.
    ZeroBytes(raw);
}

TPrivateKey::~TPrivateKey() { SecureZero(FBytes.data(), FBytes.size()); }

IECPrivateKeyParametersPtr TPrivateKey::ToParameters() const {
    TBytes raw = bytes32ToByteArray(FBytes);
    try {
        IECPrivateKeyParametersPtr key = privateKeyFromByteArray("ECDSA", TKeyType::SECP256K1, raw);
        ZeroBytes(raw);
        return key;
    } catch (...) {
        ZeroBytes(raw);
        throw;
    }
}

IResultPtr<TAddress> TPrivateKey::GetAddress() const {
    try {
        // Any raise from ToParameters or from the derivation becomes the error result.
        return TResult<TAddress>::Ok(publicKeyToAddress(publicKeyFromPrivateKey(ToParameters())));
    } catch (...) {
        return TResult<TAddress>::Err(TAddressHelper::Zero(), "Private key is invalid");
    }
}

TAddress TAddressHelper::Create(const std::string& hex) {
    if (!isHex(hex)) return Zero();
    TBytes bytes = fromHex(hex);
    // Exactly 20 bytes keep the given text, which isHex has already required to start with "0x",
    // and only get the checksum case.
    if (bytes.size() == 20) return ToChecksum(TAddress(hex));
    if (bytes.size() > 20) {
        // A 32-byte input keeps its last 20 bytes, as a padded word would.
        bytes.erase(bytes.begin(), bytes.end() - 20);
    } else {
        // "0x01" becomes 19 zero bytes followed by 0x01.
        bytes.insert(bytes.begin(), 20 - bytes.size(), 0);
    }
    return ToChecksum(TAddress(toHex(bytes)));
}

TAddress TAddressHelper::ToChecksum(const TAddress& address) {
    std::string lower = address.Text();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (lower.size() >= 2 && lower[0] == '0' && lower[1] == 'x') lower.erase(0, 2);

    // The hash is taken over the lower-case digits without "0x", read as ASCII bytes; with the
    // empty prefix it is 64 hex digits, and digit i sets the case of character i.
    const std::string hash = toHex("", sha3(TBytes(lower.begin(), lower.end())));
    std::string result = "0x";
    // Only the first 40 characters can survive the cut to 42.
    const size_t n = std::min<size_t>(lower.size(), TAddress::MaxLength - 2);
    for (size_t i = 0; i < n; ++i) {
        const char c = lower[i];
        // A letter is upper-cased when its hash digit is 8 or more; decimal digits always stay as
        // they are.
        if (c >= 'a' && c <= 'f' && HexDigitValue(hash[i]) > 7)
            result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else result += c;
    }
    return TAddress(result);
}

TAddress TAddressHelper::Zero() { return TAddress("0x0000000000000000000000000000000000000000"); }

bool isValidAddress(const std::string& address) {
    // The "0x" check is case-sensitive, while the digits may be of either case.
    return address.size() == 42 && address.compare(0, 2, "0x") == 0 && isHex(address);
}

}  // namespace evm
