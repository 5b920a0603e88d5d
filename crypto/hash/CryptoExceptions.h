#pragma once
// The ECryptoException family: exceptions of the cipher, digest-adapter, random and
// elliptic-curve layers. Every kind carries only its message; what() returns it exactly.
#include "crypto/hash/BaseException.h"

class ECryptoException : public EBaseException {
public:
    explicit ECryptoException(const std::string& message) : EBaseException(message) {}
};

#define ZD_DECLARE_CRYPTO_EXCEPTION(Name, Parent)                      \
    class Name : public Parent {                                       \
    public:                                                            \
        explicit Name(const std::string& message) : Parent(message) {} \
    };

// An argument with a wrong value: bad offset or length, bounds in the wrong order,
// unknown algorithm, bad key length.
ZD_DECLARE_CRYPTO_EXCEPTION(EArgumentCryptoException, ECryptoException)
// A required object or array that is missing (an empty array counts as missing).
ZD_DECLARE_CRYPTO_EXCEPTION(EArgumentNilCryptoException, ECryptoException)
// A number outside its allowed range.
ZD_DECLARE_CRYPTO_EXCEPTION(EArgumentOutOfRangeCryptoException, ECryptoException)
// An impossible big-integer operation.
ZD_DECLARE_CRYPTO_EXCEPTION(EArithmeticCryptoException, ECryptoException)
// A buffer too short for its data (block input, digest and MAC output).
ZD_DECLARE_CRYPTO_EXCEPTION(EDataLengthCryptoException, ECryptoException)
// Output buffer too short in the block cipher and its buffered driver.
ZD_DECLARE_CRYPTO_EXCEPTION(EOutputLengthCryptoException, ECryptoException)
// Malformed number text or point encoding.
ZD_DECLARE_CRYPTO_EXCEPTION(EFormatCryptoException, ECryptoException)
// Stream position or length outside the stream.
ZD_DECLARE_CRYPTO_EXCEPTION(EIndexOutOfRangeCryptoException, ECryptoException)
// A stream that cannot be read or written.
ZD_DECLARE_CRYPTO_EXCEPTION(EStreamCryptoException, ECryptoException)
// A key of the wrong kind.
ZD_DECLARE_CRYPTO_EXCEPTION(EInvalidKeyCryptoException, ECryptoException)
// An operation in the wrong state, such as an uninitialised engine.
ZD_DECLARE_CRYPTO_EXCEPTION(EInvalidOperationCryptoException, ECryptoException)
// A case that an operation does not implement.
ZD_DECLARE_CRYPTO_EXCEPTION(ENotImplementedCryptoException, ECryptoException)
// Failure of the operating-system entropy source.
ZD_DECLARE_CRYPTO_EXCEPTION(EOSRandomCryptoException, ECryptoException)
// A digest name that the digest lookup does not know.
ZD_DECLARE_CRYPTO_EXCEPTION(ESecurityUtilityCryptoException, ECryptoException)

// Members of the family that no operation raises; kept so the family is complete.
ZD_DECLARE_CRYPTO_EXCEPTION(EInvalidCastCryptoException, ECryptoException)
ZD_DECLARE_CRYPTO_EXCEPTION(EIOCryptoException, ECryptoException)
ZD_DECLARE_CRYPTO_EXCEPTION(EEndOfStreamCryptoException, EIOCryptoException)

#undef ZD_DECLARE_CRYPTO_EXCEPTION
