/*
 * Keeps the process-wide chains behind a mutex. WalletChains installs the offline chains when
 * nothing is installed; SetWalletChains swaps in new ones and returns the old.
 */
#include "wallet/WalletChainsProvider.h"

#include "wallet/AppChains.h"

#include <mutex>
#include <stdexcept>

namespace zd::wallet {

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<IWalletChains>& Installed() {
    static std::shared_ptr<IWalletChains> chains;
    return chains;
}

}  // namespace

std::shared_ptr<IWalletChains> WalletChains() {
    std::lock_guard<std::mutex> guard(Lock());
    // A null pointer, at start or after SetWalletChains(nullptr), becomes offline chains here.
    if (!Installed()) Installed() = MakeOfflineWalletChains();
    return Installed();
}

std::shared_ptr<IWalletChains> SetWalletChains(std::shared_ptr<IWalletChains> chains) {
    std::lock_guard<std::mutex> guard(Lock());
    std::shared_ptr<IWalletChains> previous = Installed();
    Installed() = std::move(chains);
    return previous;
}

}  // namespace zd::wallet
