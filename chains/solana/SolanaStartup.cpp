/*
 * Keeps one process-wide record of whether libsodium started, guarded by a mutex. SolanaStartup
 * runs sodium_init only while nothing is recorded, SolanaStartupWith overwrites the record, and
 * RequireSodium turns a failed record into ESolanaError.
 */
#include "chains/solana/SolanaStartup.h"

#include <sodium.h>

#include <mutex>

#include "chains/solana/solana2.h"

namespace {

enum class TSodiumState { NotStarted, Ready, Failed };

std::mutex& StateLock() {
    static std::mutex lock;
    return lock;
}

TSodiumState& State() {
    static TSodiumState state = TSodiumState::NotStarted;
    return state;
}

bool Record(int outcome) {
    // Negative results mean failure; 0 (started now) and 1 (already started) both mean usable.
    State() = outcome >= 0 ? TSodiumState::Ready : TSodiumState::Failed;
    return State() == TSodiumState::Ready;
}

}  // namespace

bool SolanaStartup() {
    std::lock_guard<std::mutex> guard(StateLock());
    if (State() == TSodiumState::NotStarted) return Record(sodium_init());
    return State() == TSodiumState::Ready;
}

bool SolanaStartupWith(const std::function<int()>& init) {
    std::lock_guard<std::mutex> guard(StateLock());
    return Record(init());
}

void RequireSodium() {
    if (!SolanaStartup()) throw ESolanaError(kSodiumUnavailableMessage);
}
