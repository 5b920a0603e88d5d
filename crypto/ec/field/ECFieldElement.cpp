/*
 * Supplies default field-element operations built only from ToBigInteger and the subclass's own
 * Add, Subtract, Multiply and Square. Fused forms such as this*b - x*y are made from two separate
 * products, each reduced by the subclass, so a subclass can override them with a single reduction.
 */
#include "crypto/ec/field/ECFieldElement.h"

#include "crypto/ec/bigint/BigIntegers.h"

int32_t TECFieldElement::GetBitLength() const { return ToBigInteger().GetBitLength(); }

// Among non-negative values only 1 has bit length 1, so this test needs no comparison with a
// constant.
bool TECFieldElement::GetIsOne() const { return GetBitLength() == 1; }

bool TECFieldElement::GetIsZero() const { return ToBigInteger().GetSignValue() == 0; }

IECFieldElementPtr TECFieldElement::MultiplyMinusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                                         const IECFieldElementPtr& y) const {
    auto xy = x->Multiply(y);
    return Multiply(b)->Subtract(xy);
}

IECFieldElementPtr TECFieldElement::MultiplyPlusProduct(const IECFieldElementPtr& b, const IECFieldElementPtr& x,
                                                        const IECFieldElementPtr& y) const {
    auto xy = x->Multiply(y);
    return Multiply(b)->Add(xy);
}

IECFieldElementPtr TECFieldElement::SquareMinusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const {
    auto xy = x->Multiply(y);
    return Square()->Subtract(xy);
}

IECFieldElementPtr TECFieldElement::SquarePlusProduct(const IECFieldElementPtr& x, const IECFieldElementPtr& y) const {
    auto xy = x->Multiply(y);
    return Square()->Add(xy);
}

// A zero or negative pow skips the loop and returns the element itself; pow = 3 yields this^8.
IECFieldElementPtr TECFieldElement::SquarePow(int32_t pow) const {
    IECFieldElementPtr r = Self();
    for (int32_t i = 0; i < pow; ++i) r = r->Square();
    return r;
}

bool TECFieldElement::TestBitZero() const { return ToBigInteger().TestBit(0); }

// Only the integer values are compared, not the fields, so equal values under different moduli
// count as equal here.
bool TECFieldElement::Equals(const IECFieldElementPtr& other) const {
    if (other.get() == this) return true;
    if (!other) return false;
    return ToBigInteger().Equals(other->ToBigInteger());
}

int32_t TECFieldElement::GetHashCode() const { return ToBigInteger().GetHashCode(); }

std::string TECFieldElement::ToString() const { return ToBigInteger().ToString(16); }

TBytes TECFieldElement::GetEncoded() const {
    // The value is padded to the field's byte length: a 255-bit field gives (255 + 7) / 8 = 32
    // bytes.
    return TBigIntegers::AsUnsignedByteArray((GetFieldSize() + 7) / 8, ToBigInteger());
}
