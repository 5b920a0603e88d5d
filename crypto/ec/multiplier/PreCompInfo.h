#pragma once
// Records that multipliers and validity checks cache on a point, and the callback
// through which a curve builds or reuses such a record under its lock.
#include <cstdint>
#include <memory>
#include <vector>

// Marker base of every record kept in a point's precomputation map.
class IPreCompInfo {
public:
    virtual ~IPreCompInfo() = default;
};

// Builds the record to keep under one name: given the record stored so far (nullptr
// when there is none) it returns that record when it is good enough, else a new one.
class IPreCompCallback {
public:
    virtual ~IPreCompCallback() = default;
    virtual std::shared_ptr<IPreCompInfo> Precompute(const std::shared_ptr<IPreCompInfo>& existing) = 0;
};

class IECPoint;
class IECLookupTable;
class IECEndomorphism;

// Comb table of one base point (record name "ec_fixed_point").
class IFixedPointPreCompInfo : public IPreCompInfo {
public:
    virtual int32_t GetWidth() const = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual std::shared_ptr<IECLookupTable> GetLookupTable() const = 0;
    virtual void SetLookupTable(const std::shared_ptr<IECLookupTable>& table) = 0;
    virtual std::shared_ptr<IECPoint> GetOffset() const = 0;
    virtual void SetOffset(const std::shared_ptr<IECPoint>& offset) = 0;
};

// Odd multiples of a point for window-NAF products (record name "ec_wnaf").
class IWNafPreCompInfo : public IPreCompInfo {
public:
    virtual std::vector<std::shared_ptr<IECPoint>> GetPreComp() const = 0;
    virtual void SetPreComp(const std::vector<std::shared_ptr<IECPoint>>& points) = 0;
    virtual std::vector<std::shared_ptr<IECPoint>> GetPreCompNeg() const = 0;
    virtual void SetPreCompNeg(const std::vector<std::shared_ptr<IECPoint>>& points) = 0;
    virtual std::shared_ptr<IECPoint> GetTwice() const = 0;
    virtual void SetTwice(const std::shared_ptr<IECPoint>& point) = 0;
    virtual int32_t GetConfWidth() const = 0;
    virtual void SetConfWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetPromotionCountdown() const = 0;
    virtual void SetPromotionCountdown(int32_t count) = 0;
    virtual int32_t DecrementPromotionCountdown() = 0;
    virtual bool IsPromoted() const = 0;
};

// Endomorphism image of a point (record name "ec_endo").
class IEndoPreCompInfo : public IPreCompInfo {
public:
    virtual std::shared_ptr<IECEndomorphism> GetEndomorphism() const = 0;
    virtual void SetEndomorphism(const std::shared_ptr<IECEndomorphism>& endomorphism) = 0;
    virtual std::shared_ptr<IECPoint> GetMappedPoint() const = 0;
    virtual void SetMappedPoint(const std::shared_ptr<IECPoint>& point) = 0;
};

class TFixedPointPreCompInfo : public IFixedPointPreCompInfo {
public:
    int32_t GetWidth() const override { return Fm_width; }
    void SetWidth(int32_t width) override { Fm_width = width; }
    std::shared_ptr<IECLookupTable> GetLookupTable() const override { return Fm_lookupTable; }
    void SetLookupTable(const std::shared_ptr<IECLookupTable>& table) override { Fm_lookupTable = table; }
    std::shared_ptr<IECPoint> GetOffset() const override { return Fm_offset; }
    void SetOffset(const std::shared_ptr<IECPoint>& offset) override { Fm_offset = offset; }

private:
    std::shared_ptr<IECPoint> Fm_offset;
    std::shared_ptr<IECLookupTable> Fm_lookupTable;
    int32_t Fm_width = -1;
};

class TWNafPreCompInfo : public IWNafPreCompInfo {
public:
    std::vector<std::shared_ptr<IECPoint>> GetPreComp() const override { return FPreComp; }
    void SetPreComp(const std::vector<std::shared_ptr<IECPoint>>& points) override { FPreComp = points; }
    std::vector<std::shared_ptr<IECPoint>> GetPreCompNeg() const override { return FPreCompNeg; }
    void SetPreCompNeg(const std::vector<std::shared_ptr<IECPoint>>& points) override { FPreCompNeg = points; }
    std::shared_ptr<IECPoint> GetTwice() const override { return FTwice; }
    void SetTwice(const std::shared_ptr<IECPoint>& point) override { FTwice = point; }
    int32_t GetConfWidth() const override { return FConfWidth; }
    void SetConfWidth(int32_t width) override { FConfWidth = width; }
    int32_t GetWidth() const override { return FWidth; }
    void SetWidth(int32_t width) override { FWidth = width; }
    int32_t GetPromotionCountdown() const override { return FPromotionCountdown; }
    void SetPromotionCountdown(int32_t count) override { FPromotionCountdown = count; }
    int32_t DecrementPromotionCountdown() override {
        if (FPromotionCountdown > 0) --FPromotionCountdown;
        return FPromotionCountdown;
    }
    bool IsPromoted() const override { return FPromotionCountdown < 1; }

private:
    std::vector<std::shared_ptr<IECPoint>> FPreComp;
    std::vector<std::shared_ptr<IECPoint>> FPreCompNeg;
    std::shared_ptr<IECPoint> FTwice;
    int32_t FConfWidth = -1;
    int32_t FWidth = -1;
    int32_t FPromotionCountdown = 4;
};

class TEndoPreCompInfo : public IEndoPreCompInfo {
public:
    std::shared_ptr<IECEndomorphism> GetEndomorphism() const override { return FEndomorphism; }
    void SetEndomorphism(const std::shared_ptr<IECEndomorphism>& endomorphism) override {
        FEndomorphism = endomorphism;
    }
    std::shared_ptr<IECPoint> GetMappedPoint() const override { return FMappedPoint; }
    void SetMappedPoint(const std::shared_ptr<IECPoint>& point) override { FMappedPoint = point; }

private:
    std::shared_ptr<IECEndomorphism> FEndomorphism;
    std::shared_ptr<IECPoint> FMappedPoint;
};
