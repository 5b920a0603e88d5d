#pragma once
// The steps of a coin or token transfer that the Ethereum and BNB Smart Chain clients take
// the same way: the amount check, the transfer description (JSON), the reading of a
// description for signing, and the sign-then-send sequence with its wiping. What differs
// between the chains (gas price, nonce tag, amount scaling, chain id member, signing, send
// lock) stays with each client and comes in here as an argument.
#include <optional>
#include <string>

#include "chains/evm/BigAmount.h"
#include "chains/evm/EvmExplorer.h"
#include "chains/evm/evm.types.h"
#include "platform/Bytes.h"

namespace evm {

// *outcome = value when an outcome is asked for.
inline void SetOutcome(TSendOutcome* outcome, TSendOutcome value) {
    if (outcome) *outcome = value;
}

// digits with zeros in front up to 64 characters (a longer text unchanged).
std::string PadTo64(const std::string& digits);

// Raises EBigAmountConvertError for an amount below zero: a contract call's amount is an
// unsigned word, and the sign of a negative one would land inside the zero padding.
void RequireNonNegativeAmount(double value);

// The base units of a transfer amount by the chain's own conversion: nothing when the
// conversion raises EBigAmountConvertError (outcome left as it is) or when the units are
// not above 0 (outcome ZeroAmount: a transfer of nothing would only pay gas).
template <class Convert>
std::optional<TBigAmount> PositiveUnits(Convert convert, TSendOutcome* outcome) {
    TBigAmount units;
    try {
        units = convert();
    } catch (const EBigAmountConvertError&) {
        return std::nullopt;
    }
    if (units.Sign() <= 0) {
        SetOutcome(outcome, TSendOutcome::ZeroAmount);
        return std::nullopt;
    }
    return units;
}

// The member of a transfer description that names the chain: its name differs between the
// chains ("chainID", "chainId"), as does its value.
struct TChainIdMember {
    const char* Name;
    const char* Value;
};

// {"from","to","gas","gasPrice","nonce",<chain id>,"value"} of a coin transfer.
std::string CoinTransferDescription(const std::string& senderAddress, const std::string& receiverAddress,
                                    const char* gasLimit, const std::string& gasPrice, const std::string& nonce,
                                    TChainIdMember chainId, const TBigAmount& wei);
// {"from","to" (the contract),"gas","gasPrice","nonce","data",<chain id>} of an ERC-20
// transfer(receiver, units).
std::string TokenTransferDescription(const std::string& contractAddress, const std::string& senderAddress,
                                     const std::string& receiverAddress, const char* gasLimit,
                                     const std::string& gasPrice, const std::string& nonce, TChainIdMember chainId,
                                     const TBigAmount& units);

// The fields of a transfer description, read for signing.
struct TTransferFields {
    TBigAmount Nonce;
    TPrivateKey Key;
    std::string To;
    TBigAmount Value;
    TBigAmount GasPrice;
    TBigAmount Gas;
    std::string Data;
};
// Nothing when the text is not a JSON object or "to" is not "0x" + 40 hex digits. A
// description that lacks "nonce", "to", "gasPrice" or "gas" raises, and whatever reading
// the key raises passes on; "value" defaults to "0x0" and "data" to "".
std::optional<TTransferFields> ReadTransferDescription(const std::string& rawTxStr, const std::string& privateKey);

// Signs the description with sign(description) and sends the signed text through the
// explorer; both texts are wiped afterwards (the description also when sign raises). The
// hash, or empty when the description is empty, signing gave nothing or the send failed;
// outcome Sent when a hash came, Unknown when the send went out and nothing refused it
// (the explorer's UnconfirmedSendHash then holds the transaction's hash).
template <class Sign>
std::string SignAndSend(TEvmExplorer& explorer, std::string description, Sign sign, TSendOutcome* outcome) {
    explorer.ClearUnconfirmedSendHash();
    if (description.empty()) return std::string();
    std::string signedTx;
    try {
        signedTx = sign(description);
    } catch (...) {
        ZeroString(description);
        throw;
    }
    ZeroString(description);
    if (signedTx.empty()) return std::string();
    std::string hash = explorer.sendRawTransaction(signedTx, outcome);
    ZeroString(signedTx);
    return hash;
}

}  // namespace evm
