#pragma once
// The common root of the cryptographic exception families (ECryptoException and
// EHashException) and the check that replaces assert() in the cryptographic layers.
#include <stdexcept>
#include <string>

// Root of every exception raised by the hash, cipher, random and elliptic-curve layers.
// what() returns the exact fixed message the raising operation gives.
class EBaseException : public std::runtime_error {
public:
    explicit EBaseException(const std::string& message) : std::runtime_error(message) {}
};

// An internal consistency check that failed: a programming error such as an index or
// length outside its array. Always compiled in (never assert()).
class EAssertionFailure : public EBaseException {
public:
    EAssertionFailure() : EBaseException("Assertion failure") {}
    explicit EAssertionFailure(const std::string& message) : EBaseException(message) {}
};

// ZD_CHECK(condition): throws EAssertionFailure ("Assertion failure") when condition is
// false, in every build type.
#define ZD_CHECK(condition)                          \
    do {                                             \
        if (!(condition)) throw EAssertionFailure(); \
    } while (0)
