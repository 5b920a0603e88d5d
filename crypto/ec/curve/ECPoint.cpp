/*
 * Implements the generic point logic: building a point with the starting Z array for its curve's
 * coordinate system, reducing it to affine normal form, equality and hashing over normal forms,
 * SEC 1 encoding, and validity checks. Validity goes through ImplIsValid, which asks the curve's
 * Precompute to create or update the point's "ec_validity" record through TValidityCallback, so
 * each check runs once per point object. TAbstractFpPoint adds the prime-field parts: y-tilde, the
 * curve equation in each coordinate system, and subtraction. Scaling and normalising build new
 * points through the curve's CreateRawPoint instead of editing the receiver.
 */
#include "crypto/ec/curve/ECPoint.h"

#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/multiplier/ECAlgorithms.h"
#include "crypto/ec/multiplier/ECMultiplier.h"
#include "crypto/hash/CryptoExceptions.h"

// ---- TECPoint::TValidityCallback --------------------------------------------------

TECPoint::TValidityCallback::TValidityCallback(const IECPointPtr& outer, bool decompressed, bool checkOrder)
    : Fm_outer(outer), Fm_decompressed(decompressed), Fm_checkOrder(checkOrder) {}

// An existing record of another type, or none, is replaced by a fresh TValidityPreCompInfo that
// the curve then stores under the name.
std::shared_ptr<IPreCompInfo> TECPoint::TValidityCallback::Precompute(const std::shared_ptr<IPreCompInfo>& existing) {
    std::shared_ptr<IValidityPreCompInfo> info = std::dynamic_pointer_cast<IValidityPreCompInfo>(existing);
    if (!info) info = std::make_shared<TValidityPreCompInfo>();

    // A failure is permanent: later calls return the same record without running any check again.
    if (info->HasFailed()) return info;

    if (!info->HasCurveEquationPassed()) {
        // With decompressed set, the equation is not evaluated, yet the record is still marked as
        // passed, so a later call on this point will not evaluate it either.
        if (!Fm_decompressed && !Fm_outer->SatisfiesCurveEquation()) {
            info->ReportFailed();
            return info;
        }
        info->ReportCurveEquationPassed();
    }

    // IsValidPartial passes checkOrder false and leaves the order unmarked; a later IsValid on the
    // same point runs only this part.
    if (Fm_checkOrder && !info->HasOrderPassed()) {
        if (!Fm_outer->SatisfiesOrder()) {
            info->ReportFailed();
            return info;
        }
        info->ReportOrderPassed();
    }
    return info;
}

// ---- TECPoint ---------------------------------------------------------------------

TECPoint::TECPoint(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                   bool withCompression)
    : TECPoint(curve, x, y, GetInitialZCoords(curve), withCompression) {}

// Fm_coord is fixed here from the curve; a point built without a curve counts as affine (0).
TECPoint::TECPoint(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                   const TECFieldElementArray& zs, bool withCompression)
    : Fm_zs(zs),
      Fm_withCompression(withCompression),
      Fm_curve(curve),
      Fm_x(x),
      Fm_y(y),
      Fm_coord(curve ? curve->GetCoordinateSystem() : COORD_AFFINE) {}

TECPoint::~TECPoint() = default;

const IECCurvePtr& TECPoint::RequireCurve() const {
    if (!Fm_curve) throw EInvalidOperationCryptoException("Detached Point has no Curve");
    return Fm_curve;
}

// The affine systems return before the curve is used, so a null curve is accepted there.
// Jacobian-modified starts with W = a, which is a*Z^4 for Z = 1.
TECFieldElementArray TECPoint::GetInitialZCoords(const IECCurvePtr& curve) {
    const int32_t coord = curve ? curve->GetCoordinateSystem() : COORD_AFFINE;
    switch (coord) {
        case COORD_AFFINE:
        case COORD_LAMBDA_AFFINE: return {};
        default: break;
    }
    IECFieldElementPtr one = curve->FromBigInteger(TBigInteger::One());
    switch (coord) {
        case COORD_HOMOGENEOUS:
        case COORD_JACOBIAN:
        case COORD_LAMBDA_PROJECTIVE: return {one};
        case COORD_JACOBIAN_CHUDNOVSKY: return {one, one, one};
        case COORD_JACOBIAN_MODIFIED: return {one, curve->GetA()};
        default: throw EArgumentCryptoException("Unknown Coordinate System");
    }
}

// An affine point can be infinite only through a null coordinate; projective ones also when Z[0]
// is zero.
bool TECPoint::GetIsInfinity() const { return !Fm_x || !Fm_y || (!Fm_zs.empty() && Fm_zs[0] && Fm_zs[0]->GetIsZero()); }

bool TECPoint::GetIsCompressed() const { return Fm_withCompression; }

TPreCompTable* TECPoint::GetpreCompTable() const { return Fm_preCompTable.get(); }

void TECPoint::SetpreCompTable(std::unique_ptr<TPreCompTable> table) const { Fm_preCompTable = std::move(table); }

IECCurvePtr TECPoint::GetCurve() const { return Fm_curve; }

int32_t TECPoint::GetCurveCoordinateSystem() const { return Fm_coord; }

IECFieldElementPtr TECPoint::GetAffineXCoord() const {
    CheckNormalized();
    return GetXCoord();
}

IECFieldElementPtr TECPoint::GetAffineYCoord() const {
    CheckNormalized();
    return GetYCoord();
}

IECFieldElementPtr TECPoint::GetXCoord() const { return Fm_x; }

IECFieldElementPtr TECPoint::GetYCoord() const { return Fm_y; }

// With cofactor 1 every point on the curve lies in the order-n group, so no multiplication is
// needed; an uninitialised order also passes. Otherwise n*P must be infinity, computed with
// TECAlgorithms::ReferenceMultiply rather than the curve's configured multiplier.
bool TECPoint::SatisfiesOrder() const {
    const TBigInteger cofactor = RequireCurve()->GetCofactor();
    if (TBigInteger::One().Equals(cofactor)) return true;
    const TBigInteger n = Fm_curve->GetOrder();
    if (!n.GetIsInitialized()) return true;
    return TECAlgorithms::ReferenceMultiply(Self(), n)->GetIsInfinity();
}

IECFieldElementPtr TECPoint::RawXCoord() const { return Fm_x; }

IECFieldElementPtr TECPoint::RawYCoord() const { return Fm_y; }

const TECFieldElementArray& TECPoint::RawZCoords() const { return Fm_zs; }

// No Z values are passed, so the new point gets the curve's initial Z array; Normalize relies on
// this to produce Z = 1.
IECPointPtr TECPoint::CreateScaledPoint(const IECFieldElementPtr& sx, const IECFieldElementPtr& sy) const {
    return RequireCurve()->CreateRawPoint(RawXCoord()->Multiply(sx), RawYCoord()->Multiply(sy), Fm_withCompression);
}

void TECPoint::CheckNormalized() const {
    if (!IsNormalized()) throw EInvalidOperationCryptoException("Point not in Normal Form");
}

// Normalising first means the detached copy, which has no curve to normalise against later, holds
// affine coordinates.
IECPointPtr TECPoint::GetDetachedPoint() const { return Normalize()->Detach(); }

IECFieldElementPtr TECPoint::GetZCoord(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(Fm_zs.size())) return nullptr;
    return Fm_zs[static_cast<size_t>(index)];
}

TECFieldElementArray TECPoint::GetZCoords() const { return Fm_zs; }

// The infinity test comes before Z[0] is read, so a point with a null coordinate never touches the
// Z array.
bool TECPoint::IsNormalized() const {
    const int32_t coord = Fm_coord;
    return coord == COORD_AFFINE || coord == COORD_LAMBDA_AFFINE || GetIsInfinity() || RawZCoords()[0]->GetIsOne();
}

// Example, Jacobian (X, Y, Z) with Z = 2: zInv = 1/2, so the result is (X/4, Y/8) with Z = 1.
IECPointPtr TECPoint::Normalize() const {
    if (GetIsInfinity()) return Self();
    switch (Fm_coord) {
        case COORD_AFFINE:
        case COORD_LAMBDA_AFFINE: return Self();
        default: {
            const IECFieldElementPtr& z1 = RawZCoords()[0];
            if (z1->GetIsOne()) return Self();
            return Normalize(z1->Invert());
        }
    }
}

// The caller supplies the inverse so that NormalizeAll can share one field inversion across many
// points. Homogeneous uses x = X/Z, y = Y/Z; the Jacobian forms use x = X/Z^2, y = Y/Z^3. Affine
// systems raise.
IECPointPtr TECPoint::Normalize(const IECFieldElementPtr& zInv) const {
    switch (Fm_coord) {
        case COORD_HOMOGENEOUS:
        case COORD_LAMBDA_PROJECTIVE: return CreateScaledPoint(zInv, zInv);
        case COORD_JACOBIAN:
        case COORD_JACOBIAN_CHUDNOVSKY:
        case COORD_JACOBIAN_MODIFIED: {
            IECFieldElementPtr zInv2 = zInv->Square();
            IECFieldElementPtr zInv3 = zInv2->Multiply(zInv);
            return CreateScaledPoint(zInv2, zInv3);
        }
        default: throw EInvalidOperationCryptoException("Not a Projective Coordinate System");
    }
}

// Infinity is valid without creating a record. The record hangs off this point object, so an equal
// point built separately is checked again. A missing or foreign record counts as invalid.
bool TECPoint::ImplIsValid(bool decompressed, bool checkOrder) const {
    if (GetIsInfinity()) return true;
    IECPointPtr self = Self();
    std::shared_ptr<IPreCompInfo> record = RequireCurve()->Precompute(
        self, ValidityPreCompName, std::make_shared<TValidityCallback>(self, decompressed, checkOrder));
    auto validity = std::dynamic_pointer_cast<IValidityPreCompInfo>(record);
    return validity && !validity->HasFailed();
}

bool TECPoint::IsValid() const { return ImplIsValid(false, true); }

bool TECPoint::IsValidPartial() const { return ImplIsValid(false, false); }

// The Z array is kept, so in every system the affine x scales by the same factor as the raw X;
// infinity is returned unchanged.
IECPointPtr TECPoint::ScaleX(const IECFieldElementPtr& scale) const {
    if (GetIsInfinity()) return Self();
    return RequireCurve()->CreateRawPoint(RawXCoord()->Multiply(scale), RawYCoord(), RawZCoords(), Fm_withCompression);
}

IECPointPtr TECPoint::ScaleY(const IECFieldElementPtr& scale) const {
    if (GetIsInfinity()) return Self();
    return RequireCurve()->CreateRawPoint(RawXCoord(), RawYCoord()->Multiply(scale), RawZCoords(), Fm_withCompression);
}

IECPointPtr TECPoint::ScaleXNegateY(const IECFieldElementPtr& scale) const {
    if (GetIsInfinity()) return Self();
    return RequireCurve()->CreateRawPoint(RawXCoord()->Multiply(scale), RawYCoord()->Negate(), RawZCoords(),
                                          Fm_withCompression);
}

IECPointPtr TECPoint::ScaleYNegateX(const IECFieldElementPtr& scale) const {
    if (GetIsInfinity()) return Self();
    return RequireCurve()->CreateRawPoint(RawXCoord()->Negate(), RawYCoord()->Multiply(scale), RawZCoords(),
                                          Fm_withCompression);
}

TBytes TECPoint::GetEncoded() const { return GetEncoded(Fm_withCompression); }

// Example: e = 3 doubles three times, giving 8P; e = 0 returns this point itself.
IECPointPtr TECPoint::TimesPow2(int32_t e) const {
    if (e < 0) throw EArgumentCryptoException("Cannot be Negative, \"e\"");
    IECPointPtr p = Self();
    while (--e >= 0) p = p->Twice();
    return p;
}

IECPointPtr TECPoint::TwicePlus(const IECPointPtr& b) const { return Twice()->Add(b); }

// Computed as 2P + P through TwicePlus.
IECPointPtr TECPoint::ThreeTimes() const { return TwicePlus(Self()); }

bool TECPoint::Equals(const IECPointPtr& other) const {
    if (other.get() == this) return true;
    if (!other) return false;

    const IECCurvePtr c1 = GetCurve();
    const IECCurvePtr c2 = other->GetCurve();
    const bool n1 = !c1;
    const bool n2 = !c2;
    const bool i1 = GetIsInfinity();
    const bool i2 = other->GetIsInfinity();

    // Infinities are equal only to each other; curves are compared only when both points are
    // attached.
    if (i1 || i2) return i1 && i2 && (n1 || n2 || c1->Equals(c2));

    IECPointPtr p1 = Self();
    IECPointPtr p2 = other;
    // A detached point is already affine (GetDetachedPoint normalises), so only the attached side
    // needs normalising.
    if (n1 && n2) {
        // Both detached: compare as they are.
    } else if (n1) {
        p2 = p2->Normalize();
    } else if (n2) {
        p1 = p1->Normalize();
    } else if (!c1->Equals(c2)) {
        return false;
    } else {
        // The other point is imported into this curve, then both are normalised with one shared
        // inversion.
        TECPointArray points{p1, c1->ImportPoint(p2)};
        c1->NormalizeAll(points);
        p1 = points[0];
        p2 = points[1];
    }
    return p1->GetXCoord()->Equals(p2->GetXCoord()) && p1->GetYCoord()->Equals(p2->GetYCoord());
}

// Hashing the normalised X and Y, with the curve's hash complemented, keeps equal points on one
// curve at equal hashes whatever their Z values. A detached point contributes 0 for the curve
// part.
int32_t TECPoint::GetHashCode() const {
    uint32_t hc = Fm_curve ? ~static_cast<uint32_t>(Fm_curve->GetHashCode()) : 0u;
    if (!GetIsInfinity()) {
        IECPointPtr p = Normalize();
        hc ^= static_cast<uint32_t>(p->GetXCoord()->GetHashCode()) * 17u;
        hc ^= static_cast<uint32_t>(p->GetYCoord()->GetHashCode()) * 257u;
    }
    return static_cast<int32_t>(hc);
}

// Prints raw coordinates without normalising, so equal points in projective form can print
// differently; null Z entries are skipped.
std::string TECPoint::ToString() const {
    if (GetIsInfinity()) return "INF";
    // Appended piece by piece: GCC 12 misreads "(" + std::string as an overlapping copy
    // (-Wrestrict).
    std::string s = "(";
    s += RawXCoord()->ToString();
    s += ',';
    s += RawYCoord()->ToString();
    for (const IECFieldElementPtr& z : Fm_zs) {
        if (z) {
            s += ',';
            s += z->ToString();
        }
    }
    s += ")";
    return s;
}

// ---- TECPointBase -----------------------------------------------------------------

TBytes TECPointBase::GetEncoded(bool compressed) const {
    // Infinity encodes as the single byte 0x00. Compressed form is 0x02 or 0x03, chosen by the
    // affine y's low bit, followed by X; uncompressed is 0x04, X, Y.
    if (GetIsInfinity()) return TBytes{0x00};

    IECPointPtr normed = Normalize();
    TBytes x = normed->GetXCoord()->GetEncoded();
    TBytes out;
    if (compressed) {
        out.reserve(x.size() + 1);
        out.push_back(static_cast<uint8_t>(normed->GetCompressionYTilde() ? 0x03 : 0x02));
        out.insert(out.end(), x.begin(), x.end());
        return out;
    }
    TBytes y = normed->GetYCoord()->GetEncoded();
    out.reserve(x.size() + y.size() + 1);
    out.push_back(0x04);
    out.insert(out.end(), x.begin(), x.end());
    out.insert(out.end(), y.begin(), y.end());
    return out;
}

// Uses whatever multiplier the curve currently holds; a detached point raises through
// RequireCurve.
IECPointPtr TECPointBase::Multiply(const TBigInteger& k) const {
    return RequireCurve()->GetMultiplier()->Multiply(Self(), k);
}

// ---- TAbstractFpPoint -------------------------------------------------------------

bool TAbstractFpPoint::GetCompressionYTilde() const { return GetAffineYCoord()->TestBitZero(); }

// Checks y^2 = x^3 + a*x + b without any inversion by clearing denominators. Homogeneous (x =
// X/Z): Y^2*Z = X^3 + a*X*Z^2 + b*Z^3. Jacobian (x = X/Z^2, y = Y/Z^3): Y^2 = X^3 + a*X*Z^4 +
// b*Z^6. The lambda systems raise.
bool TAbstractFpPoint::SatisfiesCurveEquation() const {
    IECFieldElementPtr X = RawXCoord();
    IECFieldElementPtr Y = RawYCoord();
    IECFieldElementPtr A = RequireCurve()->GetA();
    IECFieldElementPtr B = Fm_curve->GetB();
    IECFieldElementPtr lhs = Y->Square();

    switch (Fm_coord) {
        case COORD_AFFINE: break;
        case COORD_HOMOGENEOUS: {
            IECFieldElementPtr Z = RawZCoords()[0];
            if (!Z->GetIsOne()) {
                IECFieldElementPtr Z2 = Z->Square();
                IECFieldElementPtr Z3 = Z->Multiply(Z2);
                lhs = lhs->Multiply(Z);
                A = A->Multiply(Z2);
                B = B->Multiply(Z3);
            }
            break;
        }
        case COORD_JACOBIAN:
        case COORD_JACOBIAN_CHUDNOVSKY:
        case COORD_JACOBIAN_MODIFIED: {
            IECFieldElementPtr Z = RawZCoords()[0];
            if (!Z->GetIsOne()) {
                IECFieldElementPtr Z2 = Z->Square();
                IECFieldElementPtr Z4 = Z2->Square();
                IECFieldElementPtr Z6 = Z2->Multiply(Z4);
                A = A->Multiply(Z4);
                B = B->Multiply(Z6);
            }
            break;
        }
        default: throw EInvalidOperationCryptoException("UnSupported Coordinate System");
    }

    // Horner form: (X^2 + A)*X + B equals X^3 + A*X + B with one fewer multiplication.
    IECFieldElementPtr rhs = X->Square()->Add(A)->Multiply(X)->Add(B);
    return lhs->Equals(rhs);
}

// Subtracting infinity returns this point; otherwise the result is the sum with b's negation.
IECPointPtr TAbstractFpPoint::Subtract(const IECPointPtr& b) const {
    if (b->GetIsInfinity()) return Self();
    return Add(b->Negate());
}
