#pragma once
// What the Ethereum and BNB Smart Chain explorer clients share: their configuration, the
// "api" query interface (GET <base>/api?apikey=KEY&module=...&action=...), the reading of
// answers, and the queries both chains ask the same way (contract calls, token balance
// and decimals, raw-transaction send, receipt status).
//
// - Every query value is percent-encoded, so nothing taken from the user or a service can
//   add a query key.
// - A transport failure, a status outside 200-299 or an answer that is not JSON gives the
//   operation's failure value; members are read by path with the defaults of each
//   operation.
// - The API key goes only into the request URL; it is never logged or put into an error
//   message (platform/Http.h never shows URLs).
// - Synchronous plain C++: the caller runs it off the window thread. One client may be
//   used by one thread at a time.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chains/TxStatus.h"
#include "chains/evm/BigAmount.h"
#include "platform/Http.h"
#include "platform/Json.h"

namespace evm {

struct TExplorerConfig {
    std::string BaseUrl;  // scheme, host, optional port and path prefix; "/api?..." follows
    std::string ApiKey;
    int SendLockTimeoutMs = 10000;  // wait for the per-address send lock (Ethereum)
};

// Settings keys and built-in values (README, settings table).
inline constexpr const char* kEthExplorerUrlKey = "eth_explorer_url";
inline constexpr const char* kEthExplorerApiKeyKey = "eth_explorer_api_key";
inline constexpr const char* kBscExplorerUrlKey = "bsc_explorer_url";
inline constexpr const char* kBscExplorerApiKeyKey = "bsc_explorer_api_key";
inline constexpr const char* kDefaultEthExplorerUrl = "https://api.etherscan.io";
inline constexpr const char* kDefaultEthExplorerApiKey = "W7NKD3JQ5ZB9XM2LPC8YGV4HT6RF1ESA0U";
inline constexpr const char* kDefaultBscExplorerUrl = "https://api.bscscan.com";
inline constexpr const char* kDefaultBscExplorerApiKey = "K4TQW8PL2MZ6VJ9BNC3YHX7DG5RAS0FE1U";

// The configurations the application builds at start-up from the settings.
TExplorerConfig EthExplorerConfigFromSettings();
TExplorerConfig BscExplorerConfigFromSettings();

// Query keys after the API key, in order; values are percent-encoded when the URL is made.
using TQueryParams = std::vector<std::pair<std::string, std::string>>;

// True for "0x" followed by exactly 64 hex digits: the form of a transaction hash.
bool IsTransactionHash(const std::string& text);

// Plausible amount fields of a service answer, checked before anything parses them (the
// conversion costs the square of the length). A 256-bit amount has at most 78 decimal
// digits, or 64 hex digits after "0x".
inline constexpr size_t kMaxAmountDecimalDigits = 78;
inline constexpr size_t kMaxAmountHexDigits = 64;
// "0x" followed by at most 64 hex digits (a nonce, a gas price, a contract's word).
bool IsHexQuantity(const std::string& text);
// A quantity field as the callers read it: a text beginning with "0x" must be a hex
// quantity; any other text (a service's error message, which the callers refuse by its
// missing "0x") must be no longer than a quantity could be. Anything else is implausible.
bool IsPlausibleQuantityField(const std::string& text);
// A decimal amount field (the coin balance): at most a sign and 78 characters. Its
// alphabet is left to TBigAmount::Parse, which refuses a non-number before converting.
bool IsPlausibleDecimalField(const std::string& text);
// text begins with "0x" (lower-case x).
bool Starts0x(const std::string& text);
// Every occurrence of from replaced by to (or only the first).
std::string ReplaceText(std::string text, const std::string& from, const std::string& to, bool all);

// Why a send returned no hash, for the wallet panel's message.
enum class TSendOutcome {
    Sent,        // the service accepted the transaction; the hash was returned
    ZeroAmount,  // the amount converts to 0 (or less) base units: nothing was built or sent
    NotSent,     // nothing went out, or the service refused it: bad address, no answer to
                 // the queries before the send, lock busy, refused fee, an error answer, ...
    Unknown,     // the signed transaction went out and no refusal came back (no answer, a
                 // dropped connection, an error status or an answer without the service's
                 // error): it may have reached the network (see UnconfirmedSendHash)
};

// The transaction's own hash: "0x" + 64 lower-case hex digits of Keccak-256 of the signed
// bytes, the form the receipt query takes; empty when the text is not hex.
std::string TransactionHashOf(const std::string& signedTxStr);
// True when an answer to a send carries the service's refusal: a JSON object with a
// JSON-RPC "error" member, or the explorer's own error ("status" "0", its text in "result").
bool IsSendRefusal(const std::string& answer);
// The same for a parsed answer: an object with a non-null "error", or "status" "0".
bool IsServiceError(const zd::Json& answer);

class TEvmExplorer {
public:
    TEvmExplorer(zd::HttpClient& http, TExplorerConfig config);
    virtual ~TEvmExplorer() = default;

    const TExplorerConfig& Config() const { return FConfig; }

    // One request: "get" or "post" in any letter case (any other method sends nothing and
    // gives false), the header "Content-Type: application/json", the body for POST only.
    // rawAnswer is the answer text, or empty when no answer came; the result is true for
    // a status of 200 to 299. No exception leaves it.
    bool HTTPRequest(const std::string& requestTypeStr, const std::string& URL, const std::string& body,
                     std::string& rawAnswer);

    // <base>/api?apikey=<key>&name=value... with every value percent-encoded.
    std::string QueryUrl(const TQueryParams& params) const;

    // GET of the query; the parsed answer, or nothing on any failure.
    std::optional<zd::Json> Query(const TQueryParams& params);

    // "result" of eth_call on the contract with the call data; empty on any failure (also
    // for a contract that is not "0x" + 40 hex digits).
    std::string callContract(const std::string& contractAddress, const std::string& data);
    // The token's decimals (ERC-20 "decimals()"); -1 on failure, also for an answer that
    // is not a hex quantity. Counts above 255 (a uint8 in ERC-20) are refused as
    // failures: they would make amounts unusable.
    int tokenDecimals(const std::string& contractAddress);
    // The owner's token balance in whole token units; -1 on failure (also for an answer
    // that is not a hex quantity), 0 when the contract answers "0x".
    double balanceOfToken(const std::string& contractAddress, const std::string& ownerAddress);
    // Sends the signed transaction text; the transaction hash, or empty on failure or when
    // the answer's "result" is not "0x" + 64 hex digits (a service's error text).
    // outcome: Sent, NotSent (refused by the service) or Unknown.
    std::string sendRawTransaction(const std::string& signedTxStr, TSendOutcome* outcome = nullptr);
    // The hash of the transaction the last send put out when its outcome is unknown (the
    // request was made and no refusal came back: it may still have reached the network);
    // empty otherwise. Every send clears it first, also one that sends nothing.
    const std::string& UnconfirmedSendHash() const { return FUnconfirmedSendHash; }
    void ClearUnconfirmedSendHash() { FUnconfirmedSendHash.clear(); }
    // True exactly when getTxOutcome gives Succeeded.
    bool getTxStatus(const std::string& txid);
    // What the receipt query says: NoAnswer for a failed request, an answer that is not
    // JSON or carries the service's error (see IsServiceError), whatever stands beside
    // it; NotIncluded for "result" null (no receipt: pending or unknown); for a receipt
    // object that names no "transactionHash" or names txid ("0x" and 64 hex digits, in
    // any letter case), Succeeded for "status" "0x1" and Failed for "0x0"; NoAnswer for
    // any other answer (a receipt naming another transaction among them).
    TTxStatus getTxOutcome(const std::string& txid);
    // "result" of eth_getTransactionCount with the tag; empty when the address is refused,
    // the request fails, the answer is not JSON or the member is not a plausible quantity
    // field; "-1" when the member is missing.
    std::string nonceQuery(const std::string& address, const std::string& tag);
    // "result" of eth_gasPrice as sent; empty on failure, when missing or when it is not a
    // plausible quantity field.
    std::string gasPriceQuery();
    // The coin balance in wei ("result" of the account balance query with the tag
    // "latest"); nothing when the request fails, the answer is not JSON or the member is
    // longer than an amount can be; -1 when the member is missing. A "result" that is not
    // a number raises EBigAmountConvertError.
    std::optional<TBigAmount> coinBalanceQuery(const std::string& address);

private:
    zd::HttpClient& FHttp;
    TExplorerConfig FConfig;
    std::string FUnconfirmedSendHash;
};

}  // namespace evm
