#pragma once
// The chains the wallet panel of the application uses: installed once by the start-up
// (built from the settings), replaced by tests with chains pointed at their fakes.
#include <memory>

#include "wallet/WalletChains.h"

namespace zd::wallet {

// The installed chains; until some are installed, the chains without services
// (MakeOfflineWalletChains: keys and addresses, no network).
std::shared_ptr<IWalletChains> WalletChains();
// Installs chains (null restores the ones without services); returns the ones replaced.
std::shared_ptr<IWalletChains> SetWalletChains(std::shared_ptr<IWalletChains> chains);

}  // namespace zd::wallet
