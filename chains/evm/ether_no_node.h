#pragma once
// The Ethereum mainnet client (chain id 1): no node of its own, every question and send
// is a GET to a block-explorer "api" interface (see EvmExplorer.h). It reads coin and
// ERC-20 balances and the gas price, gives fee estimates, builds a transfer description
// (JSON), signs it as an EIP-1559 transaction and sends it, and reports a transaction's
// status. Sends from one address are serialised across processes by the lock
// "mtx_send_" + the address in lower case.
//
// Amounts at the interface are doubles in whole ETH or token units; inside they are
// TBigAmount base units. The first amount conversion of the process switches the
// process-wide double-to-integer rounding mode from truncation to rounding, for good
// (doubleToBigint); the BNB Smart Chain conversions use whatever mode is in force.
#include <memory>
#include <string>

#include "chains/evm/BigAmount.h"
#include "chains/evm/EvmExplorer.h"
#include "platform/NamedLock.h"

namespace ether_no_node {

using evm::TBigAmount;
using evm::TSendOutcome;

// Gas limits of the two transfer kinds and the gas counts of the fee estimates.
inline constexpr const char* kCoinGasLimit = "0x5208";    // 21000
inline constexpr const char* kTokenGasLimit = "0x186A0";  // 100000
inline constexpr double kCoinFeeGas = 21000;
inline constexpr double kFirstTokenFeeGas = 63200;
inline constexpr double kSecondTokenFeeGas = 46100;

// Base units of an amount: the amount times 10, min(decimals, 10) times in doubles
// (rounded to a double after each step), then converted to an integer in the rounding
// mode "round" (nearest, an exact half toward zero), which this call makes the mode of
// the whole process; then times 10 exactly for the remaining decimals. An 18-decimal
// amount therefore keeps ten decimal places. A NaN or infinite product raises
// evm::EBigAmountConvertError.
TBigAmount doubleToBigint(double value, int decimals);
// 64 upper-case hex digits of doubleToBigint, zeros in front (a longer number in full).
// A negative value raises evm::EBigAmountConvertError.
std::string parameterFromDouble(double value, int decimals);
// "0x" followed by 40 hex digits (the "0x" in lower case).
bool isCorrectEtherAddress(const std::string& Addr);
// The send lock of an address: "mtx_send_" + the address in lower case, not yet taken;
// null for an address that is not "0x" + 40 hex digits or a lock folder that cannot be
// used.
std::unique_ptr<zd::NamedLock> create_mutex(const std::string& address);

class TEtherClient : public evm::TEvmExplorer {
public:
    TEtherClient(zd::HttpClient& http, evm::TExplorerConfig config);

    // "0x" + upper-case hex of 1.5 times the network gas price (whole part); empty on
    // failure (no answer, not a number, negative).
    std::string gasPriceHexStr();
    // That gas price in ETH per gas unit; -1 when no price came, 0 for a price of 0.
    double eth_gasPrice();
    // Balance in ETH; -1 on failure. A "result" that is not a number raises
    // evm::EBigAmountConvertError; a missing one gives -1e-18.
    double eth_getAccoutBalance(const std::string& address);
    // "result" of the nonce query with the tag "pending"; see nonceQuery.
    std::string getNonceHexStr(const std::string& address);
    // Token decimals and balance (whole units); -1 on failure.
    double eth_balanceOfToken(const std::string& contractAddress, const std::string& ownerAddress);

    // The coin transfer description, or empty on failure (outcome says why).
    std::string eth_getTransferEthTx(const std::string& senderAddress, const std::string& receiverAddress,
                                     double amount, TSendOutcome* outcome = nullptr);
    // The token transfer description, or empty on failure or when feeLimit is above 0 and
    // the fee (raised gas price x 63200) exceeds it.
    std::string eth_getTransferTokensTx(const std::string& contractAddress, const std::string& senderAddress,
                                        const std::string& receiverAddress, double amount, double feeLimit,
                                        TSendOutcome* outcome = nullptr);
    // The signed type-2 transaction text ("0x02..."), or empty on failure. A description
    // that lacks "nonce", "to", "gasPrice" or "gas" raises.
    std::string eth_signTransaction(const std::string& rawTxStr, const std::string& senderAddress,
                                    const std::string& privateKey);
    // Transaction hash, or empty.
    std::string eth_sendRawTransaction(const std::string& signedTxStr);
    // True exactly when the receipt query's outcome is Succeeded (TEvmExplorer::getTxOutcome).
    bool eth_getTxStatus(const std::string& txid);

    // Lock, describe, sign, send; the hash, or empty when none came back (also when the
    // lock stays busy for SendLockTimeoutMs). After an empty result UnconfirmedSendHash()
    // holds the transaction's hash when it went out and nothing refused it.
    std::string eth_sendEth(const std::string& senderAddress, const std::string& privateKey,
                            const std::string& receiverAddress, double amount, TSendOutcome* outcome = nullptr);
    std::string eth_sendTokens(const std::string& contractAddress, const std::string& senderAddress,
                               const std::string& privateKey, const std::string& receiverAddress, double amount,
                               double feeLimit, TSendOutcome* outcome = nullptr);

    // Fees in ETH of a coin transfer and of the two token estimates (gas price x 21000,
    // x 63200, x 46100); false, outputs untouched, when the gas price is not above 0.
    bool eth_getFeeEstimates(double& ethFee, double& firstTokenFee, double& secondTokenFee);

private:
    template <class Build>
    std::string SendLocked(const std::string& senderAddress, const std::string& privateKey, TSendOutcome* outcome,
                           Build build);
};

}  // namespace ether_no_node
