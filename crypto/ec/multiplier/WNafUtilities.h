#pragma once
// Window-NAF digit forms and the per-point tables of odd multiples ("ec_wnaf").
#include <cstdint>
#include <memory>
#include <vector>

#include "crypto/ec/multiplier/PreCompInfo.h"

class IECPoint;
class IECPointMap;
class TBigInteger;

class TWNafUtilities {
public:
    static constexpr const char* PRECOMP_NAME = "ec_wnaf";
    static const std::vector<int32_t>& DEFAULT_WINDOW_SIZE_CUTOFFS();

    // The odd multiples P, 3P, 5P, ... of a point (and their negations).
    class TWNafCallback : public IPreCompCallback {
    public:
        TWNafCallback(const std::shared_ptr<IECPoint>& p, int32_t minWidth, bool includeNegated);
        std::shared_ptr<IPreCompInfo> Precompute(const std::shared_ptr<IPreCompInfo>& existing) override;

    private:
        std::shared_ptr<IECPoint> Fm_p;
        int32_t FminWidth;
        bool Fm_includeNegated;
    };

    // A record that carries only the configured width of a base point.
    class TBasePointCallback : public IPreCompCallback {
    public:
        explicit TBasePointCallback(int32_t confWidth);
        std::shared_ptr<IPreCompInfo> Precompute(const std::shared_ptr<IPreCompInfo>& existing) override;

    private:
        int32_t FConfWidth;
    };

    // The record of a mapped point, made by mapping its source point's record.
    class TPointMapCallback : public IPreCompCallback {
    public:
        TPointMapCallback(const std::shared_ptr<IECPoint>& p, const std::shared_ptr<IECPointMap>& pointMap,
                          const std::shared_ptr<IWNafPreCompInfo>& fromWNaf, bool includeNegated);
        std::shared_ptr<IPreCompInfo> Precompute(const std::shared_ptr<IPreCompInfo>& existing) override;

    private:
        std::shared_ptr<IECPoint> Fm_p;
        std::shared_ptr<IECPointMap> FpointMap;
        std::shared_ptr<IWNafPreCompInfo> FfromWNaf;
        bool FIncludeNegated;
    };

    // Window width for a scalar of that many bits (default cut-offs, maxWidth 16).
    static int32_t GetWindowSize(int32_t bits);
    static int32_t GetWindowSize(int32_t bits, int32_t maxWidth);
    static int32_t GetWindowSize(int32_t bits, const std::vector<int32_t>& windowSizeCutoffs);
    static int32_t GetWindowSize(int32_t bits, const std::vector<int32_t>& windowSizeCutoffs, int32_t maxWidth);

    // Leaves an "ec_wnaf" record with a configured width on a base point (no points).
    static void ConfigureBasepoint(const std::shared_ptr<IECPoint>& p);

    static std::shared_ptr<IWNafPreCompInfo> Precompute(const std::shared_ptr<IECPoint>& p, int32_t minWidth,
                                                        bool includeNegated);
    static std::shared_ptr<IWNafPreCompInfo> PrecomputeWithPointMap(const std::shared_ptr<IECPoint>& p,
                                                                    const std::shared_ptr<IECPointMap>& pointMap,
                                                                    const std::shared_ptr<IWNafPreCompInfo>& fromWNaf,
                                                                    bool includeNegated);
    static std::shared_ptr<IWNafPreCompInfo> GetWNafPreCompInfo(const std::shared_ptr<IECPoint>& p);
    static std::shared_ptr<IWNafPreCompInfo> GetWNafPreCompInfo(const std::shared_ptr<IPreCompInfo>& preCompInfo);

    // Digit forms, least significant digit first (see the class comment in the .cpp).
    static std::vector<int8_t> GenerateWindowNaf(int32_t width, const TBigInteger& k);
    static std::vector<int32_t> GenerateCompactWindowNaf(int32_t width, const TBigInteger& k);
    static std::vector<int8_t> GenerateNaf(const TBigInteger& k);
    static std::vector<int32_t> GenerateCompactNaf(const TBigInteger& k);
    static std::vector<int8_t> GenerateJsf(const TBigInteger& g, const TBigInteger& h);
    static int32_t GetNafWeight(const TBigInteger& k);
};
