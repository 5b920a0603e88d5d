/*
 * Derives an address from a public key and builds the deterministic signer that signs every
 * 32-byte EVM hash on secp256k1.
 */
#include "chains/evm/evm.keys.h"

#include "chains/evm/evm.utils.h"
#include "crypto/ec/signer/DsaKCalculator.h"
#include "crypto/hash/DigestUtilities.h"

namespace evm {

TAddress publicKeyToAddress(const IECPublicKeyParametersPtr& publicKey) {
    TBytes hash = sha3(publicKeyToByteArray(publicKey));
    // The Keccak-256 hash is 32 bytes; dropping the first 12 keeps the last 20, the address bytes,
    // which Create then checksums.
    hash.erase(hash.begin(), hash.begin() + 12);
    return TAddressHelper::Create(toHex(hash));
}

TEthereumSigner::TEthereumSigner()
    : TECDsaSignerEx(std::make_shared<THMacDsaKCalculator>(TDigestUtilities::GetDigest("SHA-256"))) {}

TECDsaSignature TEthereumSigner::GenerateSignature(const TBytes32& msg) {
    return TECDsaSignerEx::GenerateSignature(TKeyType::SECP256K1, bytes32ToByteArray(msg));
}

}  // namespace evm
