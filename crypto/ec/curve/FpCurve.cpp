/*
 * Implements elliptic-curve arithmetic over a prime field for Weierstrass-form curves, whose
 * doubling slope is (3x^2 + a) / 2y, plus a table of precomputed points. TFpCurve holds the
 * modulus q, its residue r, the coefficients, the order and the cofactor, and builds field
 * elements and points bound to itself, defaulting to modified Jacobian coordinates. TFpPoint
 * implements addition, doubling, 2P+Q, 3P, repeated doubling and negation with a separate formula
 * per coordinate system; equal x coordinates fall back to doubling or to infinity. In modified
 * Jacobian form a point keeps W = a*Z^4 as its second Z entry, computed on demand and cached.
 * TDefaultLookupTable keeps points as byte rows of X then Y and reads them either by scanning
 * every row or by direct indexing.
 */
#include "crypto/ec/curve/FpCurve.h"

#include <cstring>
#include <vector>

#include "crypto/hash/CryptoExceptions.h"

// ---- TFpCurve -----------------------------------------------------------------------

TFpCurve::TFpCurve(const TBigInteger& q, const TBigInteger& a, const TBigInteger& b, const TBigInteger& order,
                   const TBigInteger& cofactor)
    : TAbstractFpCurve(q), Fm_q(q), Fm_r(TFpFieldElement::CalculateResidue(q)) {
    // a and b are turned into field elements with q and the residue computed in the initializer,
    // so they are reduced by the same modulus as every point coordinate.
    Fm_a = FromBigInteger(a);
    Fm_b = FromBigInteger(b);
    Fm_order = order;
    Fm_cofactor = cofactor;
    // Points created by this curve therefore carry both Z and W in their Z array.
    Fm_coord = COORD_JACOBIAN_MODIFIED;
}

// Order and cofactor are passed as default-constructed TBigInteger values.
TFpCurve::TFpCurve(const TBigInteger& q, const TBigInteger& a, const TBigInteger& b)
    : TFpCurve(q, a, b, TBigInteger(), TBigInteger()) {}

// Takes a ready residue and ready field elements, so cloning skips recomputing r and reconverting
// a and b; the caller must pass an r that belongs to q.
TFpCurve::TFpCurve(const TBigInteger& q, const TBigInteger& r, const IECFieldElementPtr& a, const IECFieldElementPtr& b,
                   const TBigInteger& order, const TBigInteger& cofactor)
    : TAbstractFpCurve(q), Fm_q(q), Fm_r(r) {
    Fm_a = a;
    Fm_b = b;
    Fm_order = order;
    Fm_cofactor = cofactor;
    Fm_coord = COORD_JACOBIAN_MODIFIED;
}

std::shared_ptr<TFpCurve> TFpCurve::Create(const TBigInteger& q, const TBigInteger& a, const TBigInteger& b,
                                           const TBigInteger& order, const TBigInteger& cofactor) {
    return std::make_shared<TFpCurve>(q, a, b, order, cofactor);
}

std::shared_ptr<TFpCurve> TFpCurve::Create(const TBigInteger& q, const TBigInteger& a, const TBigInteger& b) {
    return std::make_shared<TFpCurve>(q, a, b);
}

// The bit length of q, e.g. 255 for a 255-bit prime; the lookup table rounds it up to whole bytes
// per coordinate.
int32_t TFpCurve::GetFieldSize() const { return Fm_q.GetBitLength(); }

IECPointPtr TFpCurve::GetInfinity() const {
    // The curve keeps only a weak reference to its infinity (the point owns the curve).
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // The lock makes check-and-create atomic, so concurrent callers share one infinity while any
    // holder keeps it alive; once every holder drops it, the next call makes a new one with null x
    // and y and no Z entries.
    IECPointPtr p = Fm_infinity.lock();
    if (!p) {
        p = std::make_shared<TFpPoint>(Self(), nullptr, nullptr, TECFieldElementArray{}, false);
        Fm_infinity = p;
    }
    return p;
}

IECCurvePtr TFpCurve::CloneCurve() const {
    // The clone reuses the same a and b element pointers, order and cofactor; its constructor sets
    // the coordinate system to modified Jacobian.
    return std::make_shared<TFpCurve>(Fm_q, Fm_r, Fm_a, Fm_b, Fm_order, Fm_cofactor);
}

IECPointPtr TFpCurve::CreateRawPoint(const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                                     bool withCompression) const {
    // x and y are used as given; the TFpPoint constructor only rejects the case where exactly one
    // of them is null.
    return std::make_shared<TFpPoint>(Self(), x, y, withCompression);
}

IECPointPtr TFpCurve::CreateRawPoint(const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                                     const TECFieldElementArray& zs, bool withCompression) const {
    // The caller supplies the Z array; no check is made on its length here.
    return std::make_shared<TFpPoint>(Self(), x, y, zs, withCompression);
}

IECFieldElementPtr TFpCurve::FromBigInteger(const TBigInteger& x) const {
    // Each call makes a new element tied to this curve's q and r.
    return std::make_shared<TFpFieldElement>(Fm_q, Fm_r, x);
}

// Exactly four systems are accepted; any other value, including the Chudnovsky form named in
// ImportPoint, gives false.
bool TFpCurve::SupportsCoordinateSystem(int32_t coord) const {
    switch (coord) {
        case COORD_AFFINE:
        case COORD_HOMOGENEOUS:
        case COORD_JACOBIAN:
        case COORD_JACOBIAN_MODIFIED: return true;
        default: return false;
    }
}

// Fast path when this curve uses plain Jacobian and a non-infinite point comes from another curve
// in any Jacobian variant: all of them scale x by Z^2 and y by Z^3, so X, Y and the first Z carry
// over as they are, and any W is dropped. Each value goes through a big integer so the element is
// rebuilt under this curve's q; every other case goes to the base class.
IECPointPtr TFpCurve::ImportPoint(const IECPointPtr& p) const {
    const IECCurvePtr other = p->GetCurve();
    if (other && other.get() != static_cast<const IECCurve*>(this) && GetCoordinateSystem() == COORD_JACOBIAN &&
        !p->GetIsInfinity()) {
        switch (other->GetCoordinateSystem()) {
            case COORD_JACOBIAN:
            case COORD_JACOBIAN_CHUDNOVSKY:
            case COORD_JACOBIAN_MODIFIED:
                return std::make_shared<TFpPoint>(Self(), FromBigInteger(p->RawXCoord()->ToBigInteger()),
                                                  FromBigInteger(p->RawYCoord()->ToBigInteger()),
                                                  TECFieldElementArray{FromBigInteger(p->GetZCoord(0)->ToBigInteger())},
                                                  p->GetIsCompressed());
            default: break;
        }
    }
    return TAbstractFpCurve::ImportPoint(p);
}

TBigInteger TFpCurve::GetQ() const { return Fm_q; }

TBigInteger TFpCurve::GetR() const { return Fm_r; }

// ---- TFpPoint -----------------------------------------------------------------------

TFpPoint::TFpPoint(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y)
    : TFpPoint(curve, x, y, false) {}

TFpPoint::TFpPoint(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                   bool withCompression)
    : TAbstractFpPoint(curve, x, y, withCompression) {
    // Affine points need both coordinates, or neither for infinity.
    if ((x == nullptr) != (y == nullptr)) throw EArgumentCryptoException("Exactly one of the Field Elements is Nil");
}

TFpPoint::TFpPoint(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                   const TECFieldElementArray& zs, bool withCompression)
    : TAbstractFpPoint(curve, x, y, zs, withCompression) {}

// Small multiples are built from additions only: Eight(x) is Four(Two(x)), three doublings of x.
IECFieldElementPtr TFpPoint::Two(const IECFieldElementPtr& x) { return x->Add(x); }

IECFieldElementPtr TFpPoint::Three(const IECFieldElementPtr& x) { return Two(x)->Add(x); }

IECFieldElementPtr TFpPoint::Four(const IECFieldElementPtr& x) { return Two(Two(x)); }

IECFieldElementPtr TFpPoint::Eight(const IECFieldElementPtr& x) { return Four(Two(x)); }

// Uses (a+b)^2 - a^2 - b^2 = 2ab, so when both squares are known a product costs one squaring.
IECFieldElementPtr TFpPoint::DoubleProductFromSquares(const IECFieldElementPtr& a, const IECFieldElementPtr& b,
                                                      const IECFieldElementPtr& aSquared,
                                                      const IECFieldElementPtr& bSquared) {
    return a->Add(b)->Square()->Subtract(aSquared)->Subtract(bSquared);
}

IECPointPtr TFpPoint::Detach() const {
    // The result has no curve and affine coordinates only; with no Z array it is refused as the b
    // argument of a projective Add.
    return std::make_shared<TFpPoint>(nullptr, GetAffineXCoord(), GetAffineYCoord());
}

IECFieldElementPtr TFpPoint::GetZCoord(int32_t index) const {
    // In modified Jacobian form, index 1 is W, filled on demand, so callers never see it as null.
    if (index == 1 && CoordinateSystem() == COORD_JACOBIAN_MODIFIED) return GetJacobianModifiedW();
    return TAbstractFpPoint::GetZCoord(index);
}

IECFieldElementPtr TFpPoint::CalculateJacobianModifiedW(const IECFieldElementPtr& z,
                                                        const IECFieldElementPtr& zSquared) const {
    // W = a*Z^4. Shortcuts: a = 0 gives 0 and Z = 1 gives a. When -a has fewer bits than a, for
    // example a = q-3 where -a = 3, the result is -(Z^4*3), which keeps the multiplier small.
    IECFieldElementPtr a4 = RequireCurve()->GetA();
    if (a4->GetIsZero() || z->GetIsOne()) return a4;

    IECFieldElementPtr zSq = zSquared ? zSquared : z->Square();
    IECFieldElementPtr W = zSq->Square();
    IECFieldElementPtr a4Neg = a4->Negate();
    if (a4Neg->GetBitLength() < a4->GetBitLength()) W = W->Multiply(a4Neg)->Negate();
    else W = W->Multiply(a4);
    return W;
}

IECFieldElementPtr TFpPoint::GetJacobianModifiedW() const {
    // With only one Z entry, W is computed on every call and not cached; Fm_zs must not be empty.
    if (Fm_zs.size() < 2) return CalculateJacobianModifiedW(Fm_zs[0], nullptr);
    IECFieldElementPtr W = Fm_zs[1];
    if (!W) {
        // Cached in the point's own Z array; every writer stores the same value. Only
        // points made by the intermediate doubling of TwicePlus/ThreeTimes lack W, and
        // those are consumed at once, so shared points are not written here in practice.
        W = CalculateJacobianModifiedW(Fm_zs[0], nullptr);
        Fm_zs[1] = W;
    }
    return W;
}

// Doubling in modified Jacobian form: M = 3X^2 + W, S = 4XY^2, X3 = M^2 - 2S, Y3 = M(S - X3) -
// 8Y^4, Z3 = 2YZ and W3 = 16Y^4*W, so the new W needs no fourth power of Z3. Pass false when the
// result goes straight into Add, which computes its own W.
std::shared_ptr<TFpPoint> TFpPoint::TwiceJacobianModified(bool calculateW) const {
    IECFieldElementPtr X1 = Fm_x;
    IECFieldElementPtr Y1 = Fm_y;
    IECFieldElementPtr Z1 = Fm_zs[0];
    IECFieldElementPtr W1 = GetJacobianModifiedW();

    IECFieldElementPtr X1Squared = X1->Square();
    IECFieldElementPtr M = Three(X1Squared)->Add(W1);
    IECFieldElementPtr _2Y1 = Two(Y1);
    IECFieldElementPtr _2Y1Squared = _2Y1->Multiply(Y1);
    IECFieldElementPtr S = Two(X1->Multiply(_2Y1Squared));
    IECFieldElementPtr X3 = M->Square()->Subtract(Two(S));
    IECFieldElementPtr _4T = _2Y1Squared->Square();
    IECFieldElementPtr _8T = Two(_4T);
    IECFieldElementPtr Y3 = M->Multiply(S->Subtract(X3))->Subtract(_8T);
    IECFieldElementPtr W3 = calculateW ? Two(_8T->Multiply(W1)) : nullptr;
    IECFieldElementPtr Z3 = Z1->GetIsOne() ? _2Y1 : _2Y1->Multiply(Z1);

    // W3 may be null here; GetJacobianModifiedW fills it in on first use.
    return std::make_shared<TFpPoint>(Fm_curve, X3, Y3, TECFieldElementArray{Z3, W3}, Fm_withCompression);
}

IECPointPtr TFpPoint::Add(const IECPointPtr& b) const {
    // Infinity is the identity; the same object as b is sent to Twice because the difference
    // formulas would divide by zero.
    if (GetIsInfinity()) return b;
    if (b->GetIsInfinity()) return Self();
    if (b.get() == static_cast<const IECPoint*>(this)) return Twice();

    const IECCurvePtr& curve = RequireCurve();
    const int32_t coord = CoordinateSystem();

    IECFieldElementPtr X1 = Fm_x, Y1 = Fm_y;
    IECFieldElementPtr X2 = b->RawXCoord(), Y2 = b->RawYCoord();
    // A projective sum reads b's first Z; a point without Z coordinates (detached, or
    // from an affine curve) would be read past its array, so it is refused here.
    if (coord != COORD_AFFINE && b->RawZCoords().empty())
        throw EArgumentCryptoException("Point has no Z Coordinate, \"b\"");

    switch (coord) {
        case COORD_AFFINE: {
            // Affine slope gamma = (y2 - y1)/(x2 - x1). With equal x, equal y means doubling, and
            // otherwise b = -P, so the sum is infinity.
            IECFieldElementPtr dx = X2->Subtract(X1);
            IECFieldElementPtr dy = Y2->Subtract(Y1);
            if (dx->GetIsZero()) {
                if (dy->GetIsZero()) return Twice();
                return curve->GetInfinity();
            }
            IECFieldElementPtr gamma = dy->Divide(dx);
            IECFieldElementPtr X3 = gamma->Square()->Subtract(X1)->Subtract(X2);
            IECFieldElementPtr Y3 = gamma->Multiply(X1->Subtract(X3))->Subtract(Y1);
            return std::make_shared<TFpPoint>(curve, X3, Y3, Fm_withCompression);
        }
        case COORD_HOMOGENEOUS: {
            IECFieldElementPtr Z1 = Fm_zs[0];
            IECFieldElementPtr Z2 = b->RawZCoords()[0];
            const bool Z1IsOne = Z1->GetIsOne();
            const bool Z2IsOne = Z2->GetIsOne();

            // Cross-multiplying by the other point's Z compares the points without inversion: u =
            // Y2*Z1 - Y1*Z2, v = X2*Z1 - X1*Z2, with each multiplication skipped when that Z is
            // one.
            IECFieldElementPtr u1 = Z1IsOne ? Y2 : Y2->Multiply(Z1);
            IECFieldElementPtr u2 = Z2IsOne ? Y1 : Y1->Multiply(Z2);
            IECFieldElementPtr u = u1->Subtract(u2);
            IECFieldElementPtr v1 = Z1IsOne ? X2 : X2->Multiply(Z1);
            IECFieldElementPtr v2 = Z2IsOne ? X1 : X1->Multiply(Z2);
            IECFieldElementPtr v = v1->Subtract(v2);

            if (v->GetIsZero()) {
                if (u->GetIsZero()) return Twice();
                return curve->GetInfinity();
            }

            IECFieldElementPtr w = Z1IsOne ? Z2 : (Z2IsOne ? Z1 : Z1->Multiply(Z2));
            IECFieldElementPtr vSquared = v->Square();
            IECFieldElementPtr vCubed = vSquared->Multiply(v);
            IECFieldElementPtr vSquaredV2 = vSquared->Multiply(v2);
            IECFieldElementPtr A = u->Square()->Multiply(w)->Subtract(vCubed)->Subtract(Two(vSquaredV2));

            IECFieldElementPtr X3 = v->Multiply(A);
            IECFieldElementPtr Y3 = vSquaredV2->Subtract(A)->MultiplyMinusProduct(u, u2, vCubed);
            IECFieldElementPtr Z3 = vCubed->Multiply(w);
            return std::make_shared<TFpPoint>(curve, X3, Y3, TECFieldElementArray{Z3}, Fm_withCompression);
        }
        case COORD_JACOBIAN:
        case COORD_JACOBIAN_MODIFIED: {
            IECFieldElementPtr Z1 = Fm_zs[0];
            IECFieldElementPtr Z2 = b->RawZCoords()[0];
            const bool Z1IsOne = Z1->GetIsOne();

            IECFieldElementPtr X3, Y3, Z3, Z3Squared;

            // Co-Z case: with a shared Z other than one, the raw X and Y differences can be used
            // directly. Z1 = 1 is excluded because the general branch already treats it cheaply
            // through U2 = X2 and S2 = Y2.
            if (!Z1IsOne && Z1->Equals(Z2)) {
                // Co-Z addition.
                IECFieldElementPtr dx = X1->Subtract(X2);
                IECFieldElementPtr dy = Y1->Subtract(Y2);
                if (dx->GetIsZero()) {
                    if (dy->GetIsZero()) return Twice();
                    return curve->GetInfinity();
                }
                // W1 = X1*dx^2 and W2 = X2*dx^2 put both points on the common Z3 = dx*Z1.
                IECFieldElementPtr C = dx->Square();
                IECFieldElementPtr W1 = X1->Multiply(C);
                IECFieldElementPtr W2 = X2->Multiply(C);
                IECFieldElementPtr A1 = W1->Subtract(W2)->Multiply(Y1);

                X3 = dy->Square()->Subtract(W1)->Subtract(W2);
                Y3 = W1->Subtract(X3)->Multiply(dy)->Subtract(A1);
                Z3 = dx->Multiply(Z1);
            } else {
                IECFieldElementPtr U2, S2;
                // Both points are brought to a common scale, U = X*Zother^2 and S = Y*Zother^3, so
                // H = U1 - U2 and R = S1 - S2 decide equality and the result.
                if (Z1IsOne) {
                    U2 = X2;
                    S2 = Y2;
                } else {
                    IECFieldElementPtr Z1Squared = Z1->Square();
                    U2 = Z1Squared->Multiply(X2);
                    IECFieldElementPtr Z1Cubed = Z1Squared->Multiply(Z1);
                    S2 = Z1Cubed->Multiply(Y2);
                }

                const bool Z2IsOne = Z2->GetIsOne();
                IECFieldElementPtr U1, S1;
                if (Z2IsOne) {
                    U1 = X1;
                    S1 = Y1;
                } else {
                    IECFieldElementPtr Z2Squared = Z2->Square();
                    U1 = Z2Squared->Multiply(X1);
                    IECFieldElementPtr Z2Cubed = Z2Squared->Multiply(Z2);
                    S1 = Z2Cubed->Multiply(Y1);
                }

                IECFieldElementPtr H = U1->Subtract(U2);
                IECFieldElementPtr R = S1->Subtract(S2);
                if (H->GetIsZero()) {
                    if (R->GetIsZero()) return Twice();
                    return curve->GetInfinity();
                }

                IECFieldElementPtr HSquared = H->Square();
                IECFieldElementPtr G = HSquared->Multiply(H);
                IECFieldElementPtr V = HSquared->Multiply(U1);

                X3 = R->Square()->Add(G)->Subtract(Two(V));
                Y3 = V->Subtract(X3)->MultiplyMinusProduct(R, G, S1);

                Z3 = H;
                if (!Z1IsOne) Z3 = Z3->Multiply(Z1);
                if (!Z2IsOne) Z3 = Z3->Multiply(Z2);
                // The pointer is still H only when both Z values were one, and then H^2 is Z3^2
                // and is handed on; otherwise Z3Squared stays null and the W calculation squares
                // Z3 itself.
                if (Z3 == H) Z3Squared = HSquared;
            }

            // Both Add branches produce W3 from Z3 through CalculateJacobianModifiedW.
            if (coord == COORD_JACOBIAN_MODIFIED) {
                IECFieldElementPtr W3 = CalculateJacobianModifiedW(Z3, Z3Squared);
                return std::make_shared<TFpPoint>(curve, X3, Y3, TECFieldElementArray{Z3, W3}, Fm_withCompression);
            }
            return std::make_shared<TFpPoint>(curve, X3, Y3, TECFieldElementArray{Z3}, Fm_withCompression);
        }
        default: throw EInvalidOperationCryptoException("UnSupported Coordinate System");
    }
}

IECPointPtr TFpPoint::Twice() const {
    if (GetIsInfinity()) return Self();

    const IECCurvePtr& curve = RequireCurve();
    IECFieldElementPtr Y1 = Fm_y;
    // y = 0 means a point of order two, whose tangent is vertical, so its double is infinity.
    if (Y1->GetIsZero()) return curve->GetInfinity();

    const int32_t coord = CoordinateSystem();
    IECFieldElementPtr X1 = Fm_x;

    switch (coord) {
        case COORD_AFFINE: {
            IECFieldElementPtr X1Squared = X1->Square();
            // Affine tangent slope (3x^2 + a)/(2y).
            IECFieldElementPtr gamma = Three(X1Squared)->Add(curve->GetA())->Divide(Two(Y1));
            IECFieldElementPtr X3 = gamma->Square()->Subtract(Two(X1));
            IECFieldElementPtr Y3 = gamma->Multiply(X1->Subtract(X3))->Subtract(Y1);
            return std::make_shared<TFpPoint>(curve, X3, Y3, Fm_withCompression);
        }
        case COORD_HOMOGENEOUS: {
            IECFieldElementPtr Z1 = Fm_zs[0];
            const bool Z1IsOne = Z1->GetIsOne();

            IECFieldElementPtr w = curve->GetA();
            // w = a*Z^2 + 3X^2 is the homogeneous slope numerator; the multiplication is skipped
            // when a is zero or Z is one.
            if (!w->GetIsZero() && !Z1IsOne) w = w->Multiply(Z1->Square());
            w = w->Add(Three(X1->Square()));

            IECFieldElementPtr s = Z1IsOne ? Y1 : Y1->Multiply(Z1);
            IECFieldElementPtr t = Z1IsOne ? Y1->Square() : s->Multiply(Y1);
            IECFieldElementPtr B = X1->Multiply(t);
            IECFieldElementPtr _4B = Four(B);
            IECFieldElementPtr h = w->Square()->Subtract(Two(_4B));

            IECFieldElementPtr _2s = Two(s);
            IECFieldElementPtr X3 = h->Multiply(_2s);
            IECFieldElementPtr _2t = Two(t);
            IECFieldElementPtr Y3 = _4B->Subtract(h)->Multiply(w)->Subtract(Two(_2t->Square()));
            // With Z1 one, s = Y1 and t = Y1^2, so 4s^2 equals 4t = Two(2t), which saves a
            // squaring.
            IECFieldElementPtr _4sSquared = Z1IsOne ? Two(_2t) : _2s->Square();
            IECFieldElementPtr Z3 = Two(_4sSquared)->Multiply(s);
            return std::make_shared<TFpPoint>(curve, X3, Y3, TECFieldElementArray{Z3}, Fm_withCompression);
        }
        case COORD_JACOBIAN: {
            IECFieldElementPtr Z1 = Fm_zs[0];
            const bool Z1IsOne = Z1->GetIsOne();

            IECFieldElementPtr Y1Squared = Y1->Square();
            IECFieldElementPtr T = Y1Squared->Square();

            IECFieldElementPtr a4 = curve->GetA();
            IECFieldElementPtr a4Neg = a4->Negate();

            IECFieldElementPtr M, S;
            // For a = -3, 3X^2 - 3Z^4 factors as 3(X + Z^2)(X - Z^2), which trades squarings for
            // one product. When Z1 is one, Z1 itself serves as Z1^2.
            if (a4Neg->ToBigInteger().Equals(TBigInteger::Three())) {
                IECFieldElementPtr Z1Squared = Z1IsOne ? Z1 : Z1->Square();
                M = Three(X1->Add(Z1Squared))->Multiply(X1->Subtract(Z1Squared));
                S = Four(Y1Squared->Multiply(X1));
            } else {
                IECFieldElementPtr X1Squared = X1->Square();
                M = Three(X1Squared);
                if (Z1IsOne) {
                    M = M->Add(a4);
                } else if (!a4->GetIsZero()) {
                    IECFieldElementPtr Z1Pow4 = Z1->Square()->Square();
                    // Same small-negative a shortcut as in CalculateJacobianModifiedW.
                    if (a4Neg->GetBitLength() < a4->GetBitLength()) M = M->Subtract(Z1Pow4->Multiply(a4Neg));
                    else M = M->Add(Z1Pow4->Multiply(a4));
                }
                S = Four(X1->Multiply(Y1Squared));
            }

            IECFieldElementPtr X3 = M->Square()->Subtract(Two(S));
            IECFieldElementPtr Y3 = S->Subtract(X3)->Multiply(M)->Subtract(Eight(T));
            IECFieldElementPtr Z3 = Two(Y1);
            if (!Z1IsOne) Z3 = Z3->Multiply(Z1);
            return std::make_shared<TFpPoint>(curve, X3, Y3, TECFieldElementArray{Z3}, Fm_withCompression);
        }
        case COORD_JACOBIAN_MODIFIED: return TwiceJacobianModified(true);
        default: throw EInvalidOperationCryptoException("UnSupported Coordinate System");
    }
}

IECPointPtr TFpPoint::TwicePlus(const IECPointPtr& b) const {
    // P+P is sent to ThreeTimes. Infinity gives b, a b at infinity gives 2P, and y = 0 makes 2P
    // infinity, so the result is b.
    if (b.get() == static_cast<const IECPoint*>(this)) return ThreeTimes();
    if (GetIsInfinity()) return b;
    if (b->GetIsInfinity()) return Twice();

    IECFieldElementPtr Y1 = Fm_y;
    if (Y1->GetIsZero()) return b;

    const IECCurvePtr& curve = RequireCurve();
    switch (CoordinateSystem()) {
        case COORD_AFFINE: {
            IECFieldElementPtr X1 = Fm_x;
            IECFieldElementPtr X2 = b->RawXCoord(), Y2 = b->RawYCoord();

            IECFieldElementPtr dx = X2->Subtract(X1);
            IECFieldElementPtr dy = Y2->Subtract(Y1);
            if (dx->GetIsZero()) {
                if (dy->GetIsZero()) return ThreeTimes();
                return Self();
            }

            IECFieldElementPtr X = dx->Square();
            IECFieldElementPtr Y = dy->Square();
            IECFieldElementPtr d = X->Multiply(Two(X1)->Add(X2))->Subtract(Y);
            if (d->GetIsZero()) return curve->GetInfinity();

            IECFieldElementPtr D = d->Multiply(dx);
            IECFieldElementPtr I = D->Invert();
            IECFieldElementPtr L1 = d->Multiply(I)->Multiply(dy);
            IECFieldElementPtr L2 = Two(Y1)->Multiply(X)->Multiply(dx)->Multiply(I)->Subtract(L1);
            IECFieldElementPtr X4 = L2->Subtract(L1)->Multiply(L1->Add(L2))->Add(X2);
            IECFieldElementPtr Y4 = X1->Subtract(X4)->Multiply(L2)->Subtract(Y1);
            return std::make_shared<TFpPoint>(curve, X4, Y4, Fm_withCompression);
        }
        // The doubled point skips W because Add computes W for its result.
        case COORD_JACOBIAN_MODIFIED: return TwiceJacobianModified(false)->Add(b);
        default: return Twice()->Add(b);
    }
}

IECPointPtr TFpPoint::ThreeTimes() const {
    if (GetIsInfinity()) return Self();

    IECFieldElementPtr Y1 = Fm_y;
    // With y = 0, 2P is infinity, so 3P = P.
    if (Y1->GetIsZero()) return Self();

    const IECCurvePtr& curve = RequireCurve();
    switch (CoordinateSystem()) {
        case COORD_AFFINE: {
            IECFieldElementPtr X1 = Fm_x;
            IECFieldElementPtr _2Y1 = Two(Y1);
            IECFieldElementPtr X = _2Y1->Square();
            IECFieldElementPtr Z = Three(X1->Square())->Add(curve->GetA());
            IECFieldElementPtr Y = Z->Square();

            // Same one-inversion method as TwicePlus with Q = P: X = (2Y)^2 and Z is the tangent
            // numerator; d = 0 means 3P is infinity.
            IECFieldElementPtr d = Three(X1)->Multiply(X)->Subtract(Y);
            if (d->GetIsZero()) return curve->GetInfinity();

            IECFieldElementPtr D = d->Multiply(_2Y1);
            IECFieldElementPtr I = D->Invert();
            IECFieldElementPtr L1 = d->Multiply(I)->Multiply(Z);
            IECFieldElementPtr L2 = X->Square()->Multiply(I)->Subtract(L1);
            IECFieldElementPtr X4 = L2->Subtract(L1)->Multiply(L1->Add(L2))->Add(X1);
            IECFieldElementPtr Y4 = X1->Subtract(X4)->Multiply(L2)->Subtract(Y1);
            return std::make_shared<TFpPoint>(curve, X4, Y4, Fm_withCompression);
        }
        // The doubled point is a different object from this one, so Add runs its formulas rather
        // than taking the Twice shortcut.
        case COORD_JACOBIAN_MODIFIED: return TwiceJacobianModified(false)->Add(Self());
        default: return Twice()->Add(Self());
    }
}

IECPointPtr TFpPoint::TimesPow2(int32_t e) const {
    // e = 0 returns the point unchanged; e = 1 is a single doubling.
    if (e < 0) throw EArgumentCryptoException("Cannot be Negative, \"e\"");
    if (e == 0 || GetIsInfinity()) return Self();
    if (e == 1) return Twice();

    const IECCurvePtr& curve = RequireCurve();
    IECFieldElementPtr Y1 = Fm_y;
    if (Y1->GetIsZero()) return curve->GetInfinity();

    const int32_t coord = CoordinateSystem();
    IECFieldElementPtr W1 = curve->GetA();
    IECFieldElementPtr X1 = Fm_x;
    // Affine points have no Z array, so Z is taken as one; the loop below always doubles in
    // modified Jacobian form, whatever the system.
    IECFieldElementPtr Z1 = Fm_zs.empty() ? curve->FromBigInteger(TBigInteger::One()) : Fm_zs[0];

    // Converts the input into modified Jacobian form. Homogeneous (X/Z, Y/Z) becomes Jacobian as
    // X*Z and Y*Z^2 with Z kept, since X/Z = XZ/Z^2 and Y/Z = YZ^2/Z^3. When Z is one, W stays a.
    if (!Z1->GetIsOne()) {
        switch (coord) {
            case COORD_HOMOGENEOUS: {
                IECFieldElementPtr Z1Sq = Z1->Square();
                X1 = X1->Multiply(Z1);
                Y1 = Y1->Multiply(Z1Sq);
                W1 = CalculateJacobianModifiedW(Z1, Z1Sq);
                break;
            }
            case COORD_JACOBIAN: W1 = CalculateJacobianModifiedW(Z1, nullptr); break;
            case COORD_JACOBIAN_MODIFIED: W1 = GetJacobianModifiedW(); break;
            default: break;
        }
    }

    // Each pass is one doubling like TwiceJacobianModified; a y of zero partway means an order-two
    // point was reached, so every later double is infinity. With W zero (a = 0), the W updates are
    // skipped and W stays zero.
    for (int32_t i = 0; i < e; ++i) {
        if (Y1->GetIsZero()) return curve->GetInfinity();

        IECFieldElementPtr X1Squared = X1->Square();
        IECFieldElementPtr M = Three(X1Squared);
        IECFieldElementPtr _2Y1 = Two(Y1);
        IECFieldElementPtr _2Y1Squared = _2Y1->Multiply(Y1);
        IECFieldElementPtr S = Two(X1->Multiply(_2Y1Squared));
        IECFieldElementPtr _4T = _2Y1Squared->Square();
        IECFieldElementPtr _8T = Two(_4T);

        if (!W1->GetIsZero()) {
            M = M->Add(W1);
            W1 = Two(_8T->Multiply(W1));
        }

        X1 = M->Square()->Subtract(Two(S));
        Y1 = M->Multiply(S->Subtract(X1))->Subtract(_8T);
        Z1 = Z1->GetIsOne() ? _2Y1 : _2Y1->Multiply(Z1);
    }

    // Back to the requested system: affine divides by Z^2 and Z^3 using one inversion; homogeneous
    // uses X*Z and Y over the common Z^3, since X/Z^2 = XZ/Z^3.
    switch (coord) {
        case COORD_AFFINE: {
            IECFieldElementPtr zInv = Z1->Invert();
            IECFieldElementPtr zInv2 = zInv->Square();
            IECFieldElementPtr zInv3 = zInv2->Multiply(zInv);
            return std::make_shared<TFpPoint>(curve, X1->Multiply(zInv2), Y1->Multiply(zInv3), Fm_withCompression);
        }
        case COORD_HOMOGENEOUS:
            X1 = X1->Multiply(Z1);
            Z1 = Z1->Multiply(Z1->Square());
            return std::make_shared<TFpPoint>(curve, X1, Y1, TECFieldElementArray{Z1}, Fm_withCompression);
        case COORD_JACOBIAN:
            return std::make_shared<TFpPoint>(curve, X1, Y1, TECFieldElementArray{Z1}, Fm_withCompression);
        case COORD_JACOBIAN_MODIFIED:
            return std::make_shared<TFpPoint>(curve, X1, Y1, TECFieldElementArray{Z1, W1}, Fm_withCompression);
        default: throw EInvalidOperationCryptoException("UnSupported Coordinate System");
    }
}

IECPointPtr TFpPoint::Negate() const {
    if (GetIsInfinity()) return Self();
    // Only y changes sign; the Z entries, including W, depend only on Z and are reused.
    if (CoordinateSystem() != COORD_AFFINE)
        return std::make_shared<TFpPoint>(Fm_curve, Fm_x, Fm_y->Negate(), Fm_zs, Fm_withCompression);
    return std::make_shared<TFpPoint>(Fm_curve, Fm_x, Fm_y->Negate(), Fm_withCompression);
}

// ---- TDefaultLookupTable ------------------------------------------------------------

TDefaultLookupTable::TDefaultLookupTable(const IECCurvePtr& outer, const TBytes& table, int32_t size)
    : Fm_outer(outer), Fm_table(table), Fm_size(size) {}

int32_t TDefaultLookupTable::GetSize() const { return Fm_size; }

void TDefaultLookupTable::CheckIndex(int32_t index) const {
    // Valid indices are 0 through size - 1.
    if (index < 0 || index >= Fm_size) throw EArgumentOutOfRangeCryptoException("Lookup Index out of Range, \"index\"");
}

IECPointPtr TDefaultLookupTable::Lookup(int32_t index) const {
    CheckIndex(index);
    // FE is the coordinate width in bytes, the field bits rounded up: 521 bits give 66, so an
    // entry is 132 bytes, handled as 16 words plus a 4-byte tail.
    const size_t FE = static_cast<size_t>((Fm_outer->GetFieldSize() + 7) / 8);
    const size_t entry = 2 * FE;  // X then Y, contiguous
    const size_t words = entry / 8;
    TBytes xy(entry, 0);
    std::vector<uint64_t> acc(words, 0);
    const uint8_t* table = Fm_table.data();
    for (int32_t i = 0; i < Fm_size; ++i) {
        // All ones exactly when i == index, without a branch on the index.
        const uint32_t diff = static_cast<uint32_t>(i ^ index) - 1u;
        // Example: i = 3 and index = 5 give xor 6 and diff 5, whose top bit is clear, so the mask
        // is 0; i = index gives 0 - 1, all ones, so the mask is all ones.
        const uint64_t mask = 0u - static_cast<uint64_t>(diff >> 31);
        const uint8_t* row = table + static_cast<size_t>(i) * entry;
        for (size_t w = 0; w < words; ++w) {
            uint64_t v;
            std::memcpy(&v, row + 8 * w, 8);
            // Every row is read; only the matching row survives the XOR into accumulators that
            // start at zero.
            acc[w] ^= v & mask;
        }
        // Bytes past the last full word are selected one at a time straight into xy.
        for (size_t j = 8 * words; j < entry; ++j) xy[j] ^= static_cast<uint8_t>(row[j] & static_cast<uint8_t>(mask));
    }
    // memcpy copies the words out in the same byte layout they were read in, so the row bytes come
    // back unchanged whatever the platform's byte order.
    if (words > 0) std::memcpy(xy.data(), acc.data(), 8 * words);
    IECPointPtr p = CreatePoint(xy.data(), xy.data() + FE, FE);
    // The scratch copies are cleared once the point holds the coordinates.
    SecureZero(acc.data(), acc.size() * sizeof(uint64_t));
    ZeroBytes(xy);
    return p;
}

// Reads only the requested row, so which memory is touched depends on the index.
IECPointPtr TDefaultLookupTable::LookupVar(int32_t index) const {
    CheckIndex(index);
    const size_t FE = static_cast<size_t>((Fm_outer->GetFieldSize() + 7) / 8);
    const size_t pos = static_cast<size_t>(index) * FE * 2;
    return CreatePoint(Fm_table.data() + pos, Fm_table.data() + pos + FE, FE);
}

IECPointPtr TDefaultLookupTable::CreatePoint(const uint8_t* x, const uint8_t* y, size_t length) const {
    // Each coordinate is read from FE bytes with sign 1, and the point is made uncompressed.
    IECFieldElementPtr X = Fm_outer->FromBigInteger(TBigInteger::Create(1, x, length));
    IECFieldElementPtr Y = Fm_outer->FromBigInteger(TBigInteger::Create(1, y, length));
    return Fm_outer->CreateRawPoint(X, Y, false);
}
