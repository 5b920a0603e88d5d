#include "chains/evm/ether_no_node.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "chains/evm/evm.tx.h"
#include "chains/evm/evm.types.h"
#include "platform/Bytes.h"

namespace ether_no_node {
namespace {

constexpr const char* kTransferCall = "0xa9059cbb000000000000000000000000";

void SetOutcome(TSendOutcome* outcome, TSendOutcome value) {
    if (outcome) *outcome = value;
}

std::string PadTo64(const std::string& digits) {
    return digits.size() >= 64 ? digits : std::string(64 - digits.size(), '0') + digits;
}

}  // namespace

TBigAmount doubleToBigint(double value, int decimals) {
    int d1 = std::min(decimals, 10);
    int d2 = decimals - d1;
    double scaled = value;
    for (int i = 0; i < d1; ++i) scaled = scaled * 10;
    TBigAmount::SetRoundingMode(evm::TRoundingMode::Round);
    TBigAmount units = TBigAmount::FromDouble(scaled);
    for (int i = 0; i < d2; ++i) units = units.Multiply(10);
    return units;
}

std::string parameterFromDouble(double value, int decimals) { return PadTo64(doubleToBigint(value, decimals).ToHex()); }

bool isCorrectEtherAddress(const std::string& Addr) { return evm::isValidAddress(Addr) && Addr[1] == 'x'; }

std::unique_ptr<zd::NamedLock> create_mutex(const std::string& address) {
    if (!isCorrectEtherAddress(address)) return nullptr;
    std::string name = "mtx_send_" + address;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    try {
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
        TBigAmount raised = TBigAmount::FromDouble(network.ToDouble() * 1.5);
        return "0x" + raised.ToHex();
    } catch (const std::exception&) {
        return std::string();
    }
}

double TEtherClient::eth_gasPrice() {
    std::string price = gasPriceHexStr();
    if (!evm::Starts0x(price)) return -1;
    if (price == "0x") return 0;
    return TBigAmount::Parse(price).ToDouble() * 1e-18;
}

bool TEtherClient::eth_getFeeEstimates(double& ethFee, double& firstTokenFee, double& secondTokenFee) {
    double price = eth_gasPrice();
    if (!(price > 0)) return false;
    ethFee = price * kCoinFeeGas;
    firstTokenFee = price * kFirstTokenFeeGas;
    secondTokenFee = price * kSecondTokenFeeGas;
    return true;
}

double TEtherClient::eth_getAccoutBalance(const std::string& address) {
    if (!isCorrectEtherAddress(address)) return -1;
    std::optional<zd::Json> answer = Query(
        {{"module", "account"}, {"action", "balance"}, {"tag", "latest"}, {"address", address}});
    if (!answer) return -1;
    TBigAmount wei = TBigAmount::Parse(zd::JsonGet(*answer, "result", "-1"));
    return wei.ToDouble() * 1e-18;
}

std::string TEtherClient::getNonceHexStr(const std::string& address) { return nonceQuery(address, "pending"); }

double TEtherClient::eth_balanceOfToken(const std::string& contractAddress, const std::string& ownerAddress) {
    return balanceOfToken(contractAddress, ownerAddress);
}

std::string TEtherClient::eth_getTransferEthTx(const std::string& senderAddress, const std::string& receiverAddress,
                                               double amount, TSendOutcome* outcome) {
    SetOutcome(outcome, TSendOutcome::NotSent);
    if (!isCorrectEtherAddress(senderAddress) || !isCorrectEtherAddress(receiverAddress)) return std::string();
    std::string gasPrice = gasPriceHexStr();
    if (!evm::Starts0x(gasPrice)) return std::string();
    std::string nonce = getNonceHexStr(senderAddress);
    if (!evm::Starts0x(nonce)) return std::string();
    TBigAmount wei;
    try {
        wei = doubleToBigint(amount, 18);
    } catch (const evm::EBigAmountConvertError&) {
        return std::string();
    }
    // A transfer of nothing would only pay gas.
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
    tx["chainID"] = "0x1";
    tx["value"] = "0x" + wei.ToHex();
    return tx.dump();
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
    if (feeLimit > 0) {
        // The check counts 63200 gas although the transaction may use up to 100000.
        double fee = TBigAmount::Parse(gasPrice).ToDouble() * 1e-18 * kFirstTokenFeeGas;
        if (fee > feeLimit) return std::string();
    }
    std::string nonce = getNonceHexStr(senderAddress);
    if (!evm::Starts0x(nonce)) return std::string();
    int decimals = tokenDecimals(contractAddress);
    if (decimals < 0) return std::string();
    TBigAmount units;
    try {
        units = doubleToBigint(amount, decimals);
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
    tx["chainID"] = "0x1";
    return tx.dump();
}

std::string TEtherClient::eth_signTransaction(const std::string& rawTxStr, const std::string& senderAddress,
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
    if (!isCorrectEtherAddress(to)) return std::string();
    std::string signedTx;
    evm::signTransactionType2(1, nonce, key, evm::TAddress(to.substr(0, 255)), value, data, TBigAmount::FromInt(1),
                              gasPrice, gas)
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
    SetOutcome(outcome, TSendOutcome::NotSent);
    std::unique_ptr<zd::NamedLock> lock = create_mutex(senderAddress);
    if (!lock) return std::string();
    try {
        if (!lock->Lock(Config().SendLockTimeoutMs)) return std::string();
    } catch (const zd::NamedLockError&) {
        return std::string();
    }
    // The lock is released when it goes out of scope, on every path.
    std::string description = build();
    if (description.empty()) return std::string();
    std::string signedTx;
    try {
        signedTx = eth_signTransaction(description, senderAddress, privateKey);
    } catch (...) {
        ZeroString(description);
        throw;
    }
    ZeroString(description);
    if (signedTx.empty()) return std::string();
    std::string hash = eth_sendRawTransaction(signedTx);
    ZeroString(signedTx);
    if (!hash.empty()) SetOutcome(outcome, TSendOutcome::Sent);
    return hash;
}

std::string TEtherClient::eth_sendEth(const std::string& senderAddress, const std::string& privateKey,
                                      const std::string& receiverAddress, double amount, TSendOutcome* outcome) {
    return SendLocked(senderAddress, privateKey, outcome,
                      [&] { return eth_getTransferEthTx(senderAddress, receiverAddress, amount, outcome); });
}

std::string TEtherClient::eth_sendTokens(const std::string& contractAddress, const std::string& senderAddress,
                                         const std::string& privateKey, const std::string& receiverAddress,
                                         double amount, double feeLimit, TSendOutcome* outcome) {
    return SendLocked(senderAddress, privateKey, outcome, [&] {
        return eth_getTransferTokensTx(contractAddress, senderAddress, receiverAddress, amount, feeLimit, outcome);
    });
}

}  // namespace ether_no_node
