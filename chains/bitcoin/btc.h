#pragma once
// Client of the Bitcoin block-explorer REST API (paths under "/v1/btc/main/"): balance
// of an address, whether a transaction is in a block, the unspent outputs of an address
// (paged, newest first), and the push of a signed raw transaction.
//
// Every request carries the access token in the query key "token" and the header
// "Content-Type: application/json". Calls are synchronous and keep no state between
// them; they may run on a worker thread (one TBtcExplorer per thread, since the HTTP
// client is not shared between threads). The base URL and the token come from the
// caller (the application reads the settings "btc_explorer_url" and
// "btc_explorer_token"); the token is never logged or put into a message.
//
// Failures of the network or the explorer show only as each operation's failure value
// (-1, false, an empty list, an empty text). Answers that are JSON but hold a value of
// the wrong kind ("balance" or "value" not a number) raise EBtcExplorerDataError.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "chains/TxStatus.h"
#include "platform/Http.h"
#include "platform/Json.h"

inline constexpr const char* kBtcExplorerUrlKey = "btc_explorer_url";
inline constexpr const char* kBtcExplorerTokenKey = "btc_explorer_token";
// A public explorer that speaks exactly this API.
inline constexpr const char* kDefaultBtcExplorerUrl = "https://api.blockcypher.com";
inline constexpr const char* kDefaultBtcExplorerToken = "9f3c7e21b6d84a0fe5c29b7d13a6f08e";

// Bounds of one unspent-output listing, far above any real wallet, so that a faulty
// explorer that keeps answering "hasMore" cannot hold the caller for ever nor fill its
// memory: pages read, and outputs listed.
inline constexpr int kBtcMaxUnspentPages = 1000;
inline constexpr size_t kBtcMaxUnspentOutputs = 100000;
// Longest "tx_hash" an entry may carry (a transaction hash is 64 hex digits).
inline constexpr size_t kBtcMaxTxHashLength = 64;

// The message for a listing refused at one of its bounds (GetSignedBTCTransaction shows it).
inline constexpr const char* kBtcTooManyUnspentMessage =
    "The Bitcoin explorer listed more than 100000 unspent outputs or 1000 pages for this address, so the list "
    "was refused. Check the explorer address in the settings (btc_explorer_url). Transaction not started.";

// How an unspent-output listing ended.
enum class TUnspentListing {
    Complete,  // every page read, or paging stopped on an empty page or a height that did not go down
    Failed,    // a page failed (no answer, an error status, not JSON, an implausible entry)
    TooMany,   // more than kBtcMaxUnspentOutputs outputs, or more pages than kBtcMaxUnspentPages
};

// A JSON answer holding a value of the wrong kind where a number or Boolean is read.
class EBtcExplorerDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One unspent output of the wallet's address.
struct TTxO {
    std::string txid;     // "tx_hash": 64 hex digits in display order
    int32_t n = 0;        // "tx_output_n"
    std::string address;  // not filled by the listing
    double value = 0;     // bitcoin: the explorer's satoshi value times 1e-8
};

struct TBtcExplorerConfig {
    std::string BaseUrl = kDefaultBtcExplorerUrl;  // scheme and host, no trailing "/" needed
    std::string Token = kDefaultBtcExplorerToken;
};

class TBtcExplorer {
public:
    // The client and the configuration are the caller's; the client must outlive this object.
    TBtcExplorer(zd::HttpClient& http, TBtcExplorerConfig config);

    // requestTypeStr "GET" or "POST" (any case). True for a status 200-299; rawAnswer
    // holds the answer text whenever an answer came (also for error statuses), and is
    // empty after a transport failure or an unknown method.
    bool HTTPRequest(const std::string& requestTypeStr, const std::string& URL, const std::string& body,
                     std::string& rawAnswer);

    // Balance in bitcoin ("balance" satoshi × 1e-8 in extended precision); -1 when the
    // request fails or the answer is not JSON. An answer without "balance" gives
    // -0.00000001 (a negative value, which callers treat as a failure).
    double btc_getAccoutBalance(const std::string& address);

    // The same balance in satoshi (exact, for comparisons against amounts in satoshi);
    // -1 when the request fails, the answer is not JSON or it has no "balance".
    int64_t btc_getAccoutBalanceSatoshi(const std::string& address);

    // True exactly when btc_getTxOutcome gives Succeeded.
    bool btc_isTxSuccess(const std::string& txHash);
    // What the explorer says of the transaction: Succeeded for a record with a
    // "block_hash" of exactly 64 hex digits (an empty, shorter, longer or other text is
    // not a block hash); NotIncluded for a record without a block hash (absent, null or
    // empty) that names this transaction, or for the explorer's "not found" answer for it
    // (status 404 with an object whose only member is the "error" text "Transaction
    // <txHash> not found."). A record that carries a "hash" must name this transaction
    // (64 hex digits, in any letter case), whether it has a block or not. NoAnswer for
    // everything else: no answer, another error status (a 404 with other text, or with
    // any member beside the error, among them), an answer that is not a JSON object, one
    // with an "error" beside whatever record, a record naming another transaction, a
    // block hash of another form. A confirmed Bitcoin transaction cannot have failed, so
    // Failed never comes.
    TTxStatus btc_getTxOutcome(const std::string& txHash);

    // All unspent outputs over all pages, in the reverse of the explorer's order; empty
    // when any page fails. Paging follows "hasMore" with "&before=" and the block height
    // of the page's last element. It stops, keeping what was collected, on a page with
    // no entries at all or whose height does not go down (a page whose entries are all
    // spent still goes on). Past a bound (kBtcMaxUnspentOutputs outputs, or a
    // "hasMore" after kBtcMaxUnspentPages pages) the listing fails: empty, with
    // TooMany in outcome. The outcome says how the listing ended when asked for.
    std::vector<TTxO> btc_listUnspent(const std::string& address, TUnspentListing* outcome = nullptr);

    // The hash the explorer gives for the pushed transaction ("tx.hash", 64 hex
    // digits), or "" on any failure, including an answer without such a hash.
    std::string btc_sendRawTransaction(const std::string& signedTxStr);
    // After btc_sendRawTransaction gave "": the transaction's own txid when the push went
    // out and nothing refused it (no answer, a dropped connection, an error status or an
    // answer without the explorer's {"error": ...}), so that it may still have reached the
    // network; empty otherwise. Each push clears it first.
    const std::string& UnconfirmedSendHash() const { return unconfirmedSendHash_; }

    // Request URLs (they carry the token: never log them).
    std::string BalanceUrl(const std::string& address) const;
    std::string TxStatusUrl(const std::string& txHash) const;
    std::string UnspentUrl(const std::string& address) const;
    std::string PushUrl() const;

private:
    std::string Base() const;

    zd::HttpClient& http_;
    TBtcExplorerConfig config_;
    std::string unconfirmedSendHash_;
};

// What reading one page of the listing found.
struct TUnspentPage {
    size_t Entries = 0;        // elements of "txrefs", spent ones included
    int32_t LastHeight = 0;    // "block_height" of the page's last element (0 when none had one)
    bool Implausible = false;  // an entry's "tx_hash" is longer than a hash
    bool TooMany = false;      // list would grow past maxOutputs
};

// Reads one page of the unspent-output listing, appending its accepted entries to list
// in the explorer's order (the listing reverses the whole list once at the end). Stops
// early, and says so, at an implausible entry or when list would exceed maxOutputs.
// Exposed for tests.
TUnspentPage ReadUnspentPage(const zd::Json& page, std::deque<TTxO>& list, size_t maxOutputs);
