#pragma once
// Elliptic curves y^2 = x^3 + a*x + b: the curve interface, its abstract base with the
// configuration builder, the abstract prime-field curve and the lookup-table bases.
//
// Ownership (no dangling curve, no counted cycle):
//  - points hold their curve by std::shared_ptr (see ECPoint.h);
//  - a curve holds no owning pointer to a point it hands out (its infinity is cached
//    through a std::weak_ptr and made again when no one holds it);
//  - a curve owns its multiplier and endomorphism, so those must not own the curve
//    (hold a std::weak_ptr<IECCurve> or take the curve from the point they work on);
//  - lookup tables and precomputation records may own the curve (the curve does not
//    own them; they hang off points).
// Curves must be created with std::make_shared (points get the curve through
// shared_from_this), and no point may be created inside a curve's constructor.
//
// Coordinate systems: 0 affine, 1 homogeneous, 2 Jacobian, 3 Jacobian with three Z
// values, 4 Jacobian-modified (Z and W = a*Z^4), 5 second affine, 6 second projective,
// 7 reserved (rejected).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/ec/field/ECFieldElement.h"
#include "crypto/ec/field/FiniteFields.h"
#include "crypto/ec/multiplier/PreCompInfo.h"
#include "platform/Bytes.h"

class IECEndomorphism;
class IECMultiplier;

enum : int32_t {
    COORD_AFFINE = 0,
    COORD_HOMOGENEOUS = 1,
    COORD_JACOBIAN = 2,
    COORD_JACOBIAN_CHUDNOVSKY = 3,
    COORD_JACOBIAN_MODIFIED = 4,
    COORD_LAMBDA_AFFINE = 5,
    COORD_LAMBDA_PROJECTIVE = 6,
    COORD_SKEWED = 7,
};

// Precomputation record names.
inline constexpr const char* ValidityPreCompName = "ec_validity";
inline constexpr const char* FixedPointPreCompName = "ec_fixed_point";
inline constexpr const char* WNafPreCompName = "ec_wnaf";
inline constexpr const char* EndoPreCompName = "ec_endo";
inline constexpr const char* WTNafPreCompName = "ec_wtnaf";

// A table of points whose Lookup reads every entry (constant memory access pattern).
class IECLookupTable {
public:
    virtual ~IECLookupTable() = default;
    virtual int32_t GetSize() const = 0;
    virtual IECPointPtr Lookup(int32_t index) const = 0;
    virtual IECPointPtr LookupVar(int32_t index) const = 0;
};
using IECLookupTablePtr = std::shared_ptr<IECLookupTable>;

class TAbstractECLookupTable : public IECLookupTable {};
using IAbstractECLookupTable = TAbstractECLookupTable;

class IConfig;
using IConfigPtr = std::shared_ptr<IConfig>;

class IECCurve : public std::enable_shared_from_this<IECCurve> {
public:
    virtual ~IECCurve() = default;

    // Meant only for the fresh clone inside IConfig::CreateCurve.
    virtual void SetCoord(int32_t coord) = 0;
    virtual void SetEndomorphism(const std::shared_ptr<IECEndomorphism>& endomorphism) = 0;
    virtual void SetMultiplier(const std::shared_ptr<IECMultiplier>& multiplier) = 0;

    virtual int32_t GetFieldSize() const = 0;
    virtual IECPointPtr GetInfinity() const = 0;
    virtual std::shared_ptr<IFiniteField> GetField() const = 0;
    virtual IECFieldElementPtr GetA() const = 0;
    virtual IECFieldElementPtr GetB() const = 0;
    virtual TBigInteger GetOrder() const = 0;
    virtual TBigInteger GetCofactor() const = 0;
    virtual int32_t GetCoordinateSystem() const = 0;
    virtual IECCurvePtr CloneCurve() const = 0;
    virtual IECPointPtr CreateRawPoint(const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                                       bool withCompression) const = 0;
    virtual IECPointPtr CreateRawPoint(const IECFieldElementPtr& x, const IECFieldElementPtr& y,
                                       const TECFieldElementArray& zs, bool withCompression) const = 0;
    virtual std::shared_ptr<IECMultiplier> CreateDefaultMultiplier() const = 0;
    virtual void CheckPoint(const IECPointPtr& point) const = 0;
    virtual void CheckPoints(const TECPointArray& points) const = 0;
    virtual void CheckPoints(const TECPointArray& points, int32_t off, int32_t len) const = 0;
    virtual IECPointPtr DecompressPoint(int32_t yTilde, const TBigInteger& X1) const = 0;
    virtual IECFieldElementPtr FromBigInteger(const TBigInteger& x) const = 0;
    virtual bool IsValidFieldElement(const TBigInteger& x) const = 0;
    virtual IConfigPtr Configure() const = 0;
    virtual IECPointPtr ValidatePoint(const TBigInteger& x, const TBigInteger& y) const = 0;
    virtual IECPointPtr ValidatePoint(const TBigInteger& x, const TBigInteger& y, bool withCompression) const = 0;
    virtual IECLookupTablePtr CreateCacheSafeLookupTable(const TECPointArray& points, int32_t off,
                                                         int32_t len) const = 0;
    virtual IECPointPtr CreatePoint(const TBigInteger& x, const TBigInteger& y) const = 0;
    virtual IECPointPtr CreatePoint(const TBigInteger& x, const TBigInteger& y, bool withCompression) const = 0;
    virtual bool SupportsCoordinateSystem(int32_t coord) const = 0;
    virtual std::shared_ptr<IPreCompInfo> GetPreCompInfo(const IECPointPtr& point, const std::string& name) const = 0;
    virtual std::shared_ptr<IPreCompInfo> Precompute(const IECPointPtr& point, const std::string& name,
                                                     const std::shared_ptr<IPreCompCallback>& callback) const = 0;
    virtual IECPointPtr ImportPoint(const IECPointPtr& p) const = 0;
    // Replaces each non-null point of the range by its normal form, with one field
    // inversion for the whole range; a non-null iso additionally scales by 1/iso.
    virtual void NormalizeAll(TECPointArray& points) const = 0;
    virtual void NormalizeAll(TECPointArray& points, int32_t off, int32_t len, const IECFieldElementPtr& iso) const = 0;
    virtual std::shared_ptr<IECEndomorphism> GetEndomorphism() const = 0;
    virtual std::shared_ptr<IECMultiplier> GetMultiplier() const = 0;
    // SEC 1 decoding (00, 02/03, 04, 06/07).
    virtual IECPointPtr DecodePoint(const TBytes& encoded) const = 0;
    virtual bool Equals(const IECCurvePtr& other) const = 0;
    virtual int32_t GetHashCode() const = 0;

    IECCurvePtr Self() const { return std::const_pointer_cast<IECCurve>(shared_from_this()); }
};

// Builder returned by Configure; the setters return the same builder.
class IConfig {
public:
    virtual ~IConfig() = default;
    virtual IConfigPtr SetCoordinateSystem(int32_t coord) = 0;
    virtual IConfigPtr SetEndomorphism(const std::shared_ptr<IECEndomorphism>& endomorphism) = 0;
    virtual IConfigPtr SetMultiplier(const std::shared_ptr<IECMultiplier>& multiplier) = 0;
    // A configured clone of the curve. Raises EInvalidOperationCryptoException
    // "UnSupported Coordinate System" or "Implementation returned Current Curve".
    virtual IECCurvePtr CreateCurve() = 0;
};

class TECCurve : public IECCurve {
public:
    class TConfig : public IConfig, public std::enable_shared_from_this<TConfig> {
    public:
        TConfig(const IECCurvePtr& outer, int32_t coord, const std::shared_ptr<IECEndomorphism>& endomorphism,
                const std::shared_ptr<IECMultiplier>& multiplier);
        IConfigPtr SetCoordinateSystem(int32_t coord) override;
        IConfigPtr SetEndomorphism(const std::shared_ptr<IECEndomorphism>& endomorphism) override;
        IConfigPtr SetMultiplier(const std::shared_ptr<IECMultiplier>& multiplier) override;
        IECCurvePtr CreateCurve() override;

    private:
        IECCurvePtr Fouter;
        int32_t Fcoord;
        std::shared_ptr<IECEndomorphism> Fendomorphism;
        std::shared_ptr<IECMultiplier> Fmultiplier;
    };

    ~TECCurve() override;

    void SetCoord(int32_t coord) final;
    void SetEndomorphism(const std::shared_ptr<IECEndomorphism>& endomorphism) final;
    void SetMultiplier(const std::shared_ptr<IECMultiplier>& multiplier) final;

    std::shared_ptr<IFiniteField> GetField() const override;
    IECFieldElementPtr GetA() const override;
    IECFieldElementPtr GetB() const override;
    TBigInteger GetOrder() const override;
    TBigInteger GetCofactor() const override;
    int32_t GetCoordinateSystem() const override;
    // A TGlvMultiplier when the endomorphism is a GLV one, else a TWNafL2RMultiplier.
    std::shared_ptr<IECMultiplier> CreateDefaultMultiplier() const override;
    void CheckPoint(const IECPointPtr& point) const override;
    void CheckPoints(const TECPointArray& points) const override;
    void CheckPoints(const TECPointArray& points, int32_t off, int32_t len) const override;
    IConfigPtr Configure() const override;
    IECPointPtr ValidatePoint(const TBigInteger& x, const TBigInteger& y) const override;
    IECPointPtr ValidatePoint(const TBigInteger& x, const TBigInteger& y, bool withCompression) const override;
    // Packs len normalised points into a TDefaultLookupTable. The range is checked like
    // CheckPoints; a null, infinite or non-normalised entry raises.
    IECLookupTablePtr CreateCacheSafeLookupTable(const TECPointArray& points, int32_t off, int32_t len) const override;
    IECPointPtr CreatePoint(const TBigInteger& x, const TBigInteger& y) const override;
    IECPointPtr CreatePoint(const TBigInteger& x, const TBigInteger& y, bool withCompression) const override;
    bool SupportsCoordinateSystem(int32_t coord) const override;  // only 0
    std::shared_ptr<IPreCompInfo> GetPreCompInfo(const IECPointPtr& point, const std::string& name) const override;
    std::shared_ptr<IPreCompInfo> Precompute(const IECPointPtr& point, const std::string& name,
                                             const std::shared_ptr<IPreCompCallback>& callback) const override;
    IECPointPtr ImportPoint(const IECPointPtr& p) const override;
    void NormalizeAll(TECPointArray& points) const override;
    void NormalizeAll(TECPointArray& points, int32_t off, int32_t len, const IECFieldElementPtr& iso) const override;
    std::shared_ptr<IECEndomorphism> GetEndomorphism() const override;
    std::shared_ptr<IECMultiplier> GetMultiplier() const override;
    // An empty array raises EArgumentCryptoException before the type byte is read.
    IECPointPtr DecodePoint(const TBytes& encoded) const override;
    bool Equals(const IECCurvePtr& other) const final;
    int32_t GetHashCode() const override;

    // The curve's recursive lock (precomputation maps, lazy multiplier, cached infinity).
    std::recursive_mutex& GetLock() const { return FLock; }

protected:
    explicit TECCurve(const std::shared_ptr<IFiniteField>& field);

    mutable std::recursive_mutex FLock;
    std::shared_ptr<IFiniteField> Fm_field;
    TBigInteger Fm_order;
    TBigInteger Fm_cofactor;
    int32_t Fm_coord = 0;
    std::shared_ptr<IECEndomorphism> Fm_endomorphism;
    mutable std::shared_ptr<IECMultiplier> Fm_multiplier;
    IECFieldElementPtr Fm_a;
    IECFieldElementPtr Fm_b;
};

class TAbstractFpCurve : public TECCurve {
public:
    // x initialised, not negative and below the field's characteristic.
    bool IsValidFieldElement(const TBigInteger& x) const override;
    // Raises EArgumentCryptoException "Invalid Point Compression" when x has no point.
    IECPointPtr DecompressPoint(int32_t yTilde, const TBigInteger& X1) const override;

protected:
    explicit TAbstractFpCurve(const TBigInteger& q);
};
using IAbstractFpCurve = TAbstractFpCurve;
