/*
 * Implements prime-field descriptors that compare by characteristic, and a factory that validates
 * the characteristic and shares the fields of characteristic 2 and 3. Boot creates the shared
 * fields lazily under std::call_once and boots TBigInteger first. As a result, GetPrimeField can
 * be called before any explicit setup.
 */
#include "crypto/ec/field/FiniteFields.h"

#include <mutex>

#include "crypto/hash/CryptoExceptions.h"

std::shared_ptr<IFiniteField> TFiniteFields::FGF_2;
std::shared_ptr<IFiniteField> TFiniteFields::FGF_3;

TPrimeField::TPrimeField(const TBigInteger& characteristic) : Fcharacteristic(characteristic) {}

TBigInteger TPrimeField::GetCharacteristic() const { return Fcharacteristic; }

int32_t TPrimeField::GetDimension() const { return 1; }

bool TPrimeField::Equals(const std::shared_ptr<IPrimeField>& other) const {
    if (other.get() == this) return true;
    if (!other) return false;
    return Fcharacteristic.Equals(other->GetCharacteristic());
}

bool TPrimeField::Equals(const std::shared_ptr<IFiniteField>& other) const {
    if (other.get() == this) return true;
    if (!other) return false;
    auto prime = std::dynamic_pointer_cast<TPrimeField>(other);
    // Any IFiniteField that is not a TPrimeField raises here instead of returning false.
    if (!prime) throw EInvalidCastCryptoException("Invalid class typecast");
    return Equals(std::static_pointer_cast<IPrimeField>(prime));
}

int32_t TPrimeField::GetHashCode() const { return Fcharacteristic.GetHashCode(); }

void TFiniteFields::Boot() {
    static std::once_flag once;
    std::call_once(once, [] {
        TBigInteger::Boot();
        FGF_2 = std::make_shared<TPrimeField>(TBigInteger::ValueOf(2));
        FGF_3 = std::make_shared<TPrimeField>(TBigInteger::ValueOf(3));
    });
}

std::shared_ptr<IFiniteField> TFiniteFields::GetPrimeField(const TBigInteger& characteristic) {
    Boot();
    const int32_t bitLength = characteristic.GetBitLength();
    // This rejects zero, negative values and 1, whose bit length is 1.
    if (characteristic.GetSignValue() <= 0 || bitLength < 2)
        throw EArgumentCryptoException("Must be >= 2 , \" characteristic \"");
    // After the check above, only 2 and 3 have a bit length of 2, so those values get the shared
    // objects. Every other characteristic gets a fresh field, which compares by characteristic
    // rather than by identity.
    if (bitLength < 3) {
        switch (characteristic.GetInt32Value()) {
            case 2: return FGF_2;
            case 3: return FGF_3;
            default: break;
        }
    }
    return std::make_shared<TPrimeField>(characteristic);
}

std::shared_ptr<IFiniteField> TFiniteFields::GetBinaryExtensionField(const std::vector<int32_t>& /*exponents*/) {
    // This always throws, whatever exponents are given.
    throw ENotImplementedCryptoException("Binary extension fields are not supported");
}
