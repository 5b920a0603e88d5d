#pragma once
// The wallet panel's chains over the real chain code: Bitcoin (chains/bitcoin), Ethereum
// and BNB Smart Chain (chains/evm), Solana (chains/solana). The explorer and JSON-RPC
// clients share one HTTP client and take their configuration from the caller (the
// start-up builds it from the settings; tests point it at their fake servers).
#include <memory>

#include "chains/bitcoin/btc.h"
#include "chains/evm/EvmExplorer.h"
#include "chains/solana/SolanaRpc.h"
#include "platform/Http.h"
#include "wallet/WalletChains.h"

namespace zd::wallet {

struct TWalletChainsConfig {
    TBtcExplorerConfig Bitcoin;
    evm::TExplorerConfig Ethereum;
    evm::TExplorerConfig Bsc;
    TSolanaRpcConfig Solana;
};

std::shared_ptr<IWalletChains> MakeWalletChains(std::shared_ptr<zd::HttpClient> http,
                                                const TWalletChainsConfig& config);
// The same chains without services: keys, addresses and signing work, every network
// operation raises "<operation>: no chain service is configured".
std::shared_ptr<IWalletChains> MakeOfflineWalletChains();

}  // namespace zd::wallet
