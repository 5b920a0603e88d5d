#pragma once
// Address of a public key, and the deterministic signer of every EVM signature.
#include "chains/evm/evm.crypto.h"
#include "chains/evm/evm.types.h"

namespace evm {

// The last 20 bytes of Keccak-256(X ‖ Y), checksummed (EIP-55).
TAddress publicKeyToAddress(const IECPublicKeyParametersPtr& publicKey);

// ECDSA on secp256k1 with the RFC 6979 nonce (HMAC-SHA-256): the same key and hash always
// give the same r, s and recovery id. s is low (s <= n/2).
class TEthereumSigner : public TECDsaSignerEx {
public:
    TEthereumSigner();
    using TECDsaSignerEx::GenerateSignature;
    // Signs a 32-byte hash: GenerateSignature(SECP256K1, msg).
    TECDsaSignature GenerateSignature(const TBytes32& msg);
};

}  // namespace evm
