/*
 * Holds EC domain parameters and the public and private keys built on them, and checks them when
 * they are constructed. The domain checks the curve, G and n, and stores G normalised. A key
 * checks its algorithm name and domain, a public key's Q must pass the domain's point check, and a
 * private d must pass the domain's range check. Equality is layered: each key class downcasts the
 * argument to its own kind, compares its Q or d, and then defers to TECKeyParameters for the
 * domain and the private flag. TECKeyPairGenerator derives the matching public key from a private
 * one.
 */
#include "crypto/ec/signer/ECKeyParameters.h"

#include <cctype>

#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/ec/multiplier/ECAlgorithms.h"
#include "crypto/ec/multiplier/Multipliers.h"
#include "crypto/hash/CryptoExceptions.h"

// ---- TECDomainParameters ---------------------------------------------------------

TECDomainParameters::TECDomainParameters(const std::shared_ptr<IECCurve>& curve, const std::shared_ptr<IECPoint>& G,
                                         const TBigInteger& n)
    : TECDomainParameters(curve, G, n, TBigInteger::One(), TBytes{}) {}

// The three-argument form above passes h = 1. Both it and this form pass an empty seed.
TECDomainParameters::TECDomainParameters(const std::shared_ptr<IECCurve>& curve, const std::shared_ptr<IECPoint>& G,
                                         const TBigInteger& n, const TBigInteger& h)
    : TECDomainParameters(curve, G, n, h, TBytes{}) {}

TECDomainParameters::TECDomainParameters(const std::shared_ptr<IECCurve>& curve, const std::shared_ptr<IECPoint>& G,
                                         const TBigInteger& n, const TBigInteger& h, const TBytes& seed) {
    // The curve, G and n are checked first. h and the seed are stored as given, and Equals and
    // GetHashCode skip an uninitialised h.
    if (!curve) throw EArgumentNilCryptoException("Curve Cannot be Nil");
    if (!G) throw EArgumentNilCryptoException("G Cannot be Nil");
    if (!n.GetIsInitialized()) throw EArgumentNilCryptoException("BigInteger Not Initialized \"n\"");
    Fcurve = curve;
    // The static overload is used with the curve argument. G is imported onto that curve,
    // normalised, and rejected if it is at infinity or off the curve.
    Fg = ValidatePublicPoint(curve, G);
    Fn = n;
    Fh = h;
    Fseed = seed;
}

TBigInteger TECDomainParameters::GetHInv() {
    // The lock makes concurrent first calls compute h^-1 mod n only once; later calls return the
    // cached value.
    std::lock_guard<std::mutex> guard(FLock);
    if (!FhInv.GetIsInitialized()) FhInv = Fh.ModInverse(Fn);
    return FhInv;
}

bool TECDomainParameters::Equals(const std::shared_ptr<IECDomainParameters>& other) const {
    if (other.get() == this) return true;
    if (!other) return false;
    if (!Fcurve->Equals(other->GetCurve()) || !Fg->Equals(other->GetG()) || !Fn.Equals(other->GetN())) return false;
    // h is compared only when this object has one, whereas the curve, G and n must match in every
    // case.
    if (Fh.GetIsInitialized() && !Fh.Equals(other->GetH())) return false;
    return true;
}

int32_t TECDomainParameters::GetHashCode() const {
    // Unsigned arithmetic lets the multiply-and-xor wrap around with no signed overflow. The
    // result is turned back into int32_t at the end.
    uint32_t hc = 4;
    hc = (hc * 257) ^ static_cast<uint32_t>(Fcurve->GetHashCode());
    hc = (hc * 257) ^ static_cast<uint32_t>(Fg->GetHashCode());
    hc = (hc * 257) ^ static_cast<uint32_t>(Fn.GetHashCode());
    if (Fh.GetIsInitialized()) hc = (hc * 257) ^ static_cast<uint32_t>(Fh.GetHashCode());
    return static_cast<int32_t>(hc);
}

TBigInteger TECDomainParameters::ValidatePrivateScalar(const TBigInteger& d) const {
    if (!d.GetIsInitialized()) throw EArgumentNilCryptoException("Scalar Cannot be Nil");
    // With n = 7 the accepted scalars are 1 through 6; 0 and 7 throw.
    if (d.CompareTo(TBigInteger::One()) < 0 || d.CompareTo(Fn) >= 0)
        throw EArgumentCryptoException("Scalar is not in the Interval [1, n - 1]");
    return d;
}

std::shared_ptr<IECPoint> TECDomainParameters::ValidatePublicPoint(const std::shared_ptr<IECPoint>& q) const {
    return ValidatePublicPoint(Fcurve, q);
}

std::shared_ptr<IECPoint> TECDomainParameters::ValidatePublicPoint(const std::shared_ptr<IECCurve>& curve,
                                                                   const std::shared_ptr<IECPoint>& q) {
    if (!q) throw EArgumentNilCryptoException("Q Cannot be Nil");
    // ImportPoint puts q onto the given curve. Normalising it gives affine coordinates before the
    // infinity and on-curve checks run.
    IECPointPtr p = TECAlgorithms::ImportPoint(curve, q)->Normalize();
    if (p->GetIsInfinity()) throw EArgumentCryptoException("Point at Infinity \"Q\"");
    if (!p->IsValid()) throw EArgumentCryptoException("Point Not on Curve \"Q\"");
    return p;
}

// ---- TAsymmetricKeyParameter -----------------------------------------------------

bool TAsymmetricKeyParameter::Equals(const std::shared_ptr<IAsymmetricKeyParameter>& other) const {
    // Only the private flag is compared, so any two public keys match at this level; the
    // subclasses add the domain and Q or d.
    return other && other->GetPrivateKey() == FprivateKey;
}

int32_t TAsymmetricKeyParameter::GetHashCode() const { return FprivateKey ? 1 : 0; }

// ---- TECKeyParameters ------------------------------------------------------------

const char* const TECKeyParameters::Algorithms[7] = {"EC",         "ECDSA", "ECDH",     "ECDHC",
                                                     "ECGOST3410", "ECMQV", "ECSCHNORR"};

TECKeyParameters::TECKeyParameters(const std::string& algorithm, bool isPrivate,
                                   const IECDomainParametersPtr& parameters)
    : TAsymmetricKeyParameter(isPrivate) {
    // An empty name and a null domain are rejected before the name is checked against the list.
    if (algorithm.empty()) throw EArgumentNilCryptoException("Algorithm Cannot be Empty");
    if (!parameters) throw EArgumentNilCryptoException("Parameter Cannot be Nil");
    Falgorithm = VerifyAlgorithmName(algorithm);
    Fparameters = parameters;
}

std::string TECKeyParameters::VerifyAlgorithmName(const std::string& algorithm) {
    // The match is exact against the upper-case list. So "ECDSA" is accepted and returned
    // unchanged, while "ecdsa" throws.
    for (const char* name : Algorithms) {
        if (algorithm == name) {
            std::string upper = algorithm;
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return upper;
        }
    }
    throw EArgumentCryptoException("Unrecognised Algorithm: \" " + algorithm + ", \"Algorithm");
}

bool TECKeyParameters::Equals(const std::shared_ptr<IECKeyParameters>& other) const {
    // The pointer is converted to IECKeyParameters so that it is compared with the same base
    // subobject that other points to.
    if (other.get() == static_cast<const IECKeyParameters*>(this)) return true;
    if (!other) return false;
    // The algorithm name plays no part in equality; only the domain and the private flag do.
    return Fparameters->Equals(other->GetParameters()) && TAsymmetricKeyParameter::Equals(other);
}

bool TECKeyParameters::Equals(const std::shared_ptr<IAsymmetricKeyParameter>& other) const {
    // An argument that is not an EC key becomes null after the cast and compares unequal.
    return Equals(std::dynamic_pointer_cast<IECKeyParameters>(other));
}

int32_t TECKeyParameters::GetHashCode() const {
    // Combines the domain hash with the private flag, which matches what Equals compares.
    return Fparameters->GetHashCode() ^ TAsymmetricKeyParameter::GetHashCode();
}

// ---- TECPublicKeyParameters ------------------------------------------------------

TECPublicKeyParameters::TECPublicKeyParameters(const std::string& algorithm, const std::shared_ptr<IECPoint>& q,
                                               const IECDomainParametersPtr& parameters)
    : TECKeyParameters(algorithm, false, parameters) {
    if (!q) throw EArgumentNilCryptoException("Q Cannot be Nil");
    // Q is stored as returned by the domain's ValidatePublicPoint: on its curve, normalised and
    // not at infinity.
    Fq = parameters->ValidatePublicPoint(q);
}

TECPublicKeyParameters::TECPublicKeyParameters(const std::shared_ptr<IECPoint>& q,
                                               const IECDomainParametersPtr& parameters)
    : TECPublicKeyParameters("EC", q, parameters) {}

bool TECPublicKeyParameters::Equals(const std::shared_ptr<IECPublicKeyParameters>& other) const {
    if (other.get() == static_cast<const IECPublicKeyParameters*>(this)) return true;
    if (!other) return false;
    // Q is compared first, and then the shared key fields through the base class.
    return Fq->Equals(other->GetQ()) && TECKeyParameters::Equals(std::static_pointer_cast<IECKeyParameters>(other));
}

bool TECPublicKeyParameters::Equals(const std::shared_ptr<IECKeyParameters>& other) const {
    // The overloads taking wider types downcast first, so a private key or a non-EC key compares
    // unequal.
    auto pub = std::dynamic_pointer_cast<IECPublicKeyParameters>(other);
    return pub && Equals(pub);
}

bool TECPublicKeyParameters::Equals(const std::shared_ptr<IAsymmetricKeyParameter>& other) const {
    auto pub = std::dynamic_pointer_cast<IECPublicKeyParameters>(other);
    return pub && Equals(pub);
}

int32_t TECPublicKeyParameters::GetHashCode() const { return Fq->GetHashCode() ^ TECKeyParameters::GetHashCode(); }

// ---- TECPrivateKeyParameters -----------------------------------------------------

TECPrivateKeyParameters::TECPrivateKeyParameters(const std::string& algorithm, const TBigInteger& d,
                                                 const IECDomainParametersPtr& parameters)
    : TECKeyParameters(algorithm, true, parameters) {
    if (!d.GetIsInitialized()) throw EArgumentNilCryptoException("BigInteger Not Initialized \"d\"");
    // The domain requires 1 <= d <= n - 1 and throws otherwise.
    Fd = parameters->ValidatePrivateScalar(d);
}

TECPrivateKeyParameters::TECPrivateKeyParameters(const TBigInteger& d, const IECDomainParametersPtr& parameters)
    : TECPrivateKeyParameters("EC", d, parameters) {}

bool TECPrivateKeyParameters::Equals(const std::shared_ptr<IECPrivateKeyParameters>& other) const {
    if (other.get() == static_cast<const IECPrivateKeyParameters*>(this)) return true;
    if (!other) return false;
    // d is compared first, and then the domain and the private flag.
    return Fd.Equals(other->GetD()) && TECKeyParameters::Equals(std::static_pointer_cast<IECKeyParameters>(other));
}

bool TECPrivateKeyParameters::Equals(const std::shared_ptr<IECKeyParameters>& other) const {
    // A public key passed as a wider type casts to null and compares unequal.
    auto priv = std::dynamic_pointer_cast<IECPrivateKeyParameters>(other);
    return priv && Equals(priv);
}

bool TECPrivateKeyParameters::Equals(const std::shared_ptr<IAsymmetricKeyParameter>& other) const {
    auto priv = std::dynamic_pointer_cast<IECPrivateKeyParameters>(other);
    return priv && Equals(priv);
}

int32_t TECPrivateKeyParameters::GetHashCode() const { return Fd.GetHashCode() ^ TECKeyParameters::GetHashCode(); }

// ---- TECKeyPairGenerator ---------------------------------------------------------

IECPublicKeyParametersPtr TECKeyPairGenerator::GetCorrespondingPublicKey(const IECPrivateKeyParametersPtr& privateKey) {
    IECDomainParametersPtr domain = privateKey->GetParameters();
    TBigInteger d = privateKey->GetD();
    IECPointPtr G = domain->GetG();
    TFixedPointCombMultiplier multiplier;
    // Computes Q = d·G from the domain's base point.
    IECPointPtr Q = multiplier.Multiply(G, d);
    // The stored algorithm name comes from the list, so it passes the public key's name check
    // again. The constructor then validates Q.
    return std::make_shared<TECPublicKeyParameters>(privateKey->GetAlgorithmName(), Q, domain);
}
