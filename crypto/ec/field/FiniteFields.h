#pragma once
// Finite-field descriptors that a curve keeps as its field: the prime field of a
// characteristic, and the factory that hands them out.
#include <cstdint>
#include <memory>

#include "crypto/ec/bigint/BigInteger.h"

class IFiniteField {
public:
    virtual ~IFiniteField() = default;
    virtual TBigInteger GetCharacteristic() const = 0;
    virtual int32_t GetDimension() const = 0;
    // Field equality (same characteristic for prime fields).
    virtual bool Equals(const std::shared_ptr<IFiniteField>& other) const = 0;
    virtual int32_t GetHashCode() const = 0;
};

class IPrimeField : public IFiniteField {
public:
    virtual bool Equals(const std::shared_ptr<IPrimeField>& other) const = 0;
    using IFiniteField::Equals;
};

class TPrimeField : public IPrimeField, public std::enable_shared_from_this<TPrimeField> {
public:
    explicit TPrimeField(const TBigInteger& characteristic);

    TBigInteger GetCharacteristic() const override;  // a copy
    int32_t GetDimension() const override;           // always 1
    // Equals (object): the other field must be a TPrimeField, else
    // EInvalidCastCryptoException is raised (the platform's invalid-cast error).
    bool Equals(const std::shared_ptr<IFiniteField>& other) const override;
    bool Equals(const std::shared_ptr<IPrimeField>& other) const override;
    int32_t GetHashCode() const override;

private:
    TBigInteger Fcharacteristic;
};

class TFiniteFields {
public:
    // Creates the shared fields of characteristic 2 and 3. Safe to call more than once;
    // GetPrimeField calls it lazily.
    static void Boot();
    // Characteristic below 2 raises EArgumentCryptoException
    // "Must be >= 2 , \" characteristic \"". 2 and 3 give shared objects, every other
    // characteristic a new TPrimeField.
    static std::shared_ptr<IFiniteField> GetPrimeField(const TBigInteger& characteristic);
    // Fields of characteristic 2 with extension polynomials are not used by this system;
    // raises ENotImplementedCryptoException.
    static std::shared_ptr<IFiniteField> GetBinaryExtensionField(const std::vector<int32_t>& exponents);

private:
    static std::shared_ptr<IFiniteField> FGF_2;
    static std::shared_ptr<IFiniteField> FGF_3;
};
