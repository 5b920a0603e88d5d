#pragma once
// The chains the wallet panel of the application uses: installed once by the start-up
// (built from the settings), replaced by tests with chains pointed at their fakes.
#include <memory>

#include "wallet/WalletChains.h"

namespace zd::wallet {

// The installed chains; until some are installed, chains whose every operation raises
// "<operation> is not available" (nothing is derived, queried or sent).
std::shared_ptr<IWalletChains> WalletChains();
// Installs chains (null restores the unavailable ones); returns the ones replaced.
std::shared_ptr<IWalletChains> SetWalletChains(std::shared_ptr<IWalletChains> chains);

}  // namespace zd::wallet
