/*
 * Builds, signs and sends BNB Smart Chain coin and token transfers, and reads balances, nonces and
 * transaction status, all through the explorer base class TEvmExplorer. A send runs in a fixed
 * order. The builder checks the addresses, fetches the gas price and the "latest" nonce, converts
 * the amount to base units and writes a JSON description. SignAndSend then passes that text to
 * bsc_signTransaction_not_Node and the base class's send. Each builder first sets the outcome to
 * NotSent. Amount conversions leave the process-wide TBigAmount rounding mode as they find it.
 */
#include "chains/evm/bsc.h"

#include "chains/evm/EvmTransfer.h"
#include "chains/evm/evm.tx.h"
#include "chains/evm/evm.types.h"

namespace bsc {
namespace {

// Chain id given to the legacy signer. kChainIdMember writes the same 56 as "0x38", so the two
// values must change together.
constexpr uint64_t kChainId = 56;
// The chain id member of a transfer description (name and value as this chain writes them).
constexpr evm::TChainIdMember kChainIdMember = {"chainId", "0x38"};

using evm::SetOutcome;

}  // namespace

// Worked: 0.5 / 1e-18 = 5e17, so 0.5 BNB gives 500000000000000000 wei. The integer step follows
// whichever rounding mode TBigAmount holds at the time.
TBigAmount coinAmountToWei(double amount) {
    // long double is the x87 extended format on x86-64, the precision the scaling is
    // defined in; the quotient is rounded to a double before the integer conversion.
    double quotient = static_cast<double>(static_cast<long double>(amount) / 1e-18L);
    return TBigAmount::FromDouble(quotient);
}

// Every multiplication rounds to a double. For example, 1.5 with 6 decimals goes 15, 150, … and
// ends at 1500000. With 0 or negative decimals the loop does not run and the amount is converted
// unscaled.
TBigAmount tokenAmountToUnits(double amount, int decimals) {
    double scaled = amount;
    for (int i = 0; i < decimals; ++i) scaled = scaled * 10;
    return TBigAmount::FromDouble(scaled);
}

// A negative value is refused before any scaling; the hex of the units is then padded to a
// 64-digit word.
std::string parameterFromDouble(double value, int decimals) {
    evm::RequireNonNegativeAmount(value);
    return evm::PadTo64(tokenAmountToUnits(value, decimals).ToHex());
}

bool isCorrect_BSC_Address(const std::string& Addr) { return evm::isValidAddress(Addr); }

TBscClient::TBscClient(zd::HttpClient& http, evm::TExplorerConfig config)
    : evm::TEvmExplorer(http, std::move(config)) {}

std::string TBscClient::gasPriceHexStr() { return gasPriceQuery(); }

double TBscClient::bsc_getAccoutBalance(const std::string& address) {
    if (!isCorrect_BSC_Address(address)) return -1;
    std::optional<TBigAmount> wei = coinBalanceQuery(address);
    if (!wei) return -1;
    try {
        return wei->ToDouble() * 1e-18;
    } catch (...) {
        return -1;
    }
}

// With the tag "latest", transactions that are still pending do not raise the nonce returned here.
std::string TBscClient::getNonceHexStr(const std::string& address) { return nonceQuery(address, "latest"); }

double TBscClient::bsc_balanceOfToken(const std::string& contractAddress, const std::string& ownerAddress) {
    return balanceOfToken(contractAddress, ownerAddress);
}

std::string TBscClient::bsc_getTransferBNBTx(const std::string& senderAddress, const std::string& receiverAddress,
                                             double amount, TSendOutcome* outcome) {
    // Set before any check, so every early empty return below reports NotSent.
    SetOutcome(outcome, TSendOutcome::NotSent);
    if (!isCorrect_BSC_Address(senderAddress) || !isCorrect_BSC_Address(receiverAddress)) return std::string();
    std::string gasPrice = gasPriceHexStr();
    // An empty or non-"0x" gas price ends the build before the nonce query is made.
    if (!evm::Starts0x(gasPrice)) return std::string();
    std::string nonce = getNonceHexStr(senderAddress);
    if (!evm::Starts0x(nonce)) return std::string();
    // The conversion is deferred into PositiveUnits along with the outcome pointer. An empty
    // optional ends the build with an empty string.
    std::optional<TBigAmount> wei = evm::PositiveUnits([&] { return coinAmountToWei(amount); }, outcome);
    if (!wei) return std::string();
    return evm::CoinTransferDescription(senderAddress, receiverAddress, kCoinGasLimit, gasPrice, nonce, kChainIdMember,
                                        *wei);
}

std::string TBscClient::bsc_getTransferTokensTx(const std::string& contractAddress, const std::string& senderAddress,
                                                const std::string& receiverAddress, double amount,
                                                TSendOutcome* outcome) {
    SetOutcome(outcome, TSendOutcome::NotSent);
    if (!isCorrect_BSC_Address(contractAddress) || !isCorrect_BSC_Address(senderAddress) ||
        !isCorrect_BSC_Address(receiverAddress))
        return std::string();
    std::string gasPrice = gasPriceHexStr();
    if (!evm::Starts0x(gasPrice)) return std::string();
    std::string nonce = getNonceHexStr(senderAddress);
    if (!evm::Starts0x(nonce)) return std::string();
    // A negative count from the decimals query marks a failed lookup and stops the build before
    // the amount is scaled.
    int decimals = tokenDecimals(contractAddress);
    if (decimals < 0) return std::string();
    std::optional<TBigAmount> units = evm::PositiveUnits([&] { return tokenAmountToUnits(amount, decimals); }, outcome);
    if (!units) return std::string();
    return evm::TokenTransferDescription(contractAddress, senderAddress, receiverAddress, kTokenGasLimit, gasPrice,
                                         nonce, kChainIdMember, *units);
}

std::string TBscClient::bsc_signTransaction_not_Node(const std::string& rawTxStr, const std::string& senderAddress,
                                                     const std::string& privateKey) {
    (void)senderAddress;  // the key alone decides the sender
    // The JSON and the key are read together, and the sender is taken from the key. An empty
    // optional gives an empty result.
    std::optional<evm::TTransferFields> tx = evm::ReadTransferDescription(rawTxStr, privateKey);
    if (!tx) return std::string();
    // Stays empty unless the signer's result is ok, so a signing failure returns an empty string
    // rather than throwing.
    std::string signedTx;
    // Legacy EIP-155 transaction: the gas price as written.
    evm::signTransactionLegacy(kChainId, tx->Nonce, tx->Key, evm::TAddress(tx->To.substr(0, 255)), tx->Value, tx->Data,
                               tx->GasPrice, tx->Gas)
        ->ifOk([&](const std::string& text) { signedTx = text; });
    return signedTx;
}

std::string TBscClient::bsc_sendRawTransaction(const std::string& signedTxStr) {
    return sendRawTransaction(signedTxStr);
}

bool TBscClient::bsc_getTxStatus(const std::string& txid) { return getTxStatus(txid); }

// The signer callback captures the sender and key by reference and signs each description with
// bsc_signTransaction_not_Node.
std::string TBscClient::SignAndSend(std::string description, const std::string& senderAddress,
                                    const std::string& privateKey, TSendOutcome* outcome) {
    // No send lock on this chain.
    return evm::SignAndSend(
        *this, std::move(description),
        [&](const std::string& text) { return bsc_signTransaction_not_Node(text, senderAddress, privateKey); },
        outcome);
}

std::string TBscClient::bsc_sendBNB(const std::string& senderAddress, const std::string& privateKey,
                                    const std::string& receiverAddress, double amount, TSendOutcome* outcome) {
    // The description is built before SignAndSend runs, and both steps get the same outcome
    // pointer. The caller therefore sees whatever the last step wrote.
    return SignAndSend(bsc_getTransferBNBTx(senderAddress, receiverAddress, amount, outcome), senderAddress, privateKey,
                       outcome);
}

std::string TBscClient::bsc_sendTokens(const std::string& contractAddress, const std::string& senderAddress,
                                       const std::string& privateKey, const std::string& receiverAddress, double amount,
                                       TSendOutcome* outcome) {
    return SignAndSend(bsc_getTransferTokensTx(contractAddress, senderAddress, receiverAddress, amount, outcome),
                       senderAddress, privateKey, outcome);
}

}  // namespace bsc
