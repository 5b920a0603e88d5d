#pragma once
// What the wallet panel needs from the chains, by the chain functions' own names.
//
// The panel calls nothing else: the application's implementation forwards to the chain
// libraries (chains/bitcoin, chains/evm, chains/solana) with clients built from the
// settings; tests hand in the same implementation pointed at their fake servers, or a
// scripted one. Amounts are in whole coins or token units. Every operation returns its
// chain's failure value or raises, as its chain documents; the panel turns both into
// its messages. The status of a transaction comes as what the service said of it
// (TTxStatus: succeeded, failed, not included, no answer); a raise counts as no answer.
//
// The network operations are called on a worker thread while the window keeps painting
// (see IChainCallRunner); an implementation must not touch any window.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chains/TxStatus.h"
#include "platform/Bytes.h"

namespace zd::wallet {

class IWalletChains {
public:
    virtual ~IWalletChains() = default;

    // Keys and addresses (no network).
    // Bitcoin: compressed public key (lower-case hex) and the addresses; element 1 is
    // the P2SH-P2WPKH address. Raises for a key that is not 32 bytes.
    virtual void genBTC_ver2(const std::string& key, std::string& PubKey, std::vector<std::string>& Addresses) = 0;
    // EVM: uncompressed public key in lower-case hex, and the EIP-55 address.
    virtual std::string RestorePublicKey(const std::string& key) = 0;
    virtual std::string genETH(const std::string& key) = 0;
    // Solana: "1" on success with the public key (upper-case hex), the Base58 address,
    // the secret key as Base58 text and as 64 bytes.
    virtual std::string GetPublicKeyAndAddressSolana(const TBytes& seed, std::string& StrPublicKey,
                                                     std::string& StrAddress, std::string& PrivKeySolana,
                                                     TBytes& BytesPrivKeySolana) = 0;

    // True when address is usable on the chain (0 Bitcoin, 2 Ethereum, 3 Solana, 4 BNB
    // Smart Chain): Bitcoin decodes to an output script, EVM is "0x" + 40 hex digits,
    // Solana decodes to 32 bytes.
    virtual bool IsCorrectAddress(int chain, const std::string& address) = 0;
    // Satoshi of an amount in bitcoin (rounded as the Bitcoin transaction builder does).
    virtual int64_t BTCtoSatoshi(double amount) = 0;
    // True when an EVM transfer amount is 0 in the chain's base units (contract empty:
    // the coin; otherwise the token of that contract). May ask the network for the
    // token's decimals; an unknown answer gives false (the send then decides).
    virtual bool EvmAmountIsZero(int chain, const std::string& contract, double amount) = 0;

    // Bitcoin.
    virtual double btc_getAccoutBalance(const std::string& address) = 0;
    virtual std::string GetSignedBTCTransaction(const std::string& SenderAddress, const std::string& ReceiverAddress,
                                                double AMount, double Fee, const std::string& PubKey,
                                                const std::string& PrivKey) = 0;
    virtual std::string btc_sendRawTransaction(const std::string& signedTxStr) = 0;
    virtual TTxStatus btc_getTxOutcome(const std::string& txHash) = 0;

    // Ethereum.
    virtual double eth_getAccoutBalance(const std::string& address) = 0;
    virtual double eth_balanceOfToken(const std::string& contractAddress, const std::string& ownerAddress) = 0;
    virtual bool eth_getFeeEstimates(double& ethFee, double& firstTokenFee, double& secondTokenFee) = 0;
    virtual std::string eth_sendEth(const std::string& senderAddress, const std::string& privateKey,
                                    const std::string& receiverAddress, double amount) = 0;
    virtual std::string eth_sendTokens(const std::string& contractAddress, const std::string& senderAddress,
                                       const std::string& privateKey, const std::string& receiverAddress, double amount,
                                       double feeLimit) = 0;
    virtual TTxStatus eth_getTxOutcome(const std::string& txid) = 0;

    // BNB Smart Chain.
    virtual double bsc_getAccoutBalance(const std::string& address) = 0;
    virtual double bsc_balanceOfToken(const std::string& contractAddress, const std::string& ownerAddress) = 0;
    virtual std::string bsc_sendBNB(const std::string& senderAddress, const std::string& privateKey,
                                    const std::string& receiverAddress, double amount) = 0;
    virtual std::string bsc_sendTokens(const std::string& contractAddress, const std::string& senderAddress,
                                       const std::string& privateKey, const std::string& receiverAddress,
                                       double amount) = 0;
    virtual TTxStatus bsc_getTxOutcome(const std::string& txid) = 0;

    // Solana.
    virtual double GetSolanaBalanceUsingAPISolana(const std::string& WalletAddress) = 0;
    virtual std::string GetRecentBlockhash() = 0;
    virtual TBytes CreateRawTransactionSolana3(const std::string& SenderAddress, const std::string& ReceiverAddress,
                                               uint64_t Amount, const std::string& RecentBlockhash) = 0;
    virtual TBytes SignRawTransactionSolana2(const TBytes& MessageBytes, const TBytes& PrivateKey) = 0;
    virtual bool SendSolanaTransaction_3(const std::string& signedTx, std::string& TxHash) = 0;
    virtual TTxStatus GetSolanaTxOutcome(const std::string& TxHash) = 0;

    // Messages that a chain operation wants shown (for example the Solana send's
    // "HTTP request failed: ..." or the Bitcoin builder's own messages), gathered while
    // it ran on the worker thread; taken (and cleared) by the panel after each call, so
    // they are shown in the order a blocking call would have shown them.
    virtual std::vector<std::string> TakeMessages() { return {}; }

    // After a send that returned no hash (btc_sendRawTransaction, eth_sendEth,
    // eth_sendTokens, bsc_sendBNB, bsc_sendTokens, SendSolanaTransaction_3): the
    // transaction's own hash, computed locally in the form its status check takes, when
    // the send request was made and no answer refused it (time-out, dropped connection,
    // an error status without the service's error), so that it may still have reached the
    // network; empty otherwise. Taken (and cleared) by the panel after each transfer.
    virtual std::string TakeUnconfirmedSendHash() { return {}; }
};

// Raised by a runner to the caller of a query (RunQuery, Finish) whose window was closed
// while it waited: the answer is dropped and the handler ends without another step or
// message. Not a std::exception, so that the handlers' turning of a failed call into its
// failure message lets it pass.
struct TCallAbandoned {};

// Runs chain calls. The windows' implementation runs work on a worker thread while the
// window thread keeps painting and takes no input, and returns when work has ended;
// an exception of work is raised again in the caller. The default runs work in place.
class IChainCallRunner {
public:
    virtual ~IChainCallRunner() = default;
    virtual void Run(const std::function<void()>& work) = 0;
    // A call that changes nothing (a balance, a status, the commission): as Run, except
    // that the window may be closed while it runs. Abandon then cuts its requests, and
    // RunQuery raises TCallAbandoned when work has returned.
    virtual void RunQuery(const std::function<void()>& work) { Run(work); }
    // A call that does not hold the window: Start returns at once while work runs off the
    // window thread, and the window keeps taking input. When work has ended, done runs on
    // the window thread: from its event queue, or from Finish, whichever comes first, and
    // once only. One started call at a time; work must not throw. A runner destroyed with
    // a call started waits for work and drops done. The default runs both in place.
    virtual void Start(std::function<void()> work, std::function<void()> done) {
        work();
        done();
    }
    // Waits for the started call's work, as RunQuery waits (the window may be closed
    // meanwhile), and runs its done now if it has not run yet; nothing when no call is
    // started. A started call abandoned during the wait raises TCallAbandoned.
    virtual void Finish() {}
    // The window is closing: the queries in flight (a RunQuery, the started call) are
    // abandoned: their requests are cut, a started call's done is dropped, and a RunQuery
    // or Finish waiting for one raises TCallAbandoned. Run's calls (a transfer) are never
    // cut. Later calls run as before.
    virtual void Abandon() {}
};

class TInlineCallRunner : public IChainCallRunner {
public:
    void Run(const std::function<void()>& work) override { work(); }
};

}  // namespace zd::wallet
