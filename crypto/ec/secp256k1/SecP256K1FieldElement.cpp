/*
 * Wraps a fully reduced secp256k1 base-field value as a shared, immutable element behind the
 * generic field-element interface. Each arithmetic method checks the other operand with Cast and
 * runs the matching TSecP256K1Field routine into an eight-word stack buffer. It then wraps the
 * result with Create, which builds the new element through std::allocate_shared and
 * TCachedAllocator. The big-integer constructor enforces 0 <= x < p. Divide and Invert reject zero
 * before inverting, and the destructor wipes the value.
 */
#include "crypto/ec/secp256k1/SecP256K1FieldElement.h"

#include <cstring>
#include <typeinfo>

#include "crypto/ec/nat/Nat256.h"
#include "crypto/ec/secp256k1/BlockCache.h"
#include "crypto/ec/secp256k1/SecP256K1Field.h"
#include "crypto/hash/ArrayUtils.h"
#include "crypto/hash/CryptoExceptions.h"
#include "platform/Bytes.h"

namespace {

using TElem = TSecP256K1FieldElement;

// Checks the 32-bit words before they are loaded into limbs; the exception matches the one
// InvertVar raises for zero.
void CheckNonZero(const uint32_t* x) {
    if (TSecP256K1Field::IsZero(x)) throw EArgumentCryptoException("cannot be 0, \"x\"");
}

}  // namespace

// A function-local static, so p is parsed once on first use and that initialisation is thread-safe
// under C++11.
const TBigInteger& TSecP256K1FieldElement::Q() {
    static const TBigInteger q =
        TBigInteger::Create("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F", 16).Completed();
    return q;
}

TSecP256K1FieldElement::TSecP256K1FieldElement() { std::memset(Fx, 0, sizeof(Fx)); }

TSecP256K1FieldElement::TSecP256K1FieldElement(const TBigInteger& x) {
    // All three checks keep Fx reduced, which every field routine assumes; for example, x = p is
    // rejected because it would otherwise stand for 0 without being all-zero words.
    if (!x.GetIsInitialized() || x.GetSignValue() < 0 || x.CompareTo(Q()) >= 0)
        throw EArgumentCryptoException("Value Invalid for SecP256K1FieldElement \"x\"");
    TNat256::FromBigInteger(x, Fx);
}

TSecP256K1FieldElement::TSecP256K1FieldElement(const uint32_t* words) { std::memcpy(Fx, words, sizeof(Fx)); }

// The words are cleared before the memory goes back to the allocator, since they may hold a secret
// coordinate.
TSecP256K1FieldElement::~TSecP256K1FieldElement() { SecureZero(Fx, sizeof(Fx)); }

std::shared_ptr<TSecP256K1FieldElement> TSecP256K1FieldElement::Create() {
    return std::allocate_shared<TSecP256K1FieldElement>(secp256k1_detail::TCachedAllocator<TSecP256K1FieldElement>());
}
std::shared_ptr<TSecP256K1FieldElement> TSecP256K1FieldElement::Create(const TBigInteger& x) {
    return std::allocate_shared<TSecP256K1FieldElement>(secp256k1_detail::TCachedAllocator<TSecP256K1FieldElement>(),
                                                        x);
}
std::shared_ptr<TSecP256K1FieldElement> TSecP256K1FieldElement::Create(const uint32_t* words) {
    return std::allocate_shared<TSecP256K1FieldElement>(secp256k1_detail::TCachedAllocator<TSecP256K1FieldElement>(),
                                                        words);
}

const TSecP256K1FieldElement& TSecP256K1FieldElement::Cast(const IECFieldElementPtr& b) {
    const IECFieldElement* raw = b.get();
    // Compares the exact dynamic type, so a null pointer and an element of any other field both
    // raise rather than being used.
    if (raw == nullptr || typeid(*raw) != typeid(TSecP256K1FieldElement))
        throw EInvalidCastCryptoException("Invalid class typecast");
    return static_cast<const TSecP256K1FieldElement&>(*raw);
}

bool TSecP256K1FieldElement::GetIsOne() const { return TSecP256K1Field::IsOne(Fx); }
bool TSecP256K1FieldElement::GetIsZero() const { return TSecP256K1Field::IsZero(Fx); }
std::string TSecP256K1FieldElement::GetFieldName() const { return "SecP256K1Field"; }
int32_t TSecP256K1FieldElement::GetFieldSize() const { return 256; }
TBigInteger TSecP256K1FieldElement::ToBigInteger() const { return TNat256::ToBigInteger(Fx); }
// Fx is reduced, so bit zero is the parity of the value in [0, p).
bool TSecP256K1FieldElement::TestBitZero() const { return (Fx[0] & 1u) != 0; }

IECFieldElementPtr TSecP256K1FieldElement::Add(const IECFieldElementPtr& b) const {
    uint32_t z[8];
    TSecP256K1Field::FieldAdd(Fx, Cast(b).Fx, z);
    return Create(z);
}

IECFieldElementPtr TSecP256K1FieldElement::AddOne() const {
    uint32_t z[8];
    TSecP256K1Field::FieldAddOne(Fx, z);
    return Create(z);
}

IECFieldElementPtr TSecP256K1FieldElement::Subtract(const IECFieldElementPtr& b) const {
    uint32_t z[8];
    TSecP256K1Field::FieldSubtract(Fx, Cast(b).Fx, z);
    return Create(z);
}

IECFieldElementPtr TSecP256K1FieldElement::Multiply(const IECFieldElementPtr& b) const {
    uint32_t z[8];
    TSecP256K1Field::FieldMultiply(Fx, Cast(b).Fx, z);
    return Create(z);
}

// Computes b^-1 first and then multiplies it by this value in place; z serves as both input and
// output, which the field routines allow.
IECFieldElementPtr TSecP256K1FieldElement::Divide(const IECFieldElementPtr& b) const {
    const uint32_t* bx = Cast(b).Fx;
    CheckNonZero(bx);
    uint32_t z[8];
    TSecP256K1Field::FieldInvert(bx, z);
    TSecP256K1Field::FieldMultiply(z, Fx, z);
    return Create(z);
}

IECFieldElementPtr TSecP256K1FieldElement::Negate() const {
    uint32_t z[8];
    TSecP256K1Field::FieldNegate(Fx, z);
    return Create(z);
}

IECFieldElementPtr TSecP256K1FieldElement::Square() const {
    uint32_t z[8];
    TSecP256K1Field::FieldSquare(Fx, z);
    return Create(z);
}

IECFieldElementPtr TSecP256K1FieldElement::Invert() const {
    CheckNonZero(Fx);
    uint32_t z[8];
    TSecP256K1Field::FieldInvert(Fx, z);
    return Create(z);
}

IECFieldElementPtr TSecP256K1FieldElement::Sqrt() const {
    // 0 and 1 are their own square roots, so this returns the element itself and skips the
    // exponentiation chain.
    if (GetIsZero() || GetIsOne()) return Self();
    uint32_t z[8];
    // FieldSqrt reports false when the candidate root squared differs from x, meaning x is not a
    // square.
    if (!TSecP256K1Field::FieldSqrt(Fx, z)) return nullptr;
    return Create(z);
}

bool TSecP256K1FieldElement::Equals(const TSecP256K1FieldElement* other) const {
    if (other == this) return true;
    if (other == nullptr) return false;
    return TSecP256K1Field::Eq(Fx, other->Fx);
}

bool TSecP256K1FieldElement::Equals(const IECFieldElementPtr& other) const {
    // Identity decides equality at once; a non-null element of another field type reaches Cast and
    // raises instead of returning false.
    if (other.get() == this) return true;
    if (!other) return false;
    return Equals(&Cast(other));
}

// Mixes in the hash of p with the hash of the eight words, so elements that Equals treats as equal
// always hash alike.
int32_t TSecP256K1FieldElement::GetHashCode() const {
    return Q().GetHashCode() ^ TArrayUtils::GetArrayHashCode(Fx, 0, 8);
}
