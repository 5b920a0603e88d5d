#pragma once
// GLV scalar splitting and cached endomorphism images of points ("ec_endo").
#include <array>
#include <cstdint>
#include <memory>

class IECEndomorphism;
class IECPoint;
class IScalarSplitParameters;
#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/multiplier/PreCompInfo.h"

class TEndoUtilities {
public:
    static constexpr const char* PRECOMP_NAME = "ec_endo";

    // Maps a point with the endomorphism, or keeps an existing image under the same one.
    class TEndoCallback : public IPreCompCallback {
    public:
        TEndoCallback(const std::shared_ptr<IECEndomorphism>& endomorphism, const std::shared_ptr<IECPoint>& p);
        std::shared_ptr<IPreCompInfo> Precompute(const std::shared_ptr<IPreCompInfo>& existing) override;

    private:
        std::shared_ptr<IECEndomorphism> Fendomorphism;
        std::shared_ptr<IECPoint> Fp;
    };

    // [a, b] with a + b·lambda ≡ k (mod n).
    static std::array<TBigInteger, 2> DecomposeScalar(const std::shared_ptr<IScalarSplitParameters>& p,
                                                      const TBigInteger& k);
    // round(k·|g| / 2^t), negated when g is negative.
    static TBigInteger CalculateB(const TBigInteger& k, const TBigInteger& g, int32_t t);
    // The endomorphism's image of p, cached on p.
    static std::shared_ptr<IECPoint> MapPoint(const std::shared_ptr<IECEndomorphism>& endomorphism,
                                              const std::shared_ptr<IECPoint>& p);
};
