/*
 * Builds the JSON transfer descriptions that the chain clients sign, and reads one back into the
 * fields a signer needs. DescriptionHead writes the five members every description starts with.
 * The coin and token builders then add the chain id and either "value" or the call "data". The
 * ordered JSON keeps that insertion order in the dumped text. ReadTransferDescription parses such
 * a text, converting each amount with TBigAmount::Parse and building the key before checking "to".
 */
#include "chains/evm/EvmTransfer.h"

#include "platform/Json.h"

namespace evm {
namespace {

// ERC-20 "transfer(address,uint256)" selector and the zeros that pad the receiver's 20
// bytes to a 32-byte word.
constexpr const char* kTransferCall = "0xa9059cbb000000000000000000000000";

// The members every transfer description starts with, in their order.
zd::OrderedJson DescriptionHead(const std::string& senderAddress, const std::string& to, const char* gasLimit,
                                const std::string& gasPrice, const std::string& nonce) {
    // An ordered JSON object, so dump() writes the members in the order they are set here.
    zd::OrderedJson tx;
    tx["from"] = senderAddress;
    tx["to"] = to;
    tx["gas"] = gasLimit;
    tx["gasPrice"] = gasPrice;
    tx["nonce"] = nonce;
    return tx;
}

}  // namespace

std::string PadTo64(const std::string& digits) {
    // Worked example: "3e8" (3 characters) gets 61 zeros in front, giving 64 characters; a text of
    // 64 or more characters comes back as it is.
    return digits.size() >= 64 ? digits : std::string(64 - digits.size(), '0') + digits;
}

void RequireNonNegativeAmount(double value) {
    if (value < 0) throw EBigAmountConvertError("A negative amount cannot be a contract call parameter");
}

std::string CoinTransferDescription(const std::string& senderAddress, const std::string& receiverAddress,
                                    const char* gasLimit, const std::string& gasPrice, const std::string& nonce,
                                    TChainIdMember chainId, const TBigAmount& wei) {
    zd::OrderedJson tx = DescriptionHead(senderAddress, receiverAddress, gasLimit, gasPrice, nonce);
    tx[chainId.Name] = chainId.Value;
    // The wei amount goes in as "0x" followed by ToHex's digits, after the chain id member.
    tx["value"] = "0x" + wei.ToHex();
    return tx.dump();
}

std::string TokenTransferDescription(const std::string& contractAddress, const std::string& senderAddress,
                                     const std::string& receiverAddress, const char* gasLimit,
                                     const std::string& gasPrice, const std::string& nonce, TChainIdMember chainId,
                                     const TBigAmount& units) {
    zd::OrderedJson tx = DescriptionHead(senderAddress, contractAddress, gasLimit, gasPrice, nonce);
    // Call data: the 34-character selector-and-padding prefix, the receiver without its "0x", then
    // the amount padded to one 64-digit word; a 42-character receiver gives 138 characters.
    // substr(2) raises std::out_of_range for a receiver shorter than two characters.
    tx["data"] = kTransferCall + receiverAddress.substr(2) + PadTo64(units.ToHex());
    // Here the chain id follows "data", whereas the coin description puts it before "value".
    tx[chainId.Name] = chainId.Value;
    return tx.dump();
}

std::optional<TTransferFields> ReadTransferDescription(const std::string& rawTxStr, const std::string& privateKey) {
    std::optional<zd::Json> tx = zd::JsonParse(rawTxStr);
    if (!tx || !tx->is_object()) return std::nullopt;
    // at() raises for a missing member, so a description without "nonce", "gasPrice" or "gas"
    // raises rather than giving nothing.
    TBigAmount nonce = TBigAmount::Parse(tx->at("nonce").get<std::string>());
    TPrivateKey key(privateKey);
    std::string to = tx->at("to").get<std::string>();
    TBigAmount value = TBigAmount::Parse(zd::JsonGet(*tx, "value", "0x0"));
    std::string data = zd::JsonGet(*tx, "data", "");
    TBigAmount gasPrice = TBigAmount::Parse(tx->at("gasPrice").get<std::string>());
    TBigAmount gas = TBigAmount::Parse(tx->at("gas").get<std::string>());
    // The address is checked only after every amount is parsed and the key is built, so a bad
    // amount or key raises even when "to" would be refused.
    if (!isValidAddress(to)) return std::nullopt;
    return TTransferFields{nonce, key, to, value, gasPrice, gas, data};
}

}  // namespace evm
