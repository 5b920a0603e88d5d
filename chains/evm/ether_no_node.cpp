/*
 * Ethereum mainnet client on TEvmExplorer. It covers amount scaling into base units, a gas price
 * raised by 1.5x, fee estimates, transfer descriptions, type-2 signing and a locked send path. A
 * send goes from eth_sendEth or eth_sendTokens to SendLocked. SendLocked clears the unconfirmed
 * hash, takes the per-address named lock, and only then calls the builder, so the gas price and
 * the "pending" nonce are read under the lock. The description then passes through
 * eth_signTransaction and evm::SignAndSend. doubleToBigint sets the TBigAmount rounding mode to
 * Round on every call, which also governs later BNB conversions in the process.
 */
#include "chains/evm/ether_no_node.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "chains/evm/EvmTransfer.h"
#include "chains/evm/evm.tx.h"
#include "chains/evm/evm.types.h"

namespace ether_no_node {
namespace {

// The chain id member of a transfer description (name and value as this chain writes them).
constexpr evm::TChainIdMember kChainIdMember = {"chainID", "0x1"};

using evm::SetOutcome;

}  // namespace

// At most ten factors of 10 are applied in doubles; the rest are applied exactly to the integer.
// Example: 1.5 with 18 decimals gives d1 = 10 and d2 = 8, so scaled = 15000000000, which eight
// exact multiplications turn into 1500000000000000000. With negative decimals, d1 is negative and
// d2 is 0, so both loops are skipped.
TBigAmount doubleToBigint(double value, int decimals) {
    int d1 = std::min(decimals, 10);
    int d2 = decimals - d1;
    double scaled = value;
    for (int i = 0; i < d1; ++i) scaled = scaled * 10;
    // Set on each call, so a mode changed elsewhere between calls is put back to Round before this
    // conversion.
    TBigAmount::SetRoundingMode(evm::TRoundingMode::Round);
    TBigAmount units = TBigAmount::FromDouble(scaled);
    for (int i = 0; i < d2; ++i) units = units.Multiply(10);
    return units;
}

std::string parameterFromDouble(double value, int decimals) {
    evm::RequireNonNegativeAmount(value);
    return evm::PadTo64(doubleToBigint(value, decimals).ToHex());
}

bool isCorrectEtherAddress(const std::string& Addr) { return evm::isValidAddress(Addr); }

std::unique_ptr<zd::NamedLock> create_mutex(const std::string& address) {
    if (!isCorrectEtherAddress(address)) return nullptr;
    // Example: "0xAbC…" gives "mtx_send_0xabc…", so different case spellings of one address share
    // one lock. The lock is only constructed here, not taken.
    std::string name = "mtx_send_" + address;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    try {
        // A NamedLockError from construction becomes null, which SendLocked treats as not sent.
        return std::make_unique<zd::NamedLock>(name);
    } catch (const zd::NamedLockError&) {
        return nullptr;
    }
}

TEtherClient::TEtherClient(zd::HttpClient& http, evm::TExplorerConfig config)
    : evm::TEvmExplorer(http, std::move(config)) {}

std::string TEtherClient::gasPriceHexStr() {
    std::string price = gasPriceQuery();
    if (price.empty()) return std::string();
    try {
        TBigAmount network = TBigAmount::Parse(price);
        if (network.Sign() < 0) return std::string();
        // Example: a network price of 20000000000 wei becomes 30000000000. The product passes
        // through a double and FromDouble converts it in the current mode.
        TBigAmount raised = TBigAmount::FromDouble(network.ToDouble() * 1.5);
        return "0x" + raised.ToHex();
    } catch (const std::exception&) {
        // Parse and conversion exceptions become an empty result, which the callers' Starts0x
        // checks reject.
        return std::string();
    }
}

double TEtherClient::eth_gasPrice() {
    std::string price = gasPriceHexStr();
    if (!evm::Starts0x(price)) return -1;
    // A bare "0x" is answered as a price of 0 without parsing.
    if (price == "0x") return 0;
    // Wei to ETH: 30000000000 wei × 1e-18 = 3e-8 ETH per gas unit.
    return TBigAmount::Parse(price).ToDouble() * 1e-18;
}

bool TEtherClient::eth_getFeeEstimates(double& ethFee, double& firstTokenFee, double& secondTokenFee) {
    double price = eth_gasPrice();
    // !(price > 0) also rejects -1 and NaN. Example: 3e-8 × 21000 = 6.3e-4 ETH for a coin
    // transfer.
    if (!(price > 0)) return false;
    ethFee = price * kCoinFeeGas;
    firstTokenFee = price * kFirstTokenFeeGas;
    secondTokenFee = price * kSecondTokenFeeGas;
    return true;
}

double TEtherClient::eth_getAccoutBalance(const std::string& address) {
    if (!isCorrectEtherAddress(address)) return -1;
    std::optional<TBigAmount> wei = coinBalanceQuery(address);
    if (!wei) return -1;
    return wei->ToDouble() * 1e-18;
}

// "pending" counts sent but unmined transactions, so sends made one after another under the lock
// read increasing nonces.
std::string TEtherClient::getNonceHexStr(const std::string& address) { return nonceQuery(address, "pending"); }

double TEtherClient::eth_balanceOfToken(const std::string& contractAddress, const std::string& ownerAddress) {
    return balanceOfToken(contractAddress, ownerAddress);
}

std::string TEtherClient::eth_getTransferEthTx(const std::string& senderAddress, const std::string& receiverAddress,
                                               double amount, TSendOutcome* outcome) {
    // Set before any check, so every early empty return reports NotSent.
    SetOutcome(outcome, TSendOutcome::NotSent);
    if (!isCorrectEtherAddress(senderAddress) || !isCorrectEtherAddress(receiverAddress)) return std::string();
    std::string gasPrice = gasPriceHexStr();
    if (!evm::Starts0x(gasPrice)) return std::string();
    std::string nonce = getNonceHexStr(senderAddress);
    if (!evm::Starts0x(nonce)) return std::string();
    std::optional<TBigAmount> wei = evm::PositiveUnits([&] { return doubleToBigint(amount, 18); }, outcome);
    if (!wei) return std::string();
    return evm::CoinTransferDescription(senderAddress, receiverAddress, kCoinGasLimit, gasPrice, nonce, kChainIdMember,
                                        *wei);
}

std::string TEtherClient::eth_getTransferTokensTx(const std::string& contractAddress, const std::string& senderAddress,
                                                  const std::string& receiverAddress, double amount, double feeLimit,
                                                  TSendOutcome* outcome) {
    SetOutcome(outcome, TSendOutcome::NotSent);
    if (!isCorrectEtherAddress(contractAddress) || !isCorrectEtherAddress(senderAddress) ||
        !isCorrectEtherAddress(receiverAddress))
        return std::string();
    std::string gasPrice = gasPriceHexStr();
    if (!evm::Starts0x(gasPrice)) return std::string();
    // A feeLimit of 0 or below skips the check. Example: a raised price of 30000000000 wei gives
    // 3e-8 × 63200 = 0.001896 ETH, which is refused when feeLimit is 0.001.
    if (feeLimit > 0) {
        // The check counts 63200 gas although the transaction may use up to 100000.
        double fee = TBigAmount::Parse(gasPrice).ToDouble() * 1e-18 * kFirstTokenFeeGas;
        if (fee > feeLimit) return std::string();
    }
    std::string nonce = getNonceHexStr(senderAddress);
    if (!evm::Starts0x(nonce)) return std::string();
    int decimals = tokenDecimals(contractAddress);
    // A negative decimals count marks a failed token query and ends the build.
    if (decimals < 0) return std::string();
    std::optional<TBigAmount> units = evm::PositiveUnits([&] { return doubleToBigint(amount, decimals); }, outcome);
    if (!units) return std::string();
    return evm::TokenTransferDescription(contractAddress, senderAddress, receiverAddress, kTokenGasLimit, gasPrice,
                                         nonce, kChainIdMember, *units);
}

std::string TEtherClient::eth_signTransaction(const std::string& rawTxStr, const std::string& senderAddress,
                                              const std::string& privateKey) {
    (void)senderAddress;  // the key alone decides the sender
    // The JSON and the key are read together, and the sender is taken from the key. An empty
    // optional gives an empty result.
    std::optional<evm::TTransferFields> tx = evm::ReadTransferDescription(rawTxStr, privateKey);
    if (!tx) return std::string();
    // Stays empty unless the signer's result is ok.
    std::string signedTx;
    // Type-2 transaction: a priority fee of 1 wei, the description's gas price as the
    // maximum fee.
    evm::signTransactionType2(1, tx->Nonce, tx->Key, evm::TAddress(tx->To.substr(0, 255)), tx->Value, tx->Data,
                              TBigAmount::FromInt(1), tx->GasPrice, tx->Gas)
        ->ifOk([&](const std::string& text) { signedTx = text; });
    return signedTx;
}

std::string TEtherClient::eth_sendRawTransaction(const std::string& signedTxStr) {
    return sendRawTransaction(signedTxStr);
}

bool TEtherClient::eth_getTxStatus(const std::string& txid) { return getTxStatus(txid); }

template <class Build>
std::string TEtherClient::SendLocked(const std::string& senderAddress, const std::string& privateKey,
                                     TSendOutcome* outcome, Build build) {
    // NotSent is set and the old unconfirmed hash is cleared before anything can fail, so an early
    // return never shows a previous send's hash.
    SetOutcome(outcome, TSendOutcome::NotSent);
    ClearUnconfirmedSendHash();
    std::unique_ptr<zd::NamedLock> lock = create_mutex(senderAddress);
    // A null lock, caused by a bad address or an unusable lock folder, ends the send before
    // anything is built.
    if (!lock) return std::string();
    try {
        // A timeout returning false and a NamedLockError both end as not sent.
        if (!lock->Lock(Config().SendLockTimeoutMs)) return std::string();
    } catch (const zd::NamedLockError&) {
        return std::string();
    }
    // The lock is released when it goes out of scope, on every path.
    return evm::SignAndSend(
        *this, build(), [&](const std::string& text) { return eth_signTransaction(text, senderAddress, privateKey); },
        outcome);
}

std::string TEtherClient::eth_sendEth(const std::string& senderAddress, const std::string& privateKey,
                                      const std::string& receiverAddress, double amount, TSendOutcome* outcome) {
    // The builder is a lambda so that it runs inside SendLocked after the lock is taken, not when
    // this call is made.
    return SendLocked(senderAddress, privateKey, outcome,
                      [&] { return eth_getTransferEthTx(senderAddress, receiverAddress, amount, outcome); });
}

std::string TEtherClient::eth_sendTokens(const std::string& contractAddress, const std::string& senderAddress,
                                         const std::string& privateKey, const std::string& receiverAddress,
                                         double amount, double feeLimit, TSendOutcome* outcome) {
    return SendLocked(senderAddress, privateKey, outcome, [&] {
        // The fee limit check also runs under the lock, on the gas price fetched there.
        return eth_getTransferTokensTx(contractAddress, senderAddress, receiverAddress, amount, feeLimit, outcome);
    });
}

}  // namespace ether_no_node
