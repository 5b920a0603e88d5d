/*
 * Adapts the chain libraries to the wallet panel's IWalletChains. One object holds a Bitcoin
 * explorer, an Ethereum client, a BNB Smart Chain client and a Solana RPC client, all sharing a
 * single HTTP client, and forwards each panel call to the matching client or free chain function.
 * Network calls first pass an online check, so the offline variant still derives keys, checks
 * addresses, builds and signs. Worker-thread calls store chain messages and the hash of a send
 * that may have reached the network under a mutex, and the panel takes and clears them afterwards.
 * The class sits in an unnamed namespace, so the two factories at the end are how the rest of the
 * program gets one.
 */
#include "wallet/AppChains.h"

#include <mutex>

#include "chains/bitcoin/BTC_not_Node.h"
#include "chains/bitcoin/Unit3.h"
#include "chains/evm/EvmWallet.h"
#include "chains/evm/bsc.h"
#include "chains/evm/ether_no_node.h"
#include "chains/solana/solana2.h"
#include "wallet/WalletPanel.h"

namespace zd::wallet {

namespace {

class TAppWalletChains : public IWalletChains {
public:
    // Members are built in declaration order: http_ exists before the four clients that keep a
    // reference to *http_, and the shared pointer keeps that client alive as long as they are.
    TAppWalletChains(std::shared_ptr<zd::HttpClient> http, const TWalletChainsConfig& config, bool online)
        : online_(online),
          http_(std::move(http)),
          btc_(*http_, config.Bitcoin),
          eth_(*http_, config.Ethereum),
          bsc_(*http_, config.Bsc),
          sol_(*http_, config.Solana) {}

    void genBTC_ver2(const std::string& key, std::string& PubKey, std::vector<std::string>& Addresses) override {
        ::genBTC_ver2(key, PubKey, Addresses);
    }
    // The chain function's false result is turned into an exception, so the panel handles one
    // failure path for bad keys.
    std::string RestorePublicKey(const std::string& key) override {
        std::string pub;
        if (!::RestorePublicKey(key, pub)) throw std::runtime_error("Private key is invalid");
        return pub;
    }
    std::string genETH(const std::string& key) override {
        std::string address;
        if (!::genETH(key, address)) throw std::runtime_error("Private key is invalid");
        return address;
    }
    std::string GetPublicKeyAndAddressSolana(const TBytes& seed, std::string& StrPublicKey, std::string& StrAddress,
                                             std::string& PrivKeySolana, TBytes& BytesPrivKeySolana) override {
        return ::GetPublicKeyAndAddressSolana(seed, StrPublicKey, StrAddress, PrivKeySolana, BytesPrivKeySolana);
    }

    // A decoder that raises on malformed text makes the address incorrect instead of letting the
    // exception escape. Chain numbers outside the four known ones are false.
    bool IsCorrectAddress(int chain, const std::string& address) override {
        try {
            switch (chain) {
                case kBitcoin: return !AddressToScriptPubKeyHex(address).empty();
                case kEthereum: return ether_no_node::isCorrectEtherAddress(address);
                case kBsc: return bsc::isCorrect_BSC_Address(address);
                // Solana is accepted only when the Base58 text decodes to exactly
                // kSolanaPublicKeySize bytes.
                case kSolana: return Base58ToBytes(address).size() == kSolanaPublicKeySize;
                default: return false;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    int64_t BTCtoSatoshi(double amount) override { return ::BTCtoSatoshi(amount); }
    // Offline this raises even for the coin, because the online check runs before the contract is
    // looked at.
    bool EvmAmountIsZero(int chain, const std::string& contract, double amount) override {
        Online("EvmAmountIsZero");
        // The coin (empty contract) is converted with 18 decimals. A token's decimals are asked of
        // its own chain's client.
        int decimals = 18;
        if (!contract.empty()) {
            decimals = chain == kEthereum ? eth_.tokenDecimals(contract) : bsc_.tokenDecimals(contract);
            if (decimals < 0) return false;  // unknown: the send decides
        }
        // Ethereum converts with the decimals found, while BNB Smart Chain has separate converters
        // for its coin and for tokens. Zero or negative base units count as zero.
        if (chain == kEthereum) return ether_no_node::doubleToBigint(amount, decimals).Sign() <= 0;
        if (contract.empty()) return bsc::coinAmountToWei(amount).Sign() <= 0;
        return bsc::tokenAmountToUnits(amount, decimals).Sign() <= 0;
    }

    double btc_getAccoutBalance(const std::string& address) override {
        Online("btc_getAccoutBalance");
        return btc_.btc_getAccoutBalance(address);
    }
    std::string GetSignedBTCTransaction(const std::string& SenderAddress, const std::string& ReceiverAddress,
                                        double AMount, double Fee, const std::string& PubKey,
                                        const std::string& PrivKey) override {
        Online("GetSignedBTCTransaction");
        // The Bitcoin builder's own messages go to Keep, so the panel receives them through
        // TakeMessages after the call.
        return ::GetSignedBTCTransaction(btc_, SenderAddress, ReceiverAddress, AMount, Fee, PubKey, PrivKey,
                                         [this](const std::string& text) { Keep(text); });
    }
    std::string btc_sendRawTransaction(const std::string& signedTxStr) override {
        Online("btc_sendRawTransaction");
        std::string hash = btc_.btc_sendRawTransaction(signedTxStr);
        // Read after every send, whether or not it returned a hash. The panel discards it after a
        // successful send and shows it after a failed one.
        KeepUnconfirmed(btc_.UnconfirmedSendHash());
        return hash;
    }
    TTxStatus btc_getTxOutcome(const std::string& txHash) override {
        Online("btc_getTxOutcome");
        return btc_.btc_getTxOutcome(txHash);
    }

    double eth_getAccoutBalance(const std::string& address) override {
        Online("eth_getAccoutBalance");
        return eth_.eth_getAccoutBalance(address);
    }
    double eth_balanceOfToken(const std::string& contract, const std::string& owner) override {
        Online("eth_balanceOfToken");
        return eth_.eth_balanceOfToken(contract, owner);
    }
    bool eth_getFeeEstimates(double& ethFee, double& firstTokenFee, double& secondTokenFee) override {
        Online("eth_getFeeEstimates");
        return eth_.eth_getFeeEstimates(ethFee, firstTokenFee, secondTokenFee);
    }
    std::string eth_sendEth(const std::string& sender, const std::string& key, const std::string& receiver,
                            double amount) override {
        Online("eth_sendEth");
        std::string hash = eth_.eth_sendEth(sender, key, receiver, amount);
        KeepUnconfirmed(eth_.UnconfirmedSendHash());
        return hash;
    }
    std::string eth_sendTokens(const std::string& contract, const std::string& sender, const std::string& key,
                               const std::string& receiver, double amount, double feeLimit) override {
        Online("eth_sendTokens");
        std::string hash = eth_.eth_sendTokens(contract, sender, key, receiver, amount, feeLimit);
        KeepUnconfirmed(eth_.UnconfirmedSendHash());
        return hash;
    }
    TTxStatus eth_getTxOutcome(const std::string& txid) override {
        Online("eth_getTxOutcome");
        return eth_.getTxOutcome(txid);
    }

    double bsc_getAccoutBalance(const std::string& address) override {
        Online("bsc_getAccoutBalance");
        return bsc_.bsc_getAccoutBalance(address);
    }
    double bsc_balanceOfToken(const std::string& contract, const std::string& owner) override {
        Online("bsc_balanceOfToken");
        return bsc_.bsc_balanceOfToken(contract, owner);
    }
    std::string bsc_sendBNB(const std::string& sender, const std::string& key, const std::string& receiver,
                            double amount) override {
        Online("bsc_sendBNB");
        std::string hash = bsc_.bsc_sendBNB(sender, key, receiver, amount);
        KeepUnconfirmed(bsc_.UnconfirmedSendHash());
        return hash;
    }
    std::string bsc_sendTokens(const std::string& contract, const std::string& sender, const std::string& key,
                               const std::string& receiver, double amount) override {
        Online("bsc_sendTokens");
        std::string hash = bsc_.bsc_sendTokens(contract, sender, key, receiver, amount);
        KeepUnconfirmed(bsc_.UnconfirmedSendHash());
        return hash;
    }
    TTxStatus bsc_getTxOutcome(const std::string& txid) override {
        Online("bsc_getTxOutcome");
        return bsc_.getTxOutcome(txid);
    }

    double GetSolanaBalanceUsingAPISolana(const std::string& address) override {
        Online("GetSolanaBalanceUsingAPISolana");
        return sol_.GetSolanaBalanceUsingAPISolana(address);
    }
    std::string GetRecentBlockhash() override {
        Online("GetRecentBlockhash");
        return sol_.GetRecentBlockhash();
    }
    // Building and signing need no network, so these two skip the online check and work offline.
    TBytes CreateRawTransactionSolana3(const std::string& sender, const std::string& receiver, uint64_t lamports,
                                       const std::string& blockhash) override {
        return ::CreateRawTransactionSolana3(sender, receiver, lamports, blockhash);
    }
    TBytes SignRawTransactionSolana2(const TBytes& message, const TBytes& key) override {
        return ::SignRawTransactionSolana2(message, key);
    }
    bool SendSolanaTransaction_3(const std::string& signedTx, std::string& TxHash) override {
        Online("SendSolanaTransaction_3");
        std::string message;
        const bool sent = sol_.SendSolanaTransaction_3(signedTx, TxHash, message);
        // The send's message is kept only when non-empty. The unconfirmed hash is stored whatever
        // the send returned.
        if (!message.empty()) Keep(message);
        KeepUnconfirmed(sol_.UnconfirmedSendHash());
        return sent;
    }
    TTxStatus GetSolanaTxOutcome(const std::string& TxHash) override {
        Online("GetSolanaTxOutcome");
        return sol_.GetSolanaTxOutcome(TxHash);
    }

    // Swapping with an empty vector hands over every gathered message and empties the store in one
    // locked step. A message added at the same time lands in this batch or the next, never in
    // neither.
    std::vector<std::string> TakeMessages() override {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::string> out;
        out.swap(messages_);
        return out;
    }
    // Same swap as TakeMessages: the hash is handed over once and the next call returns empty
    // until another send stores one.
    std::string TakeUnconfirmedSendHash() override {
        std::lock_guard<std::mutex> guard(lock_);
        std::string out;
        out.swap(unconfirmed_);
        return out;
    }

private:
    // Without chain services (no configuration installed) every network operation is
    // refused; keys and addresses are still derived.
    void Online(const char* operation) const {
        // The operation name leads the error text, for example "eth_sendEth: no chain service is
        // configured".
        if (!online_) throw std::runtime_error(std::string(operation) + ": no chain service is configured");
    }
    void Keep(const std::string& text) {
        std::lock_guard<std::mutex> guard(lock_);
        messages_.push_back(text);
    }
    // The last send's unconfirmed hash replaces any earlier one.
    void KeepUnconfirmed(const std::string& hash) {
        std::lock_guard<std::mutex> guard(lock_);
        unconfirmed_ = hash;
    }

    bool online_;
    std::shared_ptr<zd::HttpClient> http_;
    TBtcExplorer btc_;
    ether_no_node::TEtherClient eth_;
    bsc::TBscClient bsc_;
    TSolanaRpcClient sol_;
    // Guards messages_ and unconfirmed_, which calls on the worker thread write and the panel's
    // Take methods read.
    std::mutex lock_;
    std::vector<std::string> messages_;
    std::string unconfirmed_;
};

}  // namespace

std::shared_ptr<IWalletChains> MakeWalletChains(std::shared_ptr<zd::HttpClient> http,
                                                const TWalletChainsConfig& config) {
    // A null client is replaced by a new default one, so the chain clients always get a valid
    // reference.
    if (!http) http = std::make_shared<zd::HttpClient>();
    return std::make_shared<TAppWalletChains>(std::move(http), config, true);
}

std::shared_ptr<IWalletChains> MakeOfflineWalletChains() {
    // Default configuration with online_ false: every call that checks Online raises, while key,
    // address, building and signing calls still work.
    return std::make_shared<TAppWalletChains>(std::make_shared<zd::HttpClient>(), TWalletChainsConfig{}, false);
}

}  // namespace zd::wallet
