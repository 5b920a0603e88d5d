#pragma once
// The BNB Smart Chain mainnet client (chain id 56), the twin of the Ethereum client
// (ether_no_node.h) over the same explorer "api" interface. Differences: the nonce is
// asked with the tag "latest"; the gas price goes into the transaction exactly as the
// service wrote it; transactions are legacy EIP-155; there is no fee limit, no fee
// estimate and no send lock.
//
// Amount conversions here never set the process-wide rounding mode: they use the mode in
// force, truncation toward zero until the first Ethereum amount conversion of the
// process, rounding (an exact half toward zero) after it.
#include <string>

#include "chains/evm/BigAmount.h"
#include "chains/evm/EvmExplorer.h"

namespace bsc {

using evm::TBigAmount;
using evm::TSendOutcome;

inline constexpr const char* kCoinGasLimit = "0x5208";    // 21000
inline constexpr const char* kTokenGasLimit = "0x186A0";  // 100000

// Wei of a coin amount: the amount divided by 10^-18 in extended precision, the quotient
// rounded to a double, then converted to an integer in the mode in force (the full
// precision of a double, no split of the scaling). Raises evm::EBigAmountConvertError
// for a quotient that is not finite.
TBigAmount coinAmountToWei(double amount);
// Token base units: the amount times 10 once per decimal in doubles (rounded to a double
// after each step), then converted in the mode in force.
TBigAmount tokenAmountToUnits(double amount, int decimals);
// 64 upper-case hex digits of tokenAmountToUnits, zeros in front (longer in full).
// A negative value raises evm::EBigAmountConvertError.
std::string parameterFromDouble(double value, int decimals);
// "0x" followed by 40 hex digits.
bool isCorrect_BSC_Address(const std::string& Addr);

class TBscClient : public evm::TEvmExplorer {
public:
    TBscClient(zd::HttpClient& http, evm::TExplorerConfig config);

    // The service's "result" of the gas price query, unchanged; empty when none came.
    std::string gasPriceHexStr();
    // Balance in BNB; -1 on failure (also when the conversion to a double fails). A
    // "result" that is not a number raises evm::EBigAmountConvertError.
    double bsc_getAccoutBalance(const std::string& address);
    // "result" of the nonce query with the tag "latest".
    std::string getNonceHexStr(const std::string& address);
    double bsc_balanceOfToken(const std::string& contractAddress, const std::string& ownerAddress);

    std::string bsc_getTransferBNBTx(const std::string& senderAddress, const std::string& receiverAddress,
                                     double amount, TSendOutcome* outcome = nullptr);
    std::string bsc_getTransferTokensTx(const std::string& contractAddress, const std::string& senderAddress,
                                        const std::string& receiverAddress, double amount,
                                        TSendOutcome* outcome = nullptr);
    // The signed legacy transaction text, or empty on failure; a description that lacks
    // "nonce", "to", "gasPrice" or "gas" raises.
    std::string bsc_signTransaction_not_Node(const std::string& rawTxStr, const std::string& senderAddress,
                                             const std::string& privateKey);
    std::string bsc_sendRawTransaction(const std::string& signedTxStr);
    bool bsc_getTxStatus(const std::string& txid);

    // Describe, sign, send: the hash, or empty when none came back. After an empty result
    // UnconfirmedSendHash() holds the transaction's hash when it went out and nothing
    // refused it.
    std::string bsc_sendBNB(const std::string& senderAddress, const std::string& privateKey,
                            const std::string& receiverAddress, double amount, TSendOutcome* outcome = nullptr);
    std::string bsc_sendTokens(const std::string& contractAddress, const std::string& senderAddress,
                               const std::string& privateKey, const std::string& receiverAddress, double amount,
                               TSendOutcome* outcome = nullptr);

private:
    std::string SignAndSend(std::string description, const std::string& senderAddress, const std::string& privateKey,
                            TSendOutcome* outcome);
};

}  // namespace bsc
