#pragma once
// Start-up of libsodium, which does all Ed25519 work of the Solana support.
//
// The application calls SolanaStartup() once at program start. A Solana operation that
// needs libsodium before that starts it itself; when libsodium cannot be started, every
// such operation is refused with kSodiumUnavailableMessage instead of running on an
// uninitialised library.
#include <functional>

inline constexpr const char* kSodiumUnavailableMessage =
    "Solana operations are unavailable: the libsodium library could not be initialised";

// Runs sodium_init once per process (later calls return the first outcome); true when
// libsodium is usable.
bool SolanaStartup();

// Records the outcome of init() (0 or 1 usable, negative failed) in place of
// sodium_init's, whether or not the library was started before: lets tests refuse and
// re-allow the Solana operations. Returns whether the outcome means usable.
bool SolanaStartupWith(const std::function<int()>& init);

// Starts libsodium if nothing did yet; raises ESolanaError(kSodiumUnavailableMessage)
// when it is not usable.
void RequireSodium();
