#pragma once
// The operating-system entropy source and the byte-source interface over it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/Bytes.h"

// Class-level access to the operating system's cryptographic random bytes.
class TOSRandom {
public:
    // Detects the available sources (getrandom(2), /dev/urandom). Repeatable, never throws.
    static void Boot();

    // Fills len bytes at data; 0 on success, a non-zero failure code otherwise.
    static int32_t GenRandomBytes(size_t len, uint8_t* data);

    // Fills the whole array; nothing for an empty one. A failing source wipes the array
    // and raises EOSRandomCryptoException.
    static void GetBytes(TBytes& data);
    // Fills the whole array with bytes that are not zero; zero bytes are redrawn one by
    // one, the others are kept (uniform over 1..255).
    static void GetNonZeroBytes(TBytes& data);

    static bool IsGetRandomSupportedOnOS();
    static bool IsDevURandomSupportedOnOS();

private:
    static std::atomic<bool> FIsGetRandomSupportedOnOS;
    static std::atomic<bool> FIsDevURandomSupportedOnOS;
};

class IRandomNumberGenerator {
public:
    virtual ~IRandomNumberGenerator() = default;
    virtual void GetBytes(TBytes& data) = 0;
    virtual void GetNonZeroBytes(TBytes& data) = 0;
};

using IRandomNumberGeneratorPtr = std::shared_ptr<IRandomNumberGenerator>;

class TRandomNumberGenerator : public IRandomNumberGenerator {
public:
    // A new byte source over the operating system.
    static IRandomNumberGeneratorPtr CreateRNG();
};

// Stateless: forwards to TOSRandom. An empty array raises EArgumentNilCryptoException
// "Random Number Generator Output Buffer Cannot Be Nil".
class TOSRandomNumberGenerator : public TRandomNumberGenerator {
public:
    void GetBytes(TBytes& data) override;
    void GetNonZeroBytes(TBytes& data) override;
};
