/*
 * Talks to a block-explorer query API for EVM chains: each call builds a GET URL under "/api"
 * carrying the API key and percent-encoded parameters, fetches it through the caller's HTTP client
 * and parses the text as JSON. Token balances take two eth_call requests, balanceOf then decimals,
 * and combine them through TBigAmount. Coin balances, nonces and gas prices come back as checked
 * text or amounts, and receipts map onto TTxStatus. sendRawTransaction tells acceptance, refusal
 * and an unknown outcome apart, and in the last case stores the locally computed transaction hash
 * in FUnconfirmedSendHash.
 */
#include "chains/evm/EvmExplorer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include "chains/evm/BigAmount.h"
#include "chains/evm/evm.types.h"
#include "chains/evm/evm.utils.h"
#include "platform/Hex.h"
#include "platform/Settings.h"
#include "platform/Url.h"

namespace evm {
namespace {

// ERC-20 "decimals()" and "balanceOf(address)" selectors; the owner's 20 bytes follow the
// latter left-padded to a 32-byte word.
constexpr const char* kDecimalsCall = "0x313ce567";
constexpr const char* kBalanceOfCall = "0x70a08231000000000000000000000000";
// Largest decimals count tokenDecimals accepts; anything above it gives -1.
constexpr int kMaxTokenDecimals = 255;

std::string WithoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// Whether a receipt's "transactionHash" names the transaction asked for: "0x" and 64 hex
// digits (form and length checked first), equal to it in any letter case.
bool NamesTransaction(const zd::Json& named, const std::string& txid) {
    // The length test runs before std::equal, so equal never reads past the end of txid; "0xAB…"
    // matches "0xab…".
    if (!named.is_string()) return false;
    const std::string& text = named.get_ref<const std::string&>();
    return IsTransactionHash(text) && text.size() == txid.size() &&
           std::equal(text.begin(), text.end(), txid.begin(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

// Read afresh on each call; a missing setting falls back to its default.
TExplorerConfig EthExplorerConfigFromSettings() {
    const auto& settings = zd::Settings::Instance();
    return TExplorerConfig{settings.GetString(kEthExplorerUrlKey, kDefaultEthExplorerUrl),
                           settings.GetString(kEthExplorerApiKeyKey, kDefaultEthExplorerApiKey)};
}

TExplorerConfig BscExplorerConfigFromSettings() {
    const auto& settings = zd::Settings::Instance();
    return TExplorerConfig{settings.GetString(kBscExplorerUrlKey, kDefaultBscExplorerUrl),
                           settings.GetString(kBscExplorerApiKeyKey, kDefaultBscExplorerApiKey)};
}

// Only a lower-case "0x" prefix is accepted, followed by exactly 64 hex digits.
bool IsTransactionHash(const std::string& text) {
    return Starts0x(text) && IsHexDigits(std::string_view(text).substr(2), 64, 64);
}

// The transaction's own hash, computed from the decoded bytes of the signed text; "" and "0x" give
// empty, and so does any exception raised while decoding.
std::string TransactionHashOf(const std::string& signedTxStr) {
    try {
        if (signedTxStr.size() <= 2 || !isHex(signedTxStr)) return std::string();
        return "0x" + NewBytesToHex(sha3(fromHex(signedTxStr)));
    } catch (const std::exception&) {
        return std::string();
    }
}

// Text that is not JSON is no refusal, so sendRawTransaction reports such an answer as Unknown.
bool IsSendRefusal(const std::string& answer) {
    std::optional<zd::Json> json = zd::JsonParse(answer);
    return json && IsServiceError(*json);
}

// A non-null "error" or a "status" of "0" or 0 marks an error; {"error": null} or {"status": "1"}
// do not.
bool IsServiceError(const zd::Json& answer) {
    if (!answer.is_object()) return false;
    const zd::Json* error = zd::JsonFind(answer, "error");
    if (error != nullptr && !error->is_null()) return true;
    const zd::Json* status = zd::JsonFind(answer, "status");
    return status != nullptr && ((status->is_string() && *status == "0") || (status->is_number() && *status == 0));
}

bool IsHexQuantity(const std::string& text) {
    return Starts0x(text) && IsHexDigits(std::string_view(text).substr(2), 0, kMaxAmountHexDigits);
}

// Hex text is checked digit by digit; other text is only bounded in length, so it passes as long
// as it is short enough.
bool IsPlausibleQuantityField(const std::string& text) {
    return Starts0x(text) ? IsHexQuantity(text) : text.size() <= 2 + kMaxAmountHexDigits;
}

bool IsPlausibleDecimalField(const std::string& text) { return text.size() <= 1 + kMaxAmountDecimalDigits; }

bool Starts0x(const std::string& text) { return text.compare(0, 2, "0x") == 0; }

// An empty pattern returns the text unchanged instead of looping; the search resumes after the
// inserted text, so replacing "x" with "xx" ends. ReplaceText("0x1f", "0x", "$", false) gives
// "$1f".
std::string ReplaceText(std::string text, const std::string& from, const std::string& to, bool all) {
    if (from.empty()) return text;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
        if (!all) break;
    }
    return text;
}

TEvmExplorer::TEvmExplorer(zd::HttpClient& http, TExplorerConfig config) : FHttp(http), FConfig(std::move(config)) {}

bool TEvmExplorer::HTTPRequest(const std::string& requestTypeStr, const std::string& URL, const std::string& body,
                               std::string& rawAnswer) {
    return zd::HttpRequestText(FHttp, requestTypeStr, URL, body, rawAnswer);
}

std::string TEvmExplorer::QueryUrl(const TQueryParams& params) const {
    // The API key comes first, then the parameters in the given order; only the values are
    // percent-encoded, not the names.
    std::string url = WithoutTrailingSlash(FConfig.BaseUrl) + "/api?apikey=" + zd::PercentEncode(FConfig.ApiKey);
    for (const auto& [name, value] : params) url += "&" + name + "=" + zd::PercentEncode(value);
    return url;
}

std::optional<zd::Json> TEvmExplorer::Query(const TQueryParams& params) {
    std::string answer;
    if (!HTTPRequest("GET", QueryUrl(params), std::string(), answer)) return std::nullopt;
    return zd::JsonParse(answer);
}

// An invalid address returns "" without any request; an answer without "result" also gives "".
std::string TEvmExplorer::callContract(const std::string& contractAddress, const std::string& data) {
    if (!isValidAddress(contractAddress)) return std::string();
    std::optional<zd::Json> answer = Query(
        {{"module", "proxy"}, {"action", "eth_call"}, {"tag", "latest"}, {"to", contractAddress}, {"data", data}});
    if (!answer) return std::string();
    return zd::JsonGet(*answer, "result", "");
}

int TEvmExplorer::tokenDecimals(const std::string& contractAddress) {
    std::string answer = callContract(contractAddress, kDecimalsCall);
    if (!IsHexQuantity(answer)) return -1;
    // "0x" is a zero-length return, read as 0 decimals; Parse would refuse it for having no
    // digits.
    if (answer == "0x") return 0;
    try {
        // "$" is Parse's other hex prefix, so "0x12" becomes "$12" and gives 18; the range check
        // comes before the exact small value is rounded to an int.
        TBigAmount count = TBigAmount::Parse(ReplaceText(answer, "0x", "$", false));
        if (count.Sign() < 0 || count > TBigAmount::FromInt(kMaxTokenDecimals)) return -1;
        return static_cast<int>(std::lround(count.ToDouble()));
    } catch (const EBigAmountConvertError&) {
        return -1;
    }
}

double TEvmExplorer::balanceOfToken(const std::string& contractAddress, const std::string& ownerAddress) {
    double balance = -1;
    if (!isValidAddress(contractAddress) || !isValidAddress(ownerAddress)) return balance;
    // The owner's 40 hex digits, without "0x", complete the padded 32-byte argument word.
    std::string answer = callContract(contractAddress, kBalanceOfCall + ownerAddress.substr(2));
    if (!IsHexQuantity(answer)) return balance;
    if (answer == "0x") return 0;
    int decimals = tokenDecimals(contractAddress);
    if (decimals < 0) return balance;
    try {
        TBigAmount units = TBigAmount::Parse(ReplaceText(answer, "0x", "$", true));
        // For 1500000 units with 6 decimals: 1500000 * 10^-6 = 1.5.
        balance = units.ToDouble() * std::pow(10.0, -decimals);
    } catch (const EBigAmountConvertError&) {
        return -1;
    }
    return balance;
}

// Acceptance is checked first, then refusal; everything else counts as Unknown. Each call clears
// the stored hash first, so it only ever describes the latest push.
std::string TEvmExplorer::sendRawTransaction(const std::string& signedTxStr, TSendOutcome* outcome) {
    FUnconfirmedSendHash.clear();
    std::string text;
    const bool ok =
        HTTPRequest("GET", QueryUrl({{"module", "proxy"}, {"action", "eth_sendRawTransaction"}, {"hex", signedTxStr}}),
                    std::string(), text);
    std::optional<zd::Json> answer = ok ? zd::JsonParse(text) : std::nullopt;
    std::string hash = answer ? zd::JsonGet(*answer, "result", "") : std::string();
    if (IsTransactionHash(hash)) {
        if (outcome) *outcome = TSendOutcome::Sent;
        return hash;
    }
    if (IsSendRefusal(text)) {
        if (outcome) *outcome = TSendOutcome::NotSent;
        return std::string();
    }
    // The request was made and nothing refused it (no answer, a dropped connection, an
    // error status or an answer that is neither acceptance nor refusal): the service may
    // have passed the transaction on, so its own hash is kept for a status check.
    FUnconfirmedSendHash = TransactionHashOf(signedTxStr);
    if (outcome) *outcome = TSendOutcome::Unknown;
    return std::string();
}

bool TEvmExplorer::getTxStatus(const std::string& txid) { return getTxOutcome(txid) == TTxStatus::Succeeded; }

TTxStatus TEvmExplorer::getTxOutcome(const std::string& txid) {
    std::optional<zd::Json> answer =
        Query({{"module", "proxy"}, {"action", "eth_getTransactionReceipt"}, {"txhash", txid}});
    if (!answer) return TTxStatus::NoAnswer;
    // The service's error wins over any receipt beside it.
    if (IsServiceError(*answer)) return TTxStatus::NoAnswer;
    const zd::Json* result = zd::JsonFind(*answer, "result");
    // No receipt: the transaction is pending or unknown.
    if (result != nullptr && result->is_null()) return TTxStatus::NotIncluded;
    // Any other "result" than a receipt (an error text) is no answer, and so is a receipt
    // that names another transaction.
    if (result == nullptr || !result->is_object()) return TTxStatus::NoAnswer;
    const zd::Json* named = zd::JsonFind(*result, "transactionHash");
    // A receipt without "transactionHash" is accepted; one naming another transaction is not.
    if (named != nullptr && !NamesTransaction(*named, txid)) return TTxStatus::NoAnswer;
    // A receipt says "0x1" or "0x0"; one without either is no answer.
    const std::string status = zd::JsonGet(*result, "status", "-1");
    if (status == "0x1") return TTxStatus::Succeeded;
    if (status == "0x0") return TTxStatus::Failed;
    return TTxStatus::NoAnswer;
}

std::string TEvmExplorer::nonceQuery(const std::string& address, const std::string& tag) {
    if (!isValidAddress(address)) return std::string();
    std::optional<zd::Json> answer =
        Query({{"module", "proxy"}, {"action", "eth_getTransactionCount"}, {"tag", tag}, {"address", address}});
    if (!answer) return std::string();
    std::string nonce = zd::JsonGet(*answer, "result", "-1");
    return IsPlausibleQuantityField(nonce) ? nonce : std::string();
}

std::string TEvmExplorer::gasPriceQuery() {
    std::optional<zd::Json> answer = Query({{"module", "proxy"}, {"action", "eth_gasPrice"}});
    if (!answer) return std::string();
    std::string price = zd::JsonGet(*answer, "result", "");
    return IsPlausibleQuantityField(price) ? price : std::string();
}

std::optional<TBigAmount> TEvmExplorer::coinBalanceQuery(const std::string& address) {
    std::optional<zd::Json> answer =
        Query({{"module", "account"}, {"action", "balance"}, {"tag", "latest"}, {"address", address}});
    if (!answer) return std::nullopt;
    std::string wei = zd::JsonGet(*answer, "result", "-1");
    if (!IsPlausibleDecimalField(wei)) return std::nullopt;
    // The length check runs before Parse, and an EBigAmountConvertError from text that is not a
    // decimal number is not caught here, so it reaches the caller.
    return TBigAmount::Parse(wei);
}

}  // namespace evm
