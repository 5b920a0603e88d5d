#pragma once
// Algorithms on points shared by the multipliers, the curves and the signer.
#include <cstdint>
#include <memory>
#include <vector>

class IECCurve;
class IECEndomorphism;
class IECFieldElement;
class IECPoint;
class IFiniteField;
class TBigInteger;

class TECAlgorithms {
public:
    static bool IsF2mCurve(const std::shared_ptr<IECCurve>& c);
    static bool IsF2mField(const std::shared_ptr<IFiniteField>& field);
    static bool IsFpCurve(const std::shared_ptr<IECCurve>& c);
    static bool IsFpField(const std::shared_ptr<IFiniteField>& field);

    // a·P + b·Q (Q imported onto P's curve), checked.
    static std::shared_ptr<IECPoint> SumOfTwoMultiplies(const std::shared_ptr<IECPoint>& P, const TBigInteger& a,
                                                        const std::shared_ptr<IECPoint>& Q, const TBigInteger& b);
    // p on curve object c; EArgumentCryptoException "Point Must be on the Same Curve"
    // when c is not equal to p's curve.
    static std::shared_ptr<IECPoint> ImportPoint(const std::shared_ptr<IECCurve>& c,
                                                 const std::shared_ptr<IECPoint>& p);

    // zs[off..off+len-1] replaced by their inverses (times 1/scale when scale is given),
    // with a single field inversion.
    static void MontgomeryTrick(std::vector<std::shared_ptr<IECFieldElement>>& zs, int32_t off, int32_t len);
    static void MontgomeryTrick(std::vector<std::shared_ptr<IECFieldElement>>& zs, int32_t off, int32_t len,
                                const std::shared_ptr<IECFieldElement>& scale);

    // Plain double-and-add k·p.
    static std::shared_ptr<IECPoint> ReferenceMultiply(const std::shared_ptr<IECPoint>& p, const TBigInteger& k);

    // p when it satisfies the curve equation, else EArgumentCryptoException "Invalid Result".
    static std::shared_ptr<IECPoint> ImplCheckResult(const std::shared_ptr<IECPoint>& p);

    static std::shared_ptr<IECPoint> ImplShamirsTrickWNaf(const std::shared_ptr<IECPoint>& P, const TBigInteger& k,
                                                          const std::shared_ptr<IECPoint>& Q, const TBigInteger& l);
    static std::shared_ptr<IECPoint> ImplShamirsTrickWNaf(const std::shared_ptr<IECEndomorphism>& endomorphism,
                                                          const std::shared_ptr<IECPoint>& P, const TBigInteger& k,
                                                          const TBigInteger& l);
    static std::shared_ptr<IECPoint> ImplShamirsTrickFixedPoint(const std::shared_ptr<IECPoint>& P,
                                                                const TBigInteger& k,
                                                                const std::shared_ptr<IECPoint>& Q,
                                                                const TBigInteger& l);
    static std::shared_ptr<IECPoint> ImplSumOfMultiplies(const std::vector<std::shared_ptr<IECPoint>>& ps,
                                                         const std::vector<TBigInteger>& ks);
    static std::shared_ptr<IECPoint> ImplSumOfMultipliesGlv(const std::vector<std::shared_ptr<IECPoint>>& ps,
                                                            const std::vector<TBigInteger>& ks,
                                                            const std::shared_ptr<IECEndomorphism>& endomorphism);
};
