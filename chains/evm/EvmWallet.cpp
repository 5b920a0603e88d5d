/*
 * Derives, from a private key given as hex, its secp256k1 public point and its EVM address. Each
 * function empties its output first, catches every exception, and reports failure as false with
 * the output empty.
 */
#include "chains/evm/EvmWallet.h"

#include "chains/evm/evm.crypto.h"
#include "chains/evm/evm.types.h"
#include "crypto/ec/curve/ECPoint.h"
#include "platform/Hex.h"

bool RestorePublicKey(const std::string& PrivKey, std::string& PubKey) {
    PubKey.clear();
    TBytes raw;
    try {
        IX9ECParametersPtr curve = TCustomNamedCurves::GetByName("secp256k1");
        auto domain = std::make_shared<TECDomainParameters>(curve->GetCurve(), curve->GetG(), curve->GetN(),
                                                            curve->GetH(), curve->GetSeed());
        // The key bytes are wiped right after the key object is made, and again in the catch
        // block, so they are cleared on both paths.
        raw = HexToBytes(PrivKey);
        // Sign 1 makes TBigInteger read the bytes as a non-negative magnitude.
        auto key = std::make_shared<TECPrivateKeyParameters>("ECDSA", TBigInteger::Create(1, raw), domain);
        ZeroBytes(raw);
        IECPublicKeyParametersPtr pub = TECKeyPairGenerator::GetCorrespondingPublicKey(key);
        PubKey = NewBytesToHex(pub->GetQ()->GetEncoded());
        return true;
    } catch (...) {
        ZeroBytes(raw);
        PubKey.clear();
        return false;
    }
}

bool genETH(const std::string& privHex, std::string& Addr) {
    Addr.clear();
    try {
        const evm::TPrivateKey key(privHex);
        evm::IResultPtr<evm::TAddress> address = key.GetAddress();
        // An error result gives false with Addr still empty.
        if (address->isErr()) return false;
        Addr = address->Value().Text();
        return true;
    } catch (...) {
        Addr.clear();
        return false;
    }
}
