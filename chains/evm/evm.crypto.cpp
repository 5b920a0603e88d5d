/*
 * Turns raw private-key bytes into curve key objects and public keys into a 64-byte X‖Y form. It
 * also signs with ECDSA, adding a recovery id and keeping S low. Curves are looked up by name in
 * the named-curve registry, and RequireCurve throws when a name has no entry. GenerateSignature
 * draws nonces from the signer's calculator, computes r and s, takes the recovery id from the
 * parity of R's y, then normalises s with makeCanonical. The order helpers look the curve up again
 * on each call.
 */
#include "chains/evm/evm.crypto.h"

#include <algorithm>

#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/ec/field/ECFieldElement.h"
#include "crypto/ec/multiplier/ECMultiplier.h"
#include "crypto/hash/CryptoExceptions.h"

namespace evm {

// GetCurve looks curves up by this string, so it must match the registry key. A value outside the
// four cases gives an empty name.
std::string TKeyTypeHelper::Name(TKeyType keyType) {
    switch (keyType) {
        case TKeyType::SECP256K1: return "SECP256K1";
        case TKeyType::SECP384R1: return "SECP384R1";
        case TKeyType::SECP521R1: return "SECP521R1";
        case TKeyType::SECT283K1: return "SECT283K1";
    }
    return std::string();
}

IX9ECParametersPtr TKeyTypeHelper::GetCurve(TKeyType keyType) { return TCustomNamedCurves::GetByName(Name(keyType)); }

namespace {

IX9ECParametersPtr RequireCurve(TKeyType keyType) {
    IX9ECParametersPtr curve = TKeyTypeHelper::GetCurve(keyType);
    // Turns a missing registry entry into an exception, so the callers below never handle a null
    // curve.
    if (!curve) throw EArgumentCryptoException("Curve \"" + TKeyTypeHelper::Name(keyType) + "\" not available");
    return curve;
}

// The coordinate as 32 bytes: a 33rd (sign) byte is dropped, shorter values are padded
// with zeros in front.
void CopyCoordinate(const TBigInteger& v, uint8_t* out32) {
    // Example: a 31-byte value is copied to out32 + 1, and the first byte keeps whatever the
    // caller put there. publicKeyToByteArray zeroes its buffer first.
    TBytes bytes = v.ToByteArray();
    if (bytes.size() == 33) bytes.erase(bytes.begin());
    const size_t n = std::min<size_t>(bytes.size(), 32);
    std::copy(bytes.end() - static_cast<std::ptrdiff_t>(n), bytes.end(), out32 + (32 - n));
}

}  // namespace

IECPrivateKeyParametersPtr privateKeyFromByteArray(const std::string& algorithm, TKeyType aKeyType,
                                                   const TBytes& aPrivKey) {
    IX9ECParametersPtr curve = RequireCurve(aKeyType);
    auto domain = std::make_shared<TECDomainParameters>(curve->GetCurve(), curve->GetG(), curve->GetN(), curve->GetH(),
                                                        curve->GetSeed());
    // Sign 1 reads the bytes as a magnitude, so a leading byte of 0x80 or above still gives a
    // positive d.
    const TBigInteger d = TBigInteger::Create(1, aPrivKey);
    return std::make_shared<TECPrivateKeyParameters>(algorithm, d, domain);
}

IECPublicKeyParametersPtr publicKeyFromPrivateKey(const IECPrivateKeyParametersPtr& privateKey) {
    return TECKeyPairGenerator::GetCorrespondingPublicKey(privateKey);
}

TBytes publicKeyToByteArray(const IECPublicKeyParametersPtr& publicKey) {
    // Normalize gives affine coordinates, so the X and Y read below are the point's own.
    IECPointPtr q = publicKey->GetQ()->Normalize();
    TBytes out(64, 0);
    CopyCoordinate(q->GetAffineXCoord()->ToBigInteger(), out.data());
    CopyCoordinate(q->GetAffineYCoord()->ToBigInteger(), out.data() + 32);
    return out;
}

TBigInteger curveOrder(TKeyType keyType) { return RequireCurve(keyType)->GetN(); }

// With a toy order n = 7, the half is 3: s = 3 is low and s = 4 is not.
TBigInteger halfCurveOrder(TKeyType keyType) { return curveOrder(keyType).ShiftRight(1); }

bool isLowS(TKeyType keyType, const TBigInteger& s) { return s.CompareTo(halfCurveOrder(keyType)) <= 0; }

TECDsaSignature makeCanonical(TKeyType keyType, const TECDsaSignature& signature) {
    if (isLowS(keyType, signature.s)) return signature;
    // With n = 7, s = 5 becomes 2. r and rec are copied unchanged.
    return {signature.r, curveOrder(keyType).Subtract(signature.s), signature.rec};
}

TECDsaSignature TECDsaSignerEx::GenerateSignature(TKeyType aKeyType, const TBytes& msg) {
    auto privateKey = std::dynamic_pointer_cast<IECPrivateKeyParameters>(Fkey);
    // A signer initialised with a public key fails this cast, so the call throws before any nonce
    // is drawn.
    if (!privateKey) throw EInvalidOperationCryptoException("ECDSA Signer not Initialised for Signing");

    IECDomainParametersPtr ec = privateKey->GetParameters();
    const TBigInteger n = ec->GetN();
    const TBigInteger e = CalculateE(n, msg);
    const TBigInteger d = privateKey->GetD();

    // A deterministic calculator derives k from n, d and the message, so the same key and hash
    // give the same signature.
    if (FkCalculator->GetIsDeterministic()) FkCalculator->Init(n, d, msg);
    else FkCalculator->Init(n, Frandom);

    std::shared_ptr<IECMultiplier> basePointMultiplier = CreateBasePointMultiplier();
    IECPointPtr G = ec->GetG();

    TBigInteger r, s;
    IECPointPtr p;
    // r = 0 or s = 0 makes a new k be drawn. p keeps the point of the last k, whose r and s are
    // returned.
    do {
        TBigInteger k;
        do {
            k = FkCalculator->NextK();
            p = basePointMultiplier->Multiply(G, k)->Normalize();
            r = p->GetAffineXCoord()->ToBigInteger().Mod(n);
        } while (r.GetSignValue() == 0);
        s = k.ModInverse(n).Multiply(e.Add(d.Multiply(r))).Mod(n);
    } while (s.GetSignValue() == 0);

    // The parity of R.y; replacing s by n - s negates R, which flips it.
    TBigInteger rec = p->GetAffineYCoord()->ToBigInteger().TestBit(0) ? TBigInteger::One() : TBigInteger::Zero();
    // makeCanonical leaves rec as given, so the flip is done here before s is replaced. Example:
    // an odd R.y gives rec 1, and a high s turns it to 0.
    if (!isLowS(aKeyType, s)) rec = rec.Xor(TBigInteger::One());

    return makeCanonical(aKeyType, TECDsaSignature{r, s, rec});
}

}  // namespace evm
