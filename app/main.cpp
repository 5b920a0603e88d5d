#include <sodium.h>

#include <cstdio>
#include <exception>

#include "app/Startup.h"
#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/field/FiniteFields.h"
#include "crypto/ec/nat/Mod.h"
#include "crypto/hash/OSRandom.h"
#include "crypto/hash/SecureRandom.h"
#include "platform/ProcessSignals.h"

int main(int argc, char** argv) {
    // First of all, before any key or token is in memory.
    zd::DisableCoreDumps();
    zd::IgnoreFileSizeSignal();
    // Class start-ups, in this order, before the program's own: the secure random source,
    // the big integers and the word arithmetic (each of the last two makes its own
    // random source); then the prime-field registry, which needs the big integers;
    // then libsodium once.
    try {
        TOSRandom::Boot();
        TSecureRandom::Boot();
        TBigInteger::Boot();
        TMod::Boot();
        TFiniteFields::Boot();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Start-up failed: %s\n", error.what());
        return 1;
    }
    if (sodium_init() < 0) {
        std::fprintf(stderr, "Start-up failed: libsodium\n");
        return 1;
    }
    return RunApplication(argc, argv);
}
