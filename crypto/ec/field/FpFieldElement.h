#pragma once
// Generic prime-field element: a TBigInteger residue x, 0 <= x < q, with the reduction
// residue r of its modulus (folding for moduli whose top 64 bits are all ones,
// Barrett-like for byte-sized moduli, plain remainder otherwise).
#include <array>

#include "crypto/ec/field/ECFieldElement.h"

class TFpFieldElement : public TAbstractFpFieldElement {
public:
    // Computes the residue of q with CalculateResidue.
    TFpFieldElement(const TBigInteger& q, const TBigInteger& x);
    // x uninitialised, negative or >= q raises EArgumentCryptoException
    // "Value Invalid in Fp Field Element, \" x \"".
    TFpFieldElement(const TBigInteger& q, const TBigInteger& r, const TBigInteger& x);
    // The same, taking over x.
    TFpFieldElement(const TBigInteger& q, const TBigInteger& r, TBigInteger&& x);

    static std::shared_ptr<TFpFieldElement> Create(const TBigInteger& q, const TBigInteger& x);
    static std::shared_ptr<TFpFieldElement> Create(const TBigInteger& q, const TBigInteger& r, const TBigInteger& x);

    // The reduction residue of a prime (uninitialised when there is none).
    static TBigInteger CalculateResidue(const TBigInteger& p);

    std::string GetFieldName() const override;  // "Fp"
    int32_t GetFieldSize() const override;      // bit length of q
    TBigInteger ToBigInteger() const override;
    // The value itself, without a copy.
    const TBigInteger& ValueRef() const { return Fx; }
    TBigInteger GetQ() const;
    TBigInteger GetR() const;

    IECFieldElementPtr Add(const IECFieldElementPtr& b) const override;
    IECFieldElementPtr AddOne() const override;
    IECFieldElementPtr Subtract(const IECFieldElementPtr& b) const override;
    IECFieldElementPtr Multiply(const IECFieldElementPtr& b) const override;
    IECFieldElementPtr Divide(const IECFieldElementPtr& b) const override;
    IECFieldElementPtr Negate() const override;
    IECFieldElementPtr Square() const override;
    IECFieldElementPtr Invert() const override;
    IECFieldElementPtr Sqrt() const override;
    IECFieldElementPtr MultiplyMinusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                            const IECFieldElementPtr& y) const override;
    IECFieldElementPtr MultiplyPlusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                           const IECFieldElementPtr& y) const override;
    IECFieldElementPtr SquareMinusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const override;
    IECFieldElementPtr SquarePlusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const override;
    bool Equals(const IECFieldElementPtr& other) const override;
    int32_t GetHashCode() const override;

    // z when z^2 equals this element, else nullptr.
    IECFieldElementPtr CheckSqrt(const IECFieldElementPtr& z) const;
    // Lucas sequences [U_k, V_k] modulo q.
    std::array<TBigInteger, 2> LucasSequence(const TBigInteger& P, const TBigInteger& Q, const TBigInteger& k) const;
    TBigInteger ModAdd(const TBigInteger& x1, const TBigInteger& x2) const;
    TBigInteger ModDouble(const TBigInteger& x) const;
    TBigInteger ModHalf(const TBigInteger& x) const;
    TBigInteger ModHalfAbs(const TBigInteger& x) const;
    TBigInteger ModInverse(const TBigInteger& x) const;
    TBigInteger ModMult(const TBigInteger& x1, const TBigInteger& x2) const;
    TBigInteger ModReduce(const TBigInteger& x) const;
    TBigInteger ModSubtract(const TBigInteger& x1, const TBigInteger& x2) const;

private:
    std::shared_ptr<TFpFieldElement> Make(const TBigInteger& x) const;
    std::shared_ptr<TFpFieldElement> Make(TBigInteger&& x) const;
    bool CanFoldOnWords() const;
    bool FoldOnWords(TBigInteger& x) const;
    bool MultiplyFoldOnWords(const TBigInteger& x1, const TBigInteger& x2, TBigInteger& out) const;

    TBigInteger Fq;
    TBigInteger Fr;
    TBigInteger Fx;
};
using IFpFieldElement = TFpFieldElement;
