#include "chains/solana/SolanaRpc.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>
#include <utility>

#include "chains/solana/solana2.h"
#include "platform/Base58.h"
#include "platform/Json.h"
#include "platform/Settings.h"

namespace {

// Compact text of a body; text that is not valid UTF-8 (a mistyped address) is sent with
// replacement characters rather than raising, and the endpoint refuses it.
std::string Dump(const zd::OrderedJson& body) {
    return body.dump(-1, ' ', false, zd::OrderedJson::error_handler_t::replace);
}

zd::OrderedJson RequestHead(zd::OrderedJson id, const char* method) {
    zd::OrderedJson body = zd::OrderedJson::object();
    body["jsonrpc"] = "2.0";
    body["id"] = std::move(id);
    body["method"] = method;
    return body;
}

std::string SingleParamBody(const char* method, const std::string& param) {
    zd::OrderedJson body = RequestHead(1, method);
    body["params"] = zd::OrderedJson::array({param});
    return Dump(body);
}

// The answer as a JSON object, or nullopt when it is not one.
std::optional<zd::Json> ParseObject(const std::string& answer) {
    std::optional<zd::Json> json = zd::JsonParse(answer);
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

// A transaction signature: Base58 of 64 bytes. Length and alphabet are checked before
// the (quadratic) decoding.
bool IsTransactionSignature(const std::string& text) {
    if (!zd::IsPlausibleBase58(text, kSolanaSignatureSize)) return false;
    std::optional<TBytes> bytes = zd::Base58Decode(text);
    return bytes && bytes->size() == kSolanaSignatureSize;
}

// Whether a transaction record's "signatures" name the transaction asked for: its first
// signature (the transaction's id) is a plausible signature text (length and alphabet
// checked first) and the same Base58 text.
bool NamesTransaction(const zd::Json& signatures, const std::string& txHash) {
    if (!signatures.is_array() || signatures.empty() || !signatures.front().is_string()) return false;
    const std::string& first = signatures.front().get_ref<const std::string&>();
    return zd::IsPlausibleBase58(first, kSolanaSignatureSize) && first == txHash;
}

// Whether a value is a transaction error as the RPC encodes one: the error's name alone,
// a non-empty text ("InvalidAccountIndex"), or an object of one member, the error's name
// with its data ({"InstructionError":[0,{"Custom":1}]}). Anything else (false, true, a
// number, an array, an empty text, an empty object or one of several members) names no
// error.
bool IsTransactionError(const zd::Json& value) {
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    return value.is_object() && value.size() == 1 && !value.begin().key().empty();
}

// Whether the record's "status" agrees with its "err" (null or a transaction error):
// exactly {"Ok": null} beside err null, exactly {"Err": E} with E the same error as err.
// A status with both members or neither, or with the other member, contradicts err.
bool StatusAgreesWithErr(const zd::Json& status, const zd::Json& err) {
    if (!status.is_object() || status.size() != 1) return false;
    if (err.is_null()) {
        auto ok = status.find("Ok");
        return ok != status.end() && ok->is_null();
    }
    auto failed = status.find("Err");
    return failed != status.end() && *failed == err;
}

}  // namespace

TSolanaRpcConfig SolanaRpcConfigFromSettings(const zd::Settings& settings) {
    TSolanaRpcConfig config;
    config.Url = settings.GetString(kSolanaRpcUrlKey, kDefaultSolanaRpcUrl);
    return config;
}

std::string SolanaBlockhashRequestBody() { return Dump(RequestHead("1", "getLatestBlockhash")); }

std::string SolanaSendRequestBody(const std::string& signedTx) {
    zd::OrderedJson body = RequestHead(1, "sendTransaction");
    zd::OrderedJson options = zd::OrderedJson::object();
    options["encoding"] = "base64";
    body["params"] = zd::OrderedJson::array({signedTx, options});
    return Dump(body);
}

std::string SolanaBalanceRequestBody(const std::string& walletAddress) {
    return SingleParamBody("getBalance", walletAddress);
}

std::string SolanaTxStatusRequestBody(const std::string& txHash) { return SingleParamBody("getTransaction", txHash); }

TSolanaRpcClient::TSolanaRpcClient(zd::HttpClient& http, TSolanaRpcConfig config)
    : http_(http), config_(std::move(config)) {}

bool TSolanaRpcClient::HTTPRequest2(const std::string& requestTypeStr, const std::string& URL, const std::string& body,
                                    std::string& rawAnswer) {
    return zd::HttpRequestText(http_, requestTypeStr, URL, body, rawAnswer);
}

bool TSolanaRpcClient::Post(const std::string& body, std::string& rawAnswer) {
    return HTTPRequest2("POST", config_.Url, body, rawAnswer);
}

std::string TSolanaRpcClient::GetRecentBlockhash() {
    try {
        std::string answer;
        if (!Post(SolanaBlockhashRequestBody(), answer)) throw ESolanaError("HTTP request to Solana RPC failed");
        std::optional<zd::Json> json = ParseObject(answer);
        if (!json) throw ESolanaError("The answer is not a JSON object");
        const zd::Json* result = zd::JsonFind(*json, "result");
        if (result == nullptr) throw ESolanaError("Error: No result in response");
        std::optional<std::string> blockhash = zd::JsonGet<std::string>(*result, "value.blockhash");
        if (!blockhash) throw ESolanaError("No value.blockhash text in result");
        // A blockhash is the Base58 text of 32 bytes; anything else is refused here, by
        // its length and alphabet, before the transfer message decodes it.
        if (!zd::IsPlausibleBase58(*blockhash, 32)) throw ESolanaError("Invalid blockhash in result");
        return *blockhash;
    } catch (const std::exception& error) {
        throw ESolanaError(std::string("Error getting blockhash: ") + error.what());
    }
}

bool TSolanaRpcClient::SendSolanaTransaction_3(const std::string& signedTx, std::string& TxHash,
                                               std::string& UserMessage) {
    TxHash.clear();
    UserMessage.clear();
    unconfirmedSendHash_.clear();
    // The request was made and nothing refused it: the transaction may be on its way, so
    // its own signature is kept for a status check.
    auto unknown = [&] {
        unconfirmedSendHash_ = FirstSignatureOfTransaction(signedTx);
        return false;
    };
    bool posted = false;
    try {
        std::string answer;
        const bool ok = Post(SolanaSendRequestBody(signedTx), answer);
        posted = true;
        std::optional<zd::Json> json = ParseObject(answer);
        const zd::Json* error = json ? zd::JsonFind(*json, "error") : nullptr;
        const bool refused = error != nullptr && !error->is_null() && !json->contains("result");
        if (!ok) {
            UserMessage = "HTTP request failed: " + answer;
            return refused ? false : unknown();
        }
        if (!json) return unknown();
        if (json->contains("result")) {
            // Only a transaction signature counts as sent.
            std::optional<std::string> signature = zd::JsonGet<std::string>(*json, "result");
            if (!signature || !IsTransactionSignature(*signature)) return unknown();
            TxHash = *signature;
            return true;
        }
        if (!refused) return unknown();
        if (error->is_object()) {
            std::optional<std::string> message = zd::JsonGet<std::string>(*error, "message");
            if (message) UserMessage = "Error from server: " + *message;
        }
        return false;
    } catch (const std::exception&) {
        TxHash.clear();
        return posted ? unknown() : false;
    }
}

double TSolanaRpcClient::GetSolanaBalanceUsingAPISolana(const std::string& WalletAddress) {
    try {
        std::string answer;
        if (!Post(SolanaBalanceRequestBody(WalletAddress), answer)) return -1;
        std::optional<zd::Json> json = ParseObject(answer);
        if (!json) return -1;
        const zd::Json* value = zd::JsonFind(*json, "result.value");
        // Lamports are unsigned 64-bit: a negative or fractional value is not a balance.
        if (value == nullptr || !value->is_number_unsigned()) return -1;
        return static_cast<double>(value->get<uint64_t>()) / 1e9;
    } catch (const std::exception&) {
        return -1;
    }
}

bool TSolanaRpcClient::GetSolanaTxStatusUsingAPISolana(const std::string& TxHash) {
    return GetSolanaTxOutcome(TxHash) == TTxStatus::Succeeded;
}

TTxStatus TSolanaRpcClient::GetSolanaTxOutcome(const std::string& TxHash) {
    try {
        std::string answer;
        if (!Post(SolanaTxStatusRequestBody(TxHash), answer)) return TTxStatus::NoAnswer;
        std::optional<zd::Json> json = ParseObject(answer);
        if (!json) return TTxStatus::NoAnswer;
        // The service's error wins over any "result" beside it.
        const zd::Json* error = zd::JsonFind(*json, "error");
        if (error != nullptr && !error->is_null()) return TTxStatus::NoAnswer;
        const zd::Json* result = zd::JsonFind(*json, "result");
        // null: the network knows no finalized transaction of this signature (yet).
        // Anything else but an object (no "result", a text) is not a transaction record.
        if (result != nullptr && result->is_null()) return TTxStatus::NotIncluded;
        if (result == nullptr || !result->is_object()) return TTxStatus::NoAnswer;
        // A record that names its transaction must name this one.
        const zd::Json* signatures = zd::JsonFind(*result, "transaction.signatures");
        if (signatures != nullptr && !NamesTransaction(*signatures, TxHash)) return TTxStatus::NoAnswer;
        // Only "meta" tells whether the transaction succeeded: a record without it says nothing.
        const zd::Json* meta = zd::JsonFind(*result, "meta");
        if (meta == nullptr || !meta->is_object()) return TTxStatus::NoAnswer;
        // "err" is null for a transaction that succeeded and the error for one that the
        // network executed and that failed. The service always sends it: a record without
        // it, or with a value that is neither, says nothing.
        const zd::Json* err = zd::JsonFind(*meta, "err");
        if (err == nullptr || !(err->is_null() || IsTransactionError(*err))) return TTxStatus::NoAnswer;
        // "status", when sent, says the same as "err" in another form; a status that says
        // otherwise makes the record contradict itself.
        const zd::Json* status = zd::JsonFind(*meta, "status");
        if (status != nullptr && !StatusAgreesWithErr(*status, *err)) return TTxStatus::NoAnswer;
        return err->is_null() ? TTxStatus::Succeeded : TTxStatus::Failed;
    } catch (const std::exception&) {
        return TTxStatus::NoAnswer;
    }
}
