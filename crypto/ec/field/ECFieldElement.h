#pragma once
// Field elements: the coordinates every curve, point and multiplier computes with.
//
// Elements are immutable values held by std::shared_ptr<IECFieldElement>; every
// operation returns a new element (or the element itself where the result is equal)
// and never changes its operands. A null pointer stands for "no element" (a failed
// square root). Elements must be created with std::make_shared (operations that return
// the element itself use shared_from_this).
#include <cstdint>
#include <memory>
#include <string>

#include "crypto/ec/bigint/BigInteger.h"
#include "platform/Bytes.h"

class IECFieldElement;
using IECFieldElementPtr = std::shared_ptr<IECFieldElement>;

class IECFieldElement : public std::enable_shared_from_this<IECFieldElement> {
public:
    virtual ~IECFieldElement() = default;

    virtual std::string GetFieldName() const = 0;
    virtual int32_t GetFieldSize() const = 0;
    virtual int32_t GetBitLength() const = 0;
    virtual bool GetIsOne() const = 0;
    virtual bool GetIsZero() const = 0;
    virtual TBigInteger ToBigInteger() const = 0;
    virtual IECFieldElementPtr Add(const IECFieldElementPtr& b) const = 0;
    virtual IECFieldElementPtr AddOne() const = 0;
    virtual IECFieldElementPtr Subtract(const IECFieldElementPtr& b) const = 0;
    virtual IECFieldElementPtr Multiply(const IECFieldElementPtr& b) const = 0;
    virtual IECFieldElementPtr Divide(const IECFieldElementPtr& b) const = 0;
    virtual IECFieldElementPtr Negate() const = 0;
    virtual IECFieldElementPtr Square() const = 0;
    virtual IECFieldElementPtr Invert() const = 0;
    // nullptr when the element has no square root.
    virtual IECFieldElementPtr Sqrt() const = 0;
    // this*b - x*y
    virtual IECFieldElementPtr MultiplyMinusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                                    const IECFieldElementPtr& y) const = 0;
    // this*b + x*y
    virtual IECFieldElementPtr MultiplyPlusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                                   const IECFieldElementPtr& y) const = 0;
    // this^2 - x*y
    virtual IECFieldElementPtr SquareMinusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const = 0;
    // this^2 + x*y
    virtual IECFieldElementPtr SquarePlusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const = 0;
    // Squares pow times in a row; pow <= 0 gives the element itself.
    virtual IECFieldElementPtr SquarePow(int32_t pow) const = 0;
    virtual bool TestBitZero() const = 0;
    virtual bool Equals(const IECFieldElementPtr& other) const = 0;
    virtual int32_t GetHashCode() const = 0;
    // The value in base 16 (lower case).
    virtual std::string ToString() const = 0;
    // Unsigned big-endian, exactly (FieldSize + 7) / 8 bytes.
    virtual TBytes GetEncoded() const = 0;

    IECFieldElementPtr Self() const { return std::const_pointer_cast<IECFieldElement>(shared_from_this()); }
};

// Base class with the operations every field gets from ToBigInteger and its own
// Add/Subtract/Multiply/Square.
class TECFieldElement : public IECFieldElement {
public:
    int32_t GetBitLength() const override;
    bool GetIsOne() const override;
    bool GetIsZero() const override;
    IECFieldElementPtr MultiplyMinusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                            const IECFieldElementPtr& y) const override;
    IECFieldElementPtr MultiplyPlusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                           const IECFieldElementPtr& y) const override;
    IECFieldElementPtr SquareMinusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const override;
    IECFieldElementPtr SquarePlusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const override;
    IECFieldElementPtr SquarePow(int32_t pow) const override;
    bool TestBitZero() const override;
    bool Equals(const IECFieldElementPtr& other) const override;
    int32_t GetHashCode() const override;
    std::string ToString() const override;
    TBytes GetEncoded() const override;
};

// Marker base of prime-field elements.
class TAbstractFpFieldElement : public TECFieldElement {};
using IAbstractFpFieldElement = TAbstractFpFieldElement;
