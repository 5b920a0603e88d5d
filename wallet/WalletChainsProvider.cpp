#include "wallet/WalletChainsProvider.h"

#include <mutex>
#include <stdexcept>

namespace zd::wallet {

namespace {

[[noreturn]] void Unavailable(const char* operation) {
    throw std::runtime_error(std::string(operation) + " is not available");
}

class TUnavailableChains : public IWalletChains {
public:
    void genBTC_ver2(const std::string&, std::string&, std::vector<std::string>&) override {
        Unavailable("genBTC_ver2");
    }
    std::string RestorePublicKey(const std::string&) override { Unavailable("RestorePublicKey"); }
    std::string genETH(const std::string&) override { Unavailable("genETH"); }
    std::string GetPublicKeyAndAddressSolana(const TBytes&, std::string&, std::string&, std::string&,
                                             TBytes&) override {
        Unavailable("GetPublicKeyAndAddressSolana");
    }
    bool IsCorrectAddress(int, const std::string&) override { return false; }
    int64_t BTCtoSatoshi(double) override { Unavailable("BTCtoSatoshi"); }
    bool EvmAmountIsZero(int, const std::string&, double) override { Unavailable("EvmAmountIsZero"); }
    double btc_getAccoutBalance(const std::string&) override { Unavailable("btc_getAccoutBalance"); }
    std::string GetSignedBTCTransaction(const std::string&, const std::string&, double, double, const std::string&,
                                        const std::string&) override {
        Unavailable("GetSignedBTCTransaction");
    }
    std::string btc_sendRawTransaction(const std::string&) override { Unavailable("btc_sendRawTransaction"); }
    bool btc_isTxSuccess(const std::string&) override { Unavailable("btc_isTxSuccess"); }
    double eth_getAccoutBalance(const std::string&) override { Unavailable("eth_getAccoutBalance"); }
    double eth_balanceOfToken(const std::string&, const std::string&) override {
        Unavailable("eth_balanceOfToken");
    }
    bool eth_getFeeEstimates(double&, double&, double&) override { Unavailable("eth_getFeeEstimates"); }
    std::string eth_sendEth(const std::string&, const std::string&, const std::string&, double) override {
        Unavailable("eth_sendEth");
    }
    std::string eth_sendTokens(const std::string&, const std::string&, const std::string&, const std::string&,
                               double, double) override {
        Unavailable("eth_sendTokens");
    }
    bool eth_getTxStatus(const std::string&) override { Unavailable("eth_getTxStatus"); }
    double bsc_getAccoutBalance(const std::string&) override { Unavailable("bsc_getAccoutBalance"); }
    double bsc_balanceOfToken(const std::string&, const std::string&) override {
        Unavailable("bsc_balanceOfToken");
    }
    std::string bsc_sendBNB(const std::string&, const std::string&, const std::string&, double) override {
        Unavailable("bsc_sendBNB");
    }
    std::string bsc_sendTokens(const std::string&, const std::string&, const std::string&, const std::string&,
                               double) override {
        Unavailable("bsc_sendTokens");
    }
    bool bsc_getTxStatus(const std::string&) override { Unavailable("bsc_getTxStatus"); }
    double GetSolanaBalanceUsingAPISolana(const std::string&) override {
        Unavailable("GetSolanaBalanceUsingAPISolana");
    }
    std::string GetRecentBlockhash() override { Unavailable("GetRecentBlockhash"); }
    TBytes CreateRawTransactionSolana3(const std::string&, const std::string&, uint64_t,
                                       const std::string&) override {
        Unavailable("CreateRawTransactionSolana3");
    }
    TBytes SignRawTransactionSolana2(const TBytes&, const TBytes&) override {
        Unavailable("SignRawTransactionSolana2");
    }
    bool SendSolanaTransaction_3(const std::string&, std::string&) override {
        Unavailable("SendSolanaTransaction_3");
    }
    bool GetSolanaTxStatusUsingAPISolana(const std::string&) override {
        Unavailable("GetSolanaTxStatusUsingAPISolana");
    }
};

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
    if (!Installed()) Installed() = std::make_shared<TUnavailableChains>();
    return Installed();
}

std::shared_ptr<IWalletChains> SetWalletChains(std::shared_ptr<IWalletChains> chains) {
    std::lock_guard<std::mutex> guard(Lock());
    std::shared_ptr<IWalletChains> previous = Installed();
    Installed() = std::move(chains);
    return previous;
}

}  // namespace zd::wallet
