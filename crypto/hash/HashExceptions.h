/*
 * Declares EHashException, a thin subclass of EBaseException, and seven subclasses generated by a
 * local macro, each with a single explicit message constructor. The macro is undefined at the end
 * so it does not reach files that include this one. A handler for EHashException catches every
 * kind declared here.
 */
#pragma once
// The EHashException family: exceptions of the hash framework. Every kind carries only
// its message; what() returns it exactly.
#include "crypto/hash/BaseException.h"

class EHashException : public EBaseException {
public:
    explicit EHashException(const std::string& message) : EBaseException(message) {}
};

#define ZD_DECLARE_HASH_EXCEPTION(Name)                                        \
    class Name : public EHashException {                                       \
    public:                                                                    \
        explicit Name(const std::string& message) : EHashException(message) {} \
    };

ZD_DECLARE_HASH_EXCEPTION(EInvalidOperationHashException)
ZD_DECLARE_HASH_EXCEPTION(EIndexOutOfRangeHashException)
ZD_DECLARE_HASH_EXCEPTION(EArgumentHashException)
ZD_DECLARE_HASH_EXCEPTION(EArgumentInvalidHashException)
ZD_DECLARE_HASH_EXCEPTION(EArgumentNilHashException)
ZD_DECLARE_HASH_EXCEPTION(EArgumentOutOfRangeHashException)
ZD_DECLARE_HASH_EXCEPTION(ENotImplementedHashException)

#undef ZD_DECLARE_HASH_EXCEPTION
