#pragma once
// Key conversion and the ECDSA signer that also yields the recovery id and a low-S
// signature, as Ethereum transactions need them.
#include <cstdint>
#include <string>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/secp256k1/NamedCurves.h"
#include "crypto/ec/signer/ECDsaSigner.h"
#include "crypto/ec/signer/ECKeyParameters.h"
#include "platform/Bytes.h"

namespace evm {

// Only SECP256K1 is used; the other names are declared for completeness and have no
// curve in the registry.
enum class TKeyType { SECP256K1, SECP384R1, SECP521R1, SECT283K1 };

class TKeyTypeHelper {
public:
    // The enumeration name, upper case ("SECP256K1").
    static std::string Name(TKeyType keyType);
    // The curve's parameters from the named-curve registry of the 8-word secp256k1 curve;
    // nullptr for a curve the registry does not hold.
    static IX9ECParametersPtr GetCurve(TKeyType keyType);
};

// d = aPrivKey read as an unsigned big-endian integer, on the domain of aKeyType.
// Raises EArgumentCryptoException when the curve is unknown or d is not in [1, n - 1].
IECPrivateKeyParametersPtr privateKeyFromByteArray(const std::string& algorithm, TKeyType aKeyType,
                                                   const TBytes& aPrivKey);
// Q = d·G.
IECPublicKeyParametersPtr publicKeyFromPrivateKey(const IECPrivateKeyParametersPtr& privateKey);
// X ‖ Y of the affine public point, each left-padded with zeros to 32 bytes (64 bytes).
TBytes publicKeyToByteArray(const IECPublicKeyParametersPtr& publicKey);

// An ECDSA signature with its recovery id (0 or 1: the parity of the y coordinate of the
// nonce point R, flipped when s is replaced by n - s).
struct TECDsaSignature {
    TBigInteger r;
    TBigInteger s;
    TBigInteger rec;
};

// The order n of the key type's curve, and n >> 1.
TBigInteger curveOrder(TKeyType keyType);
TBigInteger halfCurveOrder(TKeyType keyType);
// s <= n >> 1.
bool isLowS(TKeyType keyType, const TBigInteger& s);
// s replaced by n - s when it is not low (the recovery id is left as it is).
TECDsaSignature makeCanonical(TKeyType keyType, const TECDsaSignature& signature);

// TECDsaSigner plus a signature with recovery id and low S.
class TECDsaSignerEx : public TECDsaSigner {
public:
    using TECDsaSigner::GenerateSignature;
    using TECDsaSigner::TECDsaSigner;

    // Signs msg (a hash) with the key given to Init(true, ...); the nonce comes from the
    // signer's calculator (deterministic: n, d and msg; random: n and the random
    // source). Raises EInvalidOperationCryptoException without a signing Init.
    TECDsaSignature GenerateSignature(TKeyType aKeyType, const TBytes& msg);
};

}  // namespace evm
