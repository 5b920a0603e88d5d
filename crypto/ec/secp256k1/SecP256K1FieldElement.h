#pragma once
// An element of the secp256k1 base field held as eight 32-bit words (least significant
// first), always fully reduced (0 <= x < p). Operations run the inline field routines of
// TSecP256K1Field and return new elements; elements never change after construction.
#include <cstdint>
#include <memory>

#include "crypto/ec/field/ECFieldElement.h"

class TSecP256K1FieldElement final : public TAbstractFpFieldElement {
public:
    // The value 0.
    TSecP256K1FieldElement();
    // x uninitialised, negative or >= p raises EArgumentCryptoException
    // "Value Invalid for SecP256K1FieldElement \"x\"".
    explicit TSecP256K1FieldElement(const TBigInteger& x);
    // Takes the eight words as they are; the caller passes a reduced value.
    explicit TSecP256K1FieldElement(const uint32_t* words);
    // Coordinates of intermediate points of a secret-scalar product are secret too: the
    // value is wiped when the element goes.
    ~TSecP256K1FieldElement() override;

    static std::shared_ptr<TSecP256K1FieldElement> Create();
    static std::shared_ptr<TSecP256K1FieldElement> Create(const TBigInteger& x);
    static std::shared_ptr<TSecP256K1FieldElement> Create(const uint32_t* words);

    // p as a big integer.
    static const TBigInteger& Q();

    // The eight value words (read-only; shared with the element).
    const uint32_t* GetX() const { return Fx; }

    bool GetIsOne() const override;
    bool GetIsZero() const override;
    std::string GetFieldName() const override;  // "SecP256K1Field"
    int32_t GetFieldSize() const override;      // 256
    TBigInteger ToBigInteger() const override;
    IECFieldElementPtr Add(const IECFieldElementPtr& b) const override;
    IECFieldElementPtr AddOne() const override;
    IECFieldElementPtr Subtract(const IECFieldElementPtr& b) const override;
    IECFieldElementPtr Multiply(const IECFieldElementPtr& b) const override;
    // Dividing by zero raises EArgumentCryptoException "cannot be 0, \"x\"".
    IECFieldElementPtr Divide(const IECFieldElementPtr& b) const override;
    IECFieldElementPtr Negate() const override;
    IECFieldElementPtr Square() const override;
    // Inverting zero raises EArgumentCryptoException "cannot be 0, \"x\"".
    IECFieldElementPtr Invert() const override;
    // nullptr when the element is not a square.
    IECFieldElementPtr Sqrt() const override;
    bool TestBitZero() const override;
    bool Equals(const IECFieldElementPtr& other) const override;
    bool Equals(const TSecP256K1FieldElement* other) const;
    int32_t GetHashCode() const override;

    // The secp256k1 element behind b; anything else raises EInvalidCastCryptoException.
    static const TSecP256K1FieldElement& Cast(const IECFieldElementPtr& b);

private:
    alignas(8) uint32_t Fx[8];
};
using ISecP256K1FieldElement = TSecP256K1FieldElement;
