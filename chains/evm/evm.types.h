#pragma once
// EVM private keys and addresses.
#include <array>
#include <cstdint>
#include <string>

#include "chains/evm/evm.h"
#include "crypto/ec/signer/ECKeyParameters.h"
#include "platform/Bytes.h"

namespace evm {

using TBytes32 = std::array<uint8_t, 32>;

// An address text: "0x" followed by 40 hex digits, mixed case once checksummed. Longer
// text is cut to 42 characters whenever a TAddress is assigned.
class TAddress {
public:
    static constexpr size_t MaxLength = 42;

    TAddress() = default;
    TAddress(const std::string& text) : FText(text.substr(0, MaxLength)) {}  // NOLINT: implicit by design
    TAddress(const char* text) : TAddress(std::string(text)) {}              // NOLINT

    const std::string& Text() const { return FText; }
    operator const std::string&() const { return FText; }  // NOLINT
    bool operator==(const TAddress& other) const = default;

private:
    std::string FText;
};

// Zero bytes in front while shorter than 32, then the first 32 bytes.
TBytes32 byteArrayToBytes32(const TBytes& bytes);
TBytes bytes32ToByteArray(const TBytes32& bytes);

// A secp256k1 private scalar, 32 bytes big-endian. The bytes are wiped when the key is
// destroyed.
class TPrivateKey {
public:
    TPrivateKey() { FBytes.fill(0); }
    explicit TPrivateKey(const TBytes32& bytes) : FBytes(bytes) {}
    // byteArrayToBytes32(fromHex(hex)); a pair that is not hex raises EHexConvertError.
    explicit TPrivateKey(const std::string& hex);
    TPrivateKey(const TPrivateKey&) = default;
    TPrivateKey& operator=(const TPrivateKey&) = default;
    ~TPrivateKey();

    const TBytes32& Bytes() const { return FBytes; }

    // privateKeyFromByteArray("ECDSA", SECP256K1, the 32 bytes); raises for a scalar that
    // is zero or not below the group order.
    IECPrivateKeyParametersPtr ToParameters() const;
    operator IECPrivateKeyParametersPtr() const { return ToParameters(); }  // NOLINT

    // The checksummed address; on any failure an error result "Private key is invalid"
    // whose value is the zero address. Never raises.
    IResultPtr<TAddress> GetAddress() const;

private:
    TBytes32 FBytes;
};

class TAddressHelper {
public:
    // An address from hex text (see the .cpp): the zero address when the text is not
    // "0x"-hex; 20 bytes are checksummed as given, longer input keeps its last 20 bytes,
    // shorter input gets zero bytes in front.
    static TAddress Create(const std::string& hex);
    // EIP-55 mixed case.
    static TAddress ToChecksum(const TAddress& address);
    // "0x0000000000000000000000000000000000000000".
    static TAddress Zero();
};

// True exactly for "0x" (lower-case x) followed by 40 hex digits (either case): the form an address
// must have before it is signed for, sent to or used in a request.
bool isValidAddress(const std::string& address);

}  // namespace evm
