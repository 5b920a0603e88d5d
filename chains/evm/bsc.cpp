#include "chains/evm/bsc.h"

#include "chains/evm/evm.tx.h"
#include "chains/evm/evm.types.h"
#include "platform/Bytes.h"

namespace bsc {
namespace {

constexpr const char* kTransferCall = "0xa9059cbb000000000000000000000000";
constexpr uint64_t kChainId = 56;

void SetOutcome(TSendOutcome* outcome, TSendOutcome value) {
    if (outcome) *outcome = value;
}

std::string PadTo64(const std::string& digits) {
    return digits.size() >= 64 ? digits : std::string(64 - digits.size(), '0') + digits;
}

}  // namespace

TBigAmount coinAmountToWei(double amount) {
    // long double is the x87 extended format on x86-64, the precision the scaling is
    // defined in; the quotient is rounded to a double before the integer conversion.
    double quotient = static_cast<double>(static_cast<long double>(amount) / 1e-18L);
    return TBigAmount::FromDouble(quotient);
}

TBigAmount tokenAmountToUnits(double amount, int decimals) {
    double scaled = amount;
    for (int i = 0; i < decimals; ++i) scaled = scaled * 10;
    return TBigAmount::FromDouble(scaled);
}

std::string parameterFromDouble(double value, int decimals) {
    return PadTo64(tokenAmountToUnits(value, decimals).ToHex());
}

bool isCorrect_BSC_Address(const std::string& Addr) { return evm::isValidAddress(Addr) && Addr[1] == 'x'; }

TBscClient::TBscClient(zd::HttpClient& http, evm::TExplorerConfig config)
    : evm::TEvmExplorer(http, std::move(config)) {}

std::string TBscClient::gasPriceHexStr() { return gasPriceQuery(); }

double TBscClient::bsc_getAccoutBalance(const std::string& address) {
    if (!isCorrect_BSC_Address(address)) return -1;
    std::optional<zd::Json> answer = Query(
        {{"module", "account"}, {"action", "balance"}, {"tag", "latest"}, {"address", address}});
    if (!answer) return -1;
    TBigAmount wei = TBigAmount::Parse(zd::JsonGet(*answer, "result", "-1"));
    try {
        return wei.ToDouble() * 1e-18;
    } catch (...) {
        return -1;
    }
}

std::string TBscClient::getNonceHexStr(const std::string& address) { return nonceQuery(address, "latest"); }

double TBscClient::bsc_balanceOfToken(const std::string& contractAddress, const std::string& ownerAddress) {
    return balanceOfToken(contractAddress, ownerAddress);
}

std::string TBscClient::bsc_getTransferBNBTx(const std::string& senderAddress, const std::string& receiverAddress,
                                             double amount, TSendOutcome* outcome) {
    SetOutcome(outcome, TSendOutcome::NotSent);
    if (!isCorrect_BSC_Address(senderAddress) || !isCorrect_BSC_Address(receiverAddress)) return std::string();
    std::string gasPrice = gasPriceHexStr();
    if (!evm::Starts0x(gasPrice)) return std::string();
    std::string nonce = getNonceHexStr(senderAddress);
    if (!evm::Starts0x(nonce)) return std::string();
    TBigAmount wei;
    try {
        wei = coinAmountToWei(amount);
    } catch (const evm::EBigAmountConvertError&) {
        return std::string();
    }
    if (wei.Sign() <= 0) {
        SetOutcome(outcome, TSendOutcome::ZeroAmount);
        return std::string();
    }
    zd::OrderedJson tx;
    tx["from"] = senderAddress;
    tx["to"] = receiverAddress;
    tx["gas"] = kCoinGasLimit;
    tx["gasPrice"] = gasPrice;
    tx["nonce"] = nonce;
    tx["chainId"] = "0x38";
    tx["value"] = "0x" + wei.ToHex();
    return tx.dump();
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
    int decimals = tokenDecimals(contractAddress);
    if (decimals < 0) return std::string();
    TBigAmount units;
    try {
        units = tokenAmountToUnits(amount, decimals);
    } catch (const evm::EBigAmountConvertError&) {
        return std::string();
    }
    if (units.Sign() <= 0) {
        SetOutcome(outcome, TSendOutcome::ZeroAmount);
        return std::string();
    }
    zd::OrderedJson tx;
    tx["from"] = senderAddress;
    tx["to"] = contractAddress;
    tx["gas"] = kTokenGasLimit;
    tx["gasPrice"] = gasPrice;
    tx["nonce"] = nonce;
    tx["data"] = kTransferCall + receiverAddress.substr(2) + PadTo64(units.ToHex());
    tx["chainId"] = "0x38";
    return tx.dump();
}

std::string TBscClient::bsc_signTransaction_not_Node(const std::string& rawTxStr, const std::string& senderAddress,
                                                     const std::string& privateKey) {
    (void)senderAddress;  // the key alone decides the sender
    std::optional<zd::Json> tx = zd::JsonParse(rawTxStr);
    if (!tx || !tx->is_object()) return std::string();
    TBigAmount nonce = TBigAmount::Parse(tx->at("nonce").get<std::string>());
    evm::TPrivateKey key(privateKey);
    std::string to = tx->at("to").get<std::string>();
    TBigAmount value = TBigAmount::Parse(zd::JsonGet(*tx, "value", "0x0"));
    std::string data = zd::JsonGet(*tx, "data", "");
    TBigAmount gasPrice = TBigAmount::Parse(tx->at("gasPrice").get<std::string>());
    TBigAmount gas = TBigAmount::Parse(tx->at("gas").get<std::string>());
    if (!isCorrect_BSC_Address(to)) return std::string();
    std::string signedTx;
    evm::signTransactionLegacy(kChainId, nonce, key, evm::TAddress(to.substr(0, 255)), value, data, gasPrice, gas)
        ->ifOk([&](const std::string& text) { signedTx = text; });
    return signedTx;
}

std::string TBscClient::bsc_sendRawTransaction(const std::string& signedTxStr) {
    return sendRawTransaction(signedTxStr);
}

bool TBscClient::bsc_getTxStatus(const std::string& txid) { return getTxStatus(txid); }

std::string TBscClient::SignAndSend(std::string description, const std::string& senderAddress,
                                    const std::string& privateKey, TSendOutcome* outcome) {
    if (description.empty()) return std::string();
    std::string signedTx;
    try {
        signedTx = bsc_signTransaction_not_Node(description, senderAddress, privateKey);
    } catch (...) {
        ZeroString(description);
        throw;
    }
    ZeroString(description);
    if (signedTx.empty()) return std::string();
    std::string hash = bsc_sendRawTransaction(signedTx);
    ZeroString(signedTx);
    if (!hash.empty()) SetOutcome(outcome, TSendOutcome::Sent);
    return hash;
}

std::string TBscClient::bsc_sendBNB(const std::string& senderAddress, const std::string& privateKey,
                                    const std::string& receiverAddress, double amount, TSendOutcome* outcome) {
    return SignAndSend(bsc_getTransferBNBTx(senderAddress, receiverAddress, amount, outcome), senderAddress,
                       privateKey, outcome);
}

std::string TBscClient::bsc_sendTokens(const std::string& contractAddress, const std::string& senderAddress,
                                       const std::string& privateKey, const std::string& receiverAddress,
                                       double amount, TSendOutcome* outcome) {
    return SignAndSend(bsc_getTransferTokensTx(contractAddress, senderAddress, receiverAddress, amount, outcome),
                       senderAddress, privateKey, outcome);
}

}  // namespace bsc
