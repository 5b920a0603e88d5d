/*
 * Signs and verifies ECDSA over a hash passed as bytes. Init stores the key and, when the nonce
 * calculator is not deterministic, a random source. GenerateSignature then needs a private key and
 * VerifySignature a public one, and each takes the domain parameters from that key. Signing
 * retries with a new k until both r and s are non-zero. Verification compares r with the point's
 * projective X when it can, and otherwise normalises the point.
 */
#include "crypto/ec/signer/ECDsaSigner.h"

#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/ec/multiplier/ECAlgorithms.h"
#include "crypto/ec/multiplier/Multipliers.h"
#include "crypto/hash/CryptoExceptions.h"

namespace {

// Cofactors up to 8 allow comparing r with the projective X without normalising.
const TBigInteger& Eight() {
    // A function-local static is built once, on first use.
    static const TBigInteger eight = TBigInteger::ValueOf(8).Completed();
    return eight;
}

}  // namespace

TECDsaSigner::TECDsaSigner() : FkCalculator(std::make_shared<TRandomDsaKCalculator>()) {}

TECDsaSigner::TECDsaSigner(const IDsaKCalculatorPtr& kCalculator) : FkCalculator(kCalculator) {}

TBigInteger TECDsaSigner::GetOrder() const {
    if (!Fkey) throw EInvalidOperationCryptoException("ECDSA Signer not Initialised");
    return Fkey->GetParameters()->GetN();
}

TBigInteger TECDsaSigner::CalculateE(const TBigInteger& n, const TBytes& message) const {
    const int32_t messageBitLength = static_cast<int32_t>(message.size()) * 8;
    TBigInteger trunc = TBigInteger::Create(1, message);
    // Only the leftmost bitlen(n) bits count. A 64-byte hash with a 256-bit n is shifted right by
    // 256, and leading zero bytes still count toward the message length.
    if (n.GetBitLength() < messageBitLength) trunc = trunc.ShiftRight(messageBitLength - n.GetBitLength());
    return trunc;
}

std::shared_ptr<IECMultiplier> TECDsaSigner::CreateBasePointMultiplier() const {
    return std::make_shared<TFixedPointCombMultiplier>();
}

std::shared_ptr<IECFieldElement> TECDsaSigner::GetDenominator(int32_t coordinateSystem,
                                                              const std::shared_ptr<IECPoint>& p) const {
    switch (coordinateSystem) {
        case COORD_HOMOGENEOUS:
        case COORD_LAMBDA_PROJECTIVE:
        // These systems store X as x·Z, so Z is the factor that r is multiplied by before the
        // comparison.
        case COORD_SKEWED: return p->GetZCoord(0);
        case COORD_JACOBIAN:
        case COORD_JACOBIAN_CHUDNOVSKY:
        // The Jacobian forms store X as x·Z², hence the square.
        case COORD_JACOBIAN_MODIFIED: return p->GetZCoord(0)->Square();
        // Any other system yields no denominator, which sends VerifySignature down the normalising
        // path.
        default: return nullptr;
    }
}

ISecureRandomPtr TECDsaSigner::InitSecureRandom(bool needed, const ISecureRandomPtr& provided) const {
    if (!needed) return nullptr;
    return provided ? provided : TSecureRandom::Create();
}

void TECDsaSigner::Init(bool forSigning, const ICipherParametersPtr& parameters) {
    ISecureRandomPtr providedRandom;
    ICipherParametersPtr p = parameters;

    if (forSigning) {
        if (auto withRandom = std::dynamic_pointer_cast<IParametersWithRandom>(p)) {
            providedRandom = withRandom->GetRandom();
            p = withRandom->GetParameters();
        }
        auto key = std::dynamic_pointer_cast<IECPrivateKeyParameters>(p);
        if (!key) throw EInvalidKeyCryptoException("EC Private Key Required for Signing");
        Fkey = key;
    } else {
        auto key = std::dynamic_pointer_cast<IECPublicKeyParameters>(p);
        if (!key) throw EInvalidKeyCryptoException("EC Public Key Required for Verification");
        Fkey = key;
    }

    // Verification, and signing with a deterministic calculator, leave Frandom empty. Otherwise
    // the given source is used, or a new one is created.
    Frandom = InitSecureRandom(forSigning && !FkCalculator->GetIsDeterministic(), providedRandom);
}

std::array<TBigInteger, 2> TECDsaSigner::GenerateSignature(const TBytes& message) {
    auto privateKey = std::dynamic_pointer_cast<IECPrivateKeyParameters>(Fkey);
    if (!privateKey) throw EInvalidOperationCryptoException("ECDSA Signer not Initialised for Signing");

    IECDomainParametersPtr ec = privateKey->GetParameters();
    TBigInteger n = ec->GetN();
    TBigInteger e = CalculateE(n, message);
    TBigInteger d = privateKey->GetD();

    // The calculator is re-initialised on every call, so a deterministic one restarts from the
    // same n, d and raw message bytes.
    if (FkCalculator->GetIsDeterministic()) FkCalculator->Init(n, d, message);
    else FkCalculator->Init(n, Frandom);

    std::shared_ptr<IECMultiplier> basePointMultiplier = CreateBasePointMultiplier();
    IECPointPtr G = ec->GetG();

    for (;;) {
        TBigInteger k = FkCalculator->NextK();
        IECPointPtr p = basePointMultiplier->Multiply(G, k)->Normalize();
        TBigInteger r = p->GetAffineXCoord()->ToBigInteger().Mod(n);
        // r must be non-zero, so the loop asks NextK for another k.
        if (r.GetSignValue() == 0) continue;

        // s = k^-1 (e + d·r) mod n. A zero s is also retried, since VerifySignature rejects s = 0.
        TBigInteger s = k.ModInverse(n).Multiply(e.Add(d.Multiply(r))).Mod(n);
        if (s.GetSignValue() != 0) return {r, s};
    }
}

bool TECDsaSigner::VerifySignature(const TBytes& message, const TBigInteger& r, const TBigInteger& s) {
    auto publicKey = std::dynamic_pointer_cast<IECPublicKeyParameters>(Fkey);
    if (!publicKey) throw EInvalidOperationCryptoException("ECDSA Signer not Initialised for Verification");

    IECDomainParametersPtr ec = publicKey->GetParameters();
    TBigInteger n = ec->GetN();

    // r and s must lie in [1, n - 1].
    if (r.GetSignValue() < 1 || s.GetSignValue() < 1 || r.CompareTo(n) >= 0 || s.CompareTo(n) >= 0) return false;

    TBigInteger e = CalculateE(n, message);
    // u1 = e/s and u2 = r/s mod n. For a valid signature, u1·G + u2·Q then has an x that is
    // congruent to r mod n.
    TBigInteger c = s.ModInverse(n);
    TBigInteger u1 = e.Multiply(c).Mod(n);
    TBigInteger u2 = r.Multiply(c).Mod(n);

    IECPointPtr G = ec->GetG();
    IECPointPtr Q = publicKey->GetQ();
    IECPointPtr point = TECAlgorithms::SumOfTwoMultiplies(G, u1, Q, u2);
    if (point->GetIsInfinity()) return false;

    // Compare r·D (and r + n·D, ...) with the projective X instead of normalising: the
    // candidates for x are r, r + n, ... below the field prime.
    IECCurvePtr curve = point->GetCurve();
    if (curve) {
        TBigInteger cofactor = curve->GetCofactor();
        if (cofactor.GetIsInitialized() && cofactor.CompareTo(Eight()) <= 0) {
            IECFieldElementPtr D = GetDenominator(curve->GetCoordinateSystem(), point);
            if (D && !D->GetIsZero()) {
                IECFieldElementPtr X = point->GetXCoord();
                TBigInteger R = r;
                // x lies below the field prime and equals r plus a multiple of n. So only r, r +
                // n, and so on, while they remain valid field elements, need checking, and with a
                // cofactor of at most 8 there are few of them.
                while (curve->IsValidFieldElement(R)) {
                    if (curve->FromBigInteger(R)->Multiply(D)->Equals(X)) return true;
                    R = R.Add(n);
                }
                return false;
            }
        }
    }

    // This is the fallback when there is no usable denominator or the cofactor is large: the
    // affine x reduced mod n is compared with r.
    TBigInteger v = point->Normalize()->GetAffineXCoord()->ToBigInteger().Mod(n);
    return v.Equals(r);
}
