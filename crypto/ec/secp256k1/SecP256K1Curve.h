#pragma once
// secp256k1 (y^2 = x^3 + 7, SEC 2) over the 8-word field: the curve, its points in
// Jacobian coordinates (coordinate system 2) and the word-packed lookup table that the
// fixed-point comb reads in constant time.
//
// The group formulas work directly on the coordinates' word arrays; only the result
// coordinates become new field elements. Not constant time except Lookup.
#include <cstdint>
#include <memory>
#include <vector>

#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/secp256k1/SecP256K1FieldElement.h"

class TSecP256K1Curve : public TAbstractFpCurve {
public:
    // Table of affine points for the comb: entry i is X then Y, eight words each (held as
    // four 64-bit limbs each, the same memory as the words).
    class TSecP256K1LookupTable : public TAbstractECLookupTable {
    public:
        // table must hold exactly 8·size limbs and outer must be given, else
        // EArgumentCryptoException "Table Does Not Match its Size, \"size\"".
        TSecP256K1LookupTable(const std::shared_ptr<const TSecP256K1Curve>& outer, std::vector<uint64_t> table,
                              int32_t size);
        int32_t GetSize() const override { return Fm_size; }
        // Reads every entry under a mask; neither branches nor memory accesses depend on
        // index. An index outside [0, size) raises EArgumentOutOfRangeCryptoException
        // "Lookup Index out of Range, \"index\"" (both forms).
        IECPointPtr Lookup(int32_t index) const override;
        // Direct read of one entry (public indices only).
        IECPointPtr LookupVar(int32_t index) const override;

        // The masked selection behind Lookup: entry index of size entries (eight 64-bit
        // limbs each) into xy[0..8). wide allows 256-bit registers where the processor
        // has them (both forms give the same result).
        static void SelectEntry(const uint64_t* table, int32_t size, int32_t index, uint64_t* xy, bool wide);

    private:
        void CheckIndex(int32_t index) const;
        IECPointPtr CreatePoint(const uint32_t* x, const uint32_t* y) const;

        std::shared_ptr<const TSecP256K1Curve> Fm_outer;
        std::vector<uint64_t> Fm_table;
        int32_t Fm_size;
    };

    // a = 0, b = 7, order n, cofactor 1, coordinate system 2; no endomorphism and no
    // multiplier (the named-curve registries attach the GLV endomorphism by configuring
    // a copy).
    TSecP256K1Curve();
    static std::shared_ptr<TSecP256K1Curve> Create();

    // p and n of SEC 2.
    static const TBigInteger& P();
    static const TBigInteger& N();

    int32_t GetFieldSize() const override;  // 256
    IECPointPtr GetInfinity() const override;
    IECCurvePtr CloneCurve() const override;
    IECPointPtr CreateRawPoint(const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                               bool withCompression) const override;
    IECPointPtr CreateRawPoint(const IECFieldElementPtr& x, const IECFieldElementPtr& y, const TECFieldElementArray& zs,
                               bool withCompression) const override;
    // Out-of-range values raise "Value Invalid for SecP256K1FieldElement \"x\"".
    IECFieldElementPtr FromBigInteger(const TBigInteger& x) const override;
    // Packs the raw X and Y words of len normalised points. The range is checked like
    // CheckPoints; a null, infinite or non-normalised entry raises.
    IECLookupTablePtr CreateCacheSafeLookupTable(const TECPointArray& points, int32_t off, int32_t len) const override;
    bool SupportsCoordinateSystem(int32_t coord) const override;  // only 2
    TBigInteger GetQ() const;

    // The shared field element 1 (initial Z of new points and of table points).
    const IECFieldElementPtr& One() const { return Fm_one; }

private:
    TBigInteger Fq;
    IECFieldElementPtr Fm_one;
    mutable std::weak_ptr<IECPoint> Fm_infinity;
};
using ISecP256K1Curve = TSecP256K1Curve;
using ISecP256K1LookupTable = TSecP256K1Curve::TSecP256K1LookupTable;

class TSecP256K1Point final : public TAbstractFpPoint {
public:
    // Raises EArgumentCryptoException "Exactly One of the Field Elements is Nil" when
    // exactly one of x and y is null; takes the curve's initial Z array.
    TSecP256K1Point(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y);
    TSecP256K1Point(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                    bool withCompression);
    // No check; used by the arithmetic.
    TSecP256K1Point(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                    const TECFieldElementArray& zs, bool withCompression);

    IECPointPtr Detach() const override;
    // Jacobian addition with Z = 1 shortcuts; the result may be (X, -Y, -Z) of the
    // textbook sum (the same point).
    IECPointPtr Add(const IECPointPtr& b) const override;
    IECPointPtr Negate() const override;
    IECPointPtr Twice() const override;
    IECPointPtr TwicePlus(const IECPointPtr& b) const override;
    IECPointPtr ThreeTimes() const override;
};
using ISecP256K1Point = TSecP256K1Point;
