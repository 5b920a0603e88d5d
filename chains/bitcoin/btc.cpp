#include "chains/bitcoin/btc.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>
#include <utility>

#include "chains/bitcoin/BTC_not_Node.h"
#include "platform/Hex.h"
#include "platform/Url.h"

namespace {

const char* const kApiPath = "/v1/btc/main/";

// Satoshi to bitcoin: the product with 1e-8 in extended precision.
double SatoshiToBtc(int64_t satoshi) { return static_cast<double>(static_cast<long double>(satoshi) * 1e-8L); }

// Typed reads of a member: the default when it is absent, the value when it has the
// right kind, EBtcExplorerDataError otherwise (never a silent default for a wrong kind).
template <class T>
T ReadMember(const zd::Json& object, const char* key, T defaultValue) {
    auto it = object.find(key);
    if (it == object.end()) return defaultValue;
    const zd::Json& value = *it;
    if constexpr (std::is_same_v<T, bool>) {
        if (value.is_boolean()) return value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (value.is_string()) return value.get<std::string>();
    } else {
        if (value.is_number_integer()) {
            // Checked conversion: an out-of-range number is a wrong value, not a wrapped one.
            if (value.is_number_unsigned()) {
                uint64_t u = value.get<uint64_t>();
                if (u <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
            } else {
                int64_t v = value.get<int64_t>();
                if (v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max()) return static_cast<T>(v);
            }
        }
    }
    throw EBtcExplorerDataError(std::string("Bitcoin explorer answer: \"") + key + "\" has a value of the wrong kind");
}

bool IsTxHash(const std::string& text) { return IsHexDigits(text, 64, 64); }

// Two transaction hashes in hex, in any letter case, are the same.
bool SameHash(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Whether a record's "hash" names the transaction asked for: 64 hex digits (form and
// length checked first), equal to it in any letter case.
bool NamesTransaction(const zd::Json& named, const std::string& txHash) {
    return named.is_string() && IsTxHash(named.get_ref<const std::string&>()) &&
           SameHash(named.get_ref<const std::string&>(), txHash);
}

// The explorer's answer for a transaction it does not know, as it words it for the hash
// asked for: an object whose only member is "error" with the text "Transaction <hash> not
// found." (the hash in any letter case). Any other member beside the error ("hash",
// "block_hash", "block_height" or whatever else) is taken as a record of a transaction,
// and an error beside a record contradicts it, as in an answer with status 200. The
// length is checked before the text is compared.
bool IsNotFoundAnswer(const zd::Json& answer, const std::string& txHash) {
    static constexpr std::string_view kHead = "Transaction ";
    static constexpr std::string_view kTail = " not found.";
    if (!answer.is_object() || answer.size() != 1) return false;
    const zd::Json* error = zd::JsonFind(answer, "error");
    if (error == nullptr || !error->is_string()) return false;
    const std::string& text = error->get_ref<const std::string&>();
    if (text.size() != kHead.size() + txHash.size() + kTail.size()) return false;
    return text.compare(0, kHead.size(), kHead) == 0 &&
           text.compare(text.size() - kTail.size(), kTail.size(), kTail) == 0 &&
           SameHash(text.substr(kHead.size(), txHash.size()), txHash);
}

}  // namespace

TBtcExplorer::TBtcExplorer(zd::HttpClient& http, TBtcExplorerConfig config) : http_(http), config_(std::move(config)) {}

std::string TBtcExplorer::Base() const {
    std::string base = config_.BaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + kApiPath;
}

std::string TBtcExplorer::BalanceUrl(const std::string& address) const {
    return Base() + "addrs/" + zd::PercentEncode(address) + "/balance?token=" + zd::PercentEncode(config_.Token);
}

std::string TBtcExplorer::TxStatusUrl(const std::string& txHash) const {
    return Base() + "txs/" + zd::PercentEncode(txHash) + "?token=" + zd::PercentEncode(config_.Token) +
           "&instart=999&outstart=999";
}

std::string TBtcExplorer::UnspentUrl(const std::string& address) const {
    return Base() + "addrs/" + zd::PercentEncode(address) + "?token=" + zd::PercentEncode(config_.Token) +
           "&unspentOnly=1";
}

std::string TBtcExplorer::PushUrl() const { return Base() + "txs/push?token=" + zd::PercentEncode(config_.Token); }

bool TBtcExplorer::HTTPRequest(const std::string& requestTypeStr, const std::string& URL, const std::string& body,
                               std::string& rawAnswer) {
    return zd::HttpRequestText(http_, requestTypeStr, URL, body, rawAnswer);
}

double TBtcExplorer::btc_getAccoutBalance(const std::string& address) {
    std::string answer;
    if (!HTTPRequest("GET", BalanceUrl(address), "", answer)) return -1;
    std::optional<zd::Json> json = zd::JsonParse(answer);
    if (!json || !json->is_object()) return -1;
    return SatoshiToBtc(ReadMember<int64_t>(*json, "balance", -1));
}

int64_t TBtcExplorer::btc_getAccoutBalanceSatoshi(const std::string& address) {
    std::string answer;
    if (!HTTPRequest("GET", BalanceUrl(address), "", answer)) return -1;
    std::optional<zd::Json> json = zd::JsonParse(answer);
    if (!json || !json->is_object()) return -1;
    int64_t balance = ReadMember<int64_t>(*json, "balance", -1);
    return balance < 0 ? -1 : balance;
}

bool TBtcExplorer::btc_isTxSuccess(const std::string& txHash) {
    return btc_getTxOutcome(txHash) == TTxStatus::Succeeded;
}

TTxStatus TBtcExplorer::btc_getTxOutcome(const std::string& txHash) {
    std::string answer;
    long status = 0;
    const bool ok = zd::HttpRequestText(http_, "GET", TxStatusUrl(txHash), "", answer, &status);
    std::optional<zd::Json> json = zd::JsonParse(answer);
    if (!json || !json->is_object()) return TTxStatus::NoAnswer;
    // Status 404 says "not found" only with the explorer's own answer for this hash, alone;
    // another 404 (a wrong address, a proxy's page, another error, the answer beside a
    // record) does not say.
    if (!ok) return status == 404 && IsNotFoundAnswer(*json, txHash) ? TTxStatus::NotIncluded : TTxStatus::NoAnswer;
    // The explorer's error wins over any record beside it.
    const zd::Json* error = zd::JsonFind(*json, "error");
    if (error != nullptr && !error->is_null()) return TTxStatus::NoAnswer;
    // A record that names its transaction must name this one, confirmed or not.
    const zd::Json* named = zd::JsonFind(*json, "hash");
    if (named != nullptr && !NamesTransaction(*named, txHash)) return TTxStatus::NoAnswer;
    const zd::Json* blockHash = zd::JsonFind(*json, "block_hash");
    // A block hash is exactly 64 hex digits: a shorter or longer text, or other
    // characters, are not one.
    if (blockHash != nullptr && blockHash->is_string() && IsHexDigits(blockHash->get_ref<const std::string&>(), 64, 64))
        return TTxStatus::Succeeded;
    // No block yet, only for a record that names this very transaction; a block hash of
    // any other form is no answer.
    const bool noBlock = blockHash == nullptr || blockHash->is_null() ||
                         (blockHash->is_string() && blockHash->get_ref<const std::string&>().empty());
    if (noBlock && named != nullptr) return TTxStatus::NotIncluded;
    return TTxStatus::NoAnswer;
}

TUnspentPage ReadUnspentPage(const zd::Json& page, std::deque<TTxO>& list, size_t maxOutputs) {
    TUnspentPage read;
    if (!page.is_object()) return read;
    auto refs = page.find("txrefs");
    if (refs == page.end() || !refs->is_array()) return read;
    read.Entries = refs->size();
    for (const zd::Json& element : *refs) {
        if (!element.is_object()) continue;
        read.LastHeight = ReadMember<int32_t>(element, "block_height", read.LastHeight);
        int32_t n = ReadMember<int32_t>(element, "tx_output_n", -1);
        bool spent = ReadMember<bool>(element, "spent", true);
        if (n < 0 || spent) continue;
        TTxO txo;
        txo.txid = ReadMember<std::string>(element, "tx_hash", "");
        if (txo.txid.size() > kBtcMaxTxHashLength) {
            read.Implausible = true;
            return read;
        }
        if (list.size() >= maxOutputs) {
            read.TooMany = true;
            return read;
        }
        txo.n = n;
        txo.value = SatoshiToBtc(ReadMember<int64_t>(element, "value", 0));
        list.push_back(std::move(txo));
    }
    return read;
}

std::vector<TTxO> TBtcExplorer::btc_listUnspent(const std::string& address, TUnspentListing* outcome) {
    auto finish = [&](TUnspentListing how) {
        if (outcome) *outcome = how;
        return std::vector<TTxO>();
    };
    const std::string firstUrl = UnspentUrl(address);
    // Entries in the explorer's order; a deque grows without moving what it holds.
    std::deque<TTxO> collected;
    std::string answer;
    int pages = 0;
    int32_t before = 0;
    for (;;) {
        const bool first = pages == 0;
        const std::string url = first ? firstUrl : firstUrl + "&before=" + std::to_string(before);
        if (!HTTPRequest("GET", url, "", answer)) return finish(TUnspentListing::Failed);
        std::optional<zd::Json> page = zd::JsonParse(answer);
        answer.clear();
        if (!page) return finish(TUnspentListing::Failed);
        ++pages;
        const TUnspentPage read = ReadUnspentPage(*page, collected, kBtcMaxUnspentOutputs);
        if (read.Implausible) return finish(TUnspentListing::Failed);
        if (read.TooMany) return finish(TUnspentListing::TooMany);
        if (!zd::JsonGet<bool>(*page, "hasMore", false)) break;
        // A page without entries, or whose height does not go down (the first page has no
        // "before" of its own), would only repeat itself: the listing ends with what came.
        if (read.Entries == 0 || (!first && read.LastHeight >= before)) break;
        if (pages >= kBtcMaxUnspentPages) return finish(TUnspentListing::TooMany);
        before = read.LastHeight;
    }
    if (outcome) *outcome = TUnspentListing::Complete;
    // The list holds the entries in the reverse of the order the explorer gave them.
    return std::vector<TTxO>(std::make_move_iterator(collected.rbegin()), std::make_move_iterator(collected.rend()));
}

std::string TBtcExplorer::btc_sendRawTransaction(const std::string& signedTxStr) {
    unconfirmedSendHash_.clear();
    zd::OrderedJson request;
    request["tx"] = signedTxStr;
    std::string answer;
    const bool ok = HTTPRequest("POST", PushUrl(), request.dump(), answer);
    std::optional<zd::Json> json = zd::JsonParse(answer);
    std::string hash = ok && json ? zd::JsonGet(*json, "tx.hash", "") : "";
    if (IsTxHash(hash)) return hash;
    // The explorer's refusal: {"error": ...}, whatever the status.
    const zd::Json* error = json && json->is_object() ? zd::JsonFind(*json, "error") : nullptr;
    if (error != nullptr && !error->is_null()) return "";
    // The push went out and nothing refused it: the transaction may be on its way, so its
    // own txid is kept for a status check.
    unconfirmedSendHash_ = TxIdOfRawTransactionHex(signedTxStr);
    return "";
}
