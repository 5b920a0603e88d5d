#pragma once
// Solana JSON-RPC 2.0 client: latest blockhash, sending a signed transaction, balance of
// an address and whether a transaction is known and succeeded.
//
// Every call is one POST of a compact JSON body with "Content-Type: application/json" to
// the endpoint of the configuration. Members come in the order "jsonrpc", "id",
// "method", "params"; the id is the string "1" in the blockhash request and the number
// 1 in the other three (the endpoint treats them alike; the bodies are kept exactly).
// The client is synchronous plain C++ and may run on a worker thread; it shows nothing
// itself: the send hands its user-facing message to the caller.
#include <string>

#include "chains/TxStatus.h"
#include "platform/Http.h"

namespace zd {
class Settings;
}

// Settings key and default of the endpoint (the public mainnet endpoint).
inline constexpr const char* kSolanaRpcUrlKey = "solana_rpc_url";
inline constexpr const char* kDefaultSolanaRpcUrl = "https://api.mainnet-beta.solana.com";

struct TSolanaRpcConfig {
    std::string Url = kDefaultSolanaRpcUrl;  // the JSON-RPC endpoint
};

// The configuration from the settings ("solana_rpc_url"); for the application's start-up.
TSolanaRpcConfig SolanaRpcConfigFromSettings(const zd::Settings& settings);

// The exact request bodies.
std::string SolanaBlockhashRequestBody();
std::string SolanaSendRequestBody(const std::string& signedTx);
std::string SolanaBalanceRequestBody(const std::string& walletAddress);
std::string SolanaTxStatusRequestBody(const std::string& txHash);

class TSolanaRpcClient {
public:
    TSolanaRpcClient(zd::HttpClient& http, TSolanaRpcConfig config);

    const TSolanaRpcConfig& Config() const { return config_; }

    // One request. The method is upper-cased: "POST" sends body, "GET" sends none, any
    // other method sends nothing and gives false. rawAnswer is cleared, then holds the
    // answer's body. True exactly when an answer arrived with a status from 200 to 299;
    // a transport failure gives false.
    bool HTTPRequest2(const std::string& requestTypeStr, const std::string& URL, const std::string& body,
                      std::string& rawAnswer);

    // The Base58 text of "result.value.blockhash" of "getLatestBlockhash". Raises
    // ESolanaError "Error getting blockhash: " + the cause on every failure, also for a
    // blockhash whose length or characters cannot be those of 32 bytes in Base58.
    std::string GetRecentBlockhash();

    // "sendTransaction" of the Base64 text of a signed transaction. True with TxHash =
    // the transaction signature of "result" (a Base58 text of 64 bytes); false with
    // TxHash empty otherwise. UserMessage is cleared, then, for the two failures the
    // user must see, holds "HTTP request failed: " + the answer's body (status outside
    // 200..299 or no answer) or "Error from server: " + the RPC error's message.
    bool SendSolanaTransaction_3(const std::string& signedTx, std::string& TxHash, std::string& UserMessage);
    // After SendSolanaTransaction_3 gave false: the transaction's own signature (Base58)
    // when the request went out and nothing refused it (no answer, a dropped connection,
    // an error status or an answer without a JSON-RPC "error"), so that it may still have
    // reached the network; empty otherwise. Each send clears it first.
    const std::string& UnconfirmedSendHash() const { return unconfirmedSendHash_; }

    // The balance in SOL ("result.value" lamports / 10^9); -1 on any failure (no answer,
    // a status outside 200..299, an answer that is not a JSON object, a missing or
    // non-integer or negative value), so that a failure is never shown as an empty account.
    double GetSolanaBalanceUsingAPISolana(const std::string& WalletAddress);

    // True exactly when GetSolanaTxOutcome gives Succeeded: the network knows the
    // transaction and it did not fail.
    bool GetSolanaTxStatusUsingAPISolana(const std::string& TxHash);
    // What "getTransaction" says: Succeeded and Failed for a "result" object with a
    // "meta" object whose "err" is null, or a transaction error (a non-empty text, or an
    // object of one member: the error's name with its data); NotIncluded for "result"
    // null (no finalized transaction of this signature, yet); NoAnswer for a failed
    // request, an answer that is not a JSON object, a JSON-RPC "error" (whatever stands
    // beside it), a record whose "meta" is absent or not an object, a "meta" without
    // "err" or with an "err" of any other kind (false, true, a number, an array, an empty
    // text), a "meta.status" that does not agree with "err" (when present it must be
    // exactly {"Ok": null} beside err null or {"Err": <err>} beside an error), a record
    // whose "transaction.signatures" does not begin with exactly TxHash (a record without
    // them is read by its "meta"), and any other "result".
    TTxStatus GetSolanaTxOutcome(const std::string& TxHash);

private:
    bool Post(const std::string& body, std::string& rawAnswer);

    zd::HttpClient& http_;
    TSolanaRpcConfig config_;
    std::string unconfirmedSendHash_;
};
