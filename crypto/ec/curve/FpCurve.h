#pragma once
// The generic short-Weierstrass curve over a prime field with TFpFieldElement
// coordinates, its point with the group law in coordinate systems 0 (affine),
// 1 (homogeneous), 2 (Jacobian) and 4 (Jacobian-modified), and the byte-table lookup.
#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/field/FpFieldElement.h"

class TFpCurve : public TAbstractFpCurve {
public:
    // Coordinate system 4; a and b as integers; the residue is computed from q.
    TFpCurve(const TBigInteger& q, const TBigInteger& a, const TBigInteger& b, const TBigInteger& order,
             const TBigInteger& cofactor);
    // Order and cofactor unknown.
    TFpCurve(const TBigInteger& q, const TBigInteger& a, const TBigInteger& b);
    // Everything as given (used by CloneCurve).
    TFpCurve(const TBigInteger& q, const TBigInteger& r, const IECFieldElementPtr& a, const IECFieldElementPtr& b,
             const TBigInteger& order, const TBigInteger& cofactor);

    static std::shared_ptr<TFpCurve> Create(const TBigInteger& q, const TBigInteger& a, const TBigInteger& b,
                                            const TBigInteger& order, const TBigInteger& cofactor);
    static std::shared_ptr<TFpCurve> Create(const TBigInteger& q, const TBigInteger& a, const TBigInteger& b);

    int32_t GetFieldSize() const override;
    IECPointPtr GetInfinity() const override;
    IECCurvePtr CloneCurve() const override;
    IECPointPtr CreateRawPoint(const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                               bool withCompression) const override;
    IECPointPtr CreateRawPoint(const IECFieldElementPtr& x, const IECFieldElementPtr& y, const TECFieldElementArray& zs,
                               bool withCompression) const override;
    IECFieldElementPtr FromBigInteger(const TBigInteger& x) const override;
    bool SupportsCoordinateSystem(int32_t coord) const override;  // 0, 1, 2, 4
    IECPointPtr ImportPoint(const IECPointPtr& p) const override;
    TBigInteger GetQ() const;
    TBigInteger GetR() const;

private:
    TBigInteger Fm_q;
    TBigInteger Fm_r;
    mutable std::weak_ptr<IECPoint> Fm_infinity;
};
using IFpCurve = TFpCurve;

class TFpPoint : public TAbstractFpPoint {
public:
    // Raises EArgumentCryptoException "Exactly one of the Field Elements is Nil" when
    // exactly one of x and y is null; takes the curve's initial Z array.
    TFpPoint(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y);
    TFpPoint(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y, bool withCompression);
    TFpPoint(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
             const TECFieldElementArray& zs, bool withCompression);

    IECPointPtr Detach() const override;
    IECFieldElementPtr GetZCoord(int32_t index) const override;
    IECPointPtr Add(const IECPointPtr& b) const override;
    IECPointPtr Negate() const override;
    IECPointPtr TimesPow2(int32_t e) const override;
    IECPointPtr Twice() const override;
    IECPointPtr TwicePlus(const IECPointPtr& b) const override;
    IECPointPtr ThreeTimes() const override;

    static IECFieldElementPtr Two(const IECFieldElementPtr& x);
    static IECFieldElementPtr Three(const IECFieldElementPtr& x);
    static IECFieldElementPtr Four(const IECFieldElementPtr& x);
    static IECFieldElementPtr Eight(const IECFieldElementPtr& x);
    // (a + b)^2 - aSquared - bSquared = 2ab
    static IECFieldElementPtr DoubleProductFromSquares(const IECFieldElementPtr& a, const IECFieldElementPtr& b,
                                                       const IECFieldElementPtr& aSquared,
                                                       const IECFieldElementPtr& bSquared);
    // a*Z^4 (zSquared may be null).
    IECFieldElementPtr CalculateJacobianModifiedW(const IECFieldElementPtr& z,
                                                  const IECFieldElementPtr& zSquared) const;
    IECFieldElementPtr GetJacobianModifiedW() const;
    std::shared_ptr<TFpPoint> TwiceJacobianModified(bool calculateW) const;
};
using IFpPoint = TFpPoint;

class TDefaultLookupTable : public TAbstractECLookupTable {
public:
    // table: size entries of affine X then affine Y, each big-endian in FE bytes,
    // FE = (field size + 7) / 8.
    TDefaultLookupTable(const IECCurvePtr& outer, const TBytes& table, int32_t size);
    int32_t GetSize() const override;
    // Reads every byte of the table under a mask; the access pattern does not depend
    // on index.
    IECPointPtr Lookup(int32_t index) const override;
    // Direct copy of one entry (public indices only).
    IECPointPtr LookupVar(int32_t index) const override;

private:
    // An index outside [0, size) raises EArgumentOutOfRangeCryptoException.
    void CheckIndex(int32_t index) const;
    // X and Y big-endian, length bytes each.
    IECPointPtr CreatePoint(const uint8_t* x, const uint8_t* y, size_t length) const;

    IECCurvePtr Fm_outer;
    TBytes Fm_table;
    int32_t Fm_size;
};
using IDefaultLookupTable = TDefaultLookupTable;
