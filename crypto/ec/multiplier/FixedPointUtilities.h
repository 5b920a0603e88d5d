#pragma once
// Comb tables of base points, cached on the point under "ec_fixed_point".
#include <cstdint>
#include <memory>

#include "crypto/ec/multiplier/PreCompInfo.h"

class IECCurve;
class IECPoint;

class TFixedPointUtilities {
public:
    static constexpr const char* PRECOMP_NAME = "ec_fixed_point";

    // Builds the comb table of one point (or keeps an existing one that is wide enough).
    class TFixedPointCallback : public IPreCompCallback {
    public:
        explicit TFixedPointCallback(const std::shared_ptr<IECPoint>& p);
        std::shared_ptr<IPreCompInfo> Precompute(const std::shared_ptr<IPreCompInfo>& existing) override;

    private:
        std::shared_ptr<IECPoint> Fm_p;
    };

    // Bit length of the curve's order, or the field size + 1 when the order is unknown.
    static int32_t GetCombSize(const std::shared_ptr<IECCurve>& c);
    // The comb record of p, built on first use (width 6 above 250 bits, else 5) and
    // reused afterwards; the same record object is returned while it is wide enough.
    static std::shared_ptr<IFixedPointPreCompInfo> Precompute(const std::shared_ptr<IECPoint>& p);
    // The comb record as a comb record, or nullptr.
    static std::shared_ptr<IFixedPointPreCompInfo> GetFixedPointPreCompInfo(
        const std::shared_ptr<IPreCompInfo>& preCompInfo);
};
