/*
 * Creates the SHA-256, RIPEMD-160 and Keccak-256 hash objects as shared pointers of their concrete
 * classes, and hands HMAC creation with its hash and key to THMACNotBuildInAdapter.
 */
#include "crypto/hash/HashFactory.h"

#include "crypto/hash/Hmac.h"
#include "crypto/hash/Keccak.h"
#include "crypto/hash/Ripemd160.h"
#include "crypto/hash/Sha256.h"

IHashPtr THashFactory::TCrypto::CreateSHA2_256() { return std::make_shared<TSHA2_256>(); }

IHashPtr THashFactory::TCrypto::CreateRIPEMD160() { return std::make_shared<TRIPEMD160>(); }

IHashPtr THashFactory::TCrypto::CreateKeccak_256() { return std::make_shared<TKeccak_256>(); }

std::shared_ptr<IHMAC> THashFactory::THMAC::CreateHMAC(const IHashPtr& hash, const TBytes& key) {
    return THMACNotBuildInAdapter::CreateHMAC(hash, key);
}
