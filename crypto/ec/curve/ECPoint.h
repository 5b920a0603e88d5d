#pragma once
// Curve points: the point interface, its base classes (coordinates, normal form,
// encodings, validity with its cached record) and the prime-field point base.
//
// Ownership: a point holds its curve by std::shared_ptr, so a point keeps its curve
// alive and can never refer to a freed curve. A curve never holds an owning pointer to
// a point it hands out (its cached infinity is a weak reference), so no cycle forms.
// Detached points (GetDetachedPoint) have no curve.
//
// Points are immutable: every operation returns a new point (or the point itself when
// the result is equal). The only mutable parts are the precomputation map, which only
// the curve reads and writes under its lock, and the cached W of Jacobian-modified
// points. Points must be created with std::make_shared.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/field/ECFieldElement.h"
#include "crypto/ec/multiplier/PreCompInfo.h"
#include "platform/Bytes.h"

class IECCurve;
class IECPoint;
using IECCurvePtr = std::shared_ptr<IECCurve>;
using IECPointPtr = std::shared_ptr<IECPoint>;
using TECFieldElementArray = std::vector<IECFieldElementPtr>;
using TECPointArray = std::vector<IECPointPtr>;
// A point's precomputation map: record name -> record.
using TPreCompTable = std::unordered_map<std::string, std::shared_ptr<IPreCompInfo>>;

class IECPoint : public std::enable_shared_from_this<IECPoint> {
public:
    virtual ~IECPoint() = default;

    virtual bool GetIsInfinity() const = 0;
    virtual bool GetIsCompressed() const = 0;
    // The map (nullptr until the curve first stores a record). Only the curve calls these.
    virtual TPreCompTable* GetpreCompTable() const = 0;
    virtual void SetpreCompTable(std::unique_ptr<TPreCompTable> table) const = 0;
    virtual IECCurvePtr GetCurve() const = 0;
    virtual int32_t GetCurveCoordinateSystem() const = 0;
    // Raise EInvalidOperationCryptoException "Point not in Normal Form" unless normalised.
    virtual IECFieldElementPtr GetAffineXCoord() const = 0;
    virtual IECFieldElementPtr GetAffineYCoord() const = 0;
    virtual IECFieldElementPtr GetXCoord() const = 0;
    virtual IECFieldElementPtr GetYCoord() const = 0;
    virtual bool GetCompressionYTilde() const = 0;
    virtual bool SatisfiesOrder() const = 0;
    virtual bool SatisfiesCurveEquation() const = 0;
    virtual IECPointPtr Detach() const = 0;
    virtual IECFieldElementPtr RawXCoord() const = 0;
    virtual IECFieldElementPtr RawYCoord() const = 0;
    virtual const TECFieldElementArray& RawZCoords() const = 0;
    virtual IECPointPtr CreateScaledPoint(const IECFieldElementPtr& sx, const IECFieldElementPtr& sy) const = 0;
    virtual void CheckNormalized() const = 0;
    virtual IECPointPtr GetDetachedPoint() const = 0;
    // Z[index], or nullptr for an index outside the Z array.
    virtual IECFieldElementPtr GetZCoord(int32_t index) const = 0;
    virtual TECFieldElementArray GetZCoords() const = 0;
    virtual bool IsNormalized() const = 0;
    virtual IECPointPtr Normalize() const = 0;
    virtual IECPointPtr Normalize(const IECFieldElementPtr& zInv) const = 0;
    virtual bool ImplIsValid(bool decompressed, bool checkOrder) const = 0;
    // Curve equation and order (cached per point object under "ec_validity").
    virtual bool IsValid() const = 0;
    // Curve equation only.
    virtual bool IsValidPartial() const = 0;
    virtual IECPointPtr ScaleX(const IECFieldElementPtr& scale) const = 0;
    virtual IECPointPtr ScaleY(const IECFieldElementPtr& scale) const = 0;
    virtual IECPointPtr ScaleXNegateY(const IECFieldElementPtr& scale) const = 0;
    virtual IECPointPtr ScaleYNegateX(const IECFieldElementPtr& scale) const = 0;
    // SEC 1: 00 for infinity, 02/03 || X, 04 || X || Y. Without argument the point's own
    // compression flag decides.
    virtual TBytes GetEncoded() const = 0;
    virtual TBytes GetEncoded(bool compressed) const = 0;
    virtual IECPointPtr Add(const IECPointPtr& b) const = 0;
    virtual IECPointPtr Subtract(const IECPointPtr& b) const = 0;
    virtual IECPointPtr Negate() const = 0;
    virtual IECPointPtr TimesPow2(int32_t e) const = 0;
    virtual IECPointPtr Twice() const = 0;
    virtual IECPointPtr Multiply(const TBigInteger& k) const = 0;
    virtual IECPointPtr TwicePlus(const IECPointPtr& b) const = 0;
    virtual IECPointPtr ThreeTimes() const = 0;
    virtual bool Equals(const IECPointPtr& other) const = 0;
    virtual int32_t GetHashCode() const = 0;
    virtual std::string ToString() const = 0;

    IECPointPtr Self() const { return std::const_pointer_cast<IECPoint>(shared_from_this()); }
};

// Validity record kept under "ec_validity".
class IValidityPreCompInfo : public IPreCompInfo {
public:
    virtual bool HasFailed() const = 0;
    virtual void ReportFailed() = 0;
    virtual bool HasCurveEquationPassed() const = 0;
    virtual void ReportCurveEquationPassed() = 0;
    virtual bool HasOrderPassed() const = 0;
    virtual void ReportOrderPassed() = 0;
};

class TValidityPreCompInfo : public IValidityPreCompInfo {
public:
    bool HasFailed() const override { return Ffailed; }
    void ReportFailed() override { Ffailed = true; }
    bool HasCurveEquationPassed() const override { return FcurveEquationPassed; }
    void ReportCurveEquationPassed() override { FcurveEquationPassed = true; }
    bool HasOrderPassed() const override { return ForderPassed; }
    void ReportOrderPassed() override { ForderPassed = true; }

private:
    bool Ffailed = false;
    bool FcurveEquationPassed = false;
    bool ForderPassed = false;
};

// Callback that builds or updates a point's validity record.
class IValidityCallback : public IPreCompCallback {};

class TECPoint : public IECPoint {
public:
    // Validity callback: runs the curve-equation and order checks at most once each per
    // point object and remembers a failure.
    class TValidityCallback : public IValidityCallback {
    public:
        TValidityCallback(const IECPointPtr& outer, bool decompressed, bool checkOrder);
        std::shared_ptr<IPreCompInfo> Precompute(const std::shared_ptr<IPreCompInfo>& existing) override;

    private:
        IECPointPtr Fm_outer;
        bool Fm_decompressed;
        bool Fm_checkOrder;
    };

    ~TECPoint() override;

    bool GetIsInfinity() const final;
    bool GetIsCompressed() const final;
    TPreCompTable* GetpreCompTable() const final;
    void SetpreCompTable(std::unique_ptr<TPreCompTable> table) const final;
    IECCurvePtr GetCurve() const override;
    int32_t GetCurveCoordinateSystem() const override;
    IECFieldElementPtr GetAffineXCoord() const override;
    IECFieldElementPtr GetAffineYCoord() const override;
    IECFieldElementPtr GetXCoord() const override;
    IECFieldElementPtr GetYCoord() const override;
    bool SatisfiesOrder() const override;
    IECFieldElementPtr RawXCoord() const final;
    IECFieldElementPtr RawYCoord() const final;
    const TECFieldElementArray& RawZCoords() const final;
    IECPointPtr CreateScaledPoint(const IECFieldElementPtr& sx, const IECFieldElementPtr& sy) const override;
    void CheckNormalized() const override;
    IECPointPtr GetDetachedPoint() const final;
    IECFieldElementPtr GetZCoord(int32_t index) const override;
    TECFieldElementArray GetZCoords() const override;
    bool IsNormalized() const override;
    IECPointPtr Normalize() const override;
    IECPointPtr Normalize(const IECFieldElementPtr& zInv) const override;
    bool ImplIsValid(bool decompressed, bool checkOrder) const final;
    bool IsValid() const final;
    bool IsValidPartial() const final;
    IECPointPtr ScaleX(const IECFieldElementPtr& scale) const override;
    IECPointPtr ScaleY(const IECFieldElementPtr& scale) const override;
    IECPointPtr ScaleXNegateY(const IECFieldElementPtr& scale) const override;
    IECPointPtr ScaleYNegateX(const IECFieldElementPtr& scale) const override;
    TBytes GetEncoded() const override;
    using IECPoint::GetEncoded;
    // e < 0 raises EArgumentCryptoException "Cannot be Negative, \"e\"".
    IECPointPtr TimesPow2(int32_t e) const override;
    IECPointPtr TwicePlus(const IECPointPtr& b) const override;
    IECPointPtr ThreeTimes() const override;
    bool Equals(const IECPointPtr& other) const final;
    int32_t GetHashCode() const override;
    std::string ToString() const override;

    // The Z array for a new point of that curve (systems 0 and 5: empty; 1, 2, 6: [1];
    // 3: [1, 1, 1]; 4: [1, a]); any other system raises EArgumentCryptoException
    // "Unknown Coordinate System".
    static TECFieldElementArray GetInitialZCoords(const IECCurvePtr& curve);

protected:
    TECPoint(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y, bool withCompression);
    TECPoint(const IECCurvePtr& curve, const IECFieldElementPtr& x, const IECFieldElementPtr& y,
             const TECFieldElementArray& zs, bool withCompression);

    // Coordinate system of the point's curve (0 when detached).
    int32_t CoordinateSystem() const { return Fm_coord; }
    // The curve; a detached point raises EInvalidOperationCryptoException
    // "Detached Point has no Curve" instead of dereferencing nothing.
    const IECCurvePtr& RequireCurve() const;

    // Z coordinates; mutable only for the lazily stored W of Jacobian-modified points.
    mutable TECFieldElementArray Fm_zs;
    bool Fm_withCompression;
    IECCurvePtr Fm_curve;
    IECFieldElementPtr Fm_x;
    IECFieldElementPtr Fm_y;
    mutable std::unique_ptr<TPreCompTable> Fm_preCompTable;
    int32_t Fm_coord = 0;
};

// Encoding and multiplication through the curve's multiplier.
class TECPointBase : public TECPoint {
public:
    TBytes GetEncoded(bool compressed) const override;
    using TECPoint::GetEncoded;
    IECPointPtr Multiply(const TBigInteger& k) const override;

protected:
    using TECPoint::TECPoint;
};
using IECPointBase = TECPointBase;

// Prime-field specifics: y-tilde, curve equation, subtraction.
class TAbstractFpPoint : public TECPointBase {
public:
    bool GetCompressionYTilde() const override;
    bool SatisfiesCurveEquation() const override;
    IECPointPtr Subtract(const IECPointPtr& b) const override;

protected:
    using TECPointBase::TECPointBase;
};
using IAbstractFpPoint = TAbstractFpPoint;
