// The Bitcoin explorer client against a fake explorer on 127.0.0.1: request paths,
// token and header, balance and status answers, the paging of unspent outputs and its
// guards, push answers, and every failure (error status, bad JSON, dropped connection,
// no server) turned into the operation's failure value.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "BitcoinTestSupport.h"
#include "chains/bitcoin/btc.h"
#include "tests/support/DroppingProxy.h"
#include "tests/support/FakeHttpServer.h"

namespace {

const std::string kAddress = "3JvL6Ymt8MVWiCNHC7oWU6nLeHNJKLZGLN";
const std::string kHash = "8f1a43ac2a4fc0bc8a0e2c4e7c4ad63bc6a9b3f8c7c1f1e46c0bbd8a9c7d8e01";
const std::string kToken = "00112233445566778899aabbccddeeff";

class BtcExplorerTest : public ::testing::Test {
protected:
    BtcExplorerTest() : explorer(http, TBtcExplorerConfig{server.BaseUrl(), kToken}) {}

    // A JSON page of the unspent-output listing.
    static FakeHttpServer::Handler Json(const std::string& body, int status = 200) {
        return FakeHttpServer::Status(status, body, "application/json");
    }

    FakeHttpServer server;
    zd::HttpClient http;
    TBtcExplorer explorer;
};

TEST_F(BtcExplorerTest, BalanceRequestAndAnswers) {
    server.On("GET", "/v1/btc/main/addrs/" + kAddress + "/balance", Json(R"({"address":"x","balance":150000})"));
    EXPECT_DOUBLE_EQ(explorer.btc_getAccoutBalance(kAddress), 0.0015);
    EXPECT_EQ(explorer.btc_getAccoutBalanceSatoshi(kAddress), 150000);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].params, (std::map<std::string, std::string>{{"token", kToken}}));
    EXPECT_EQ(requests[0].headers["Content-Type"], "application/json");

    // Satoshi values are 64-bit: 21 million bitcoin stays exact.
    server.On("GET", ".*/balance", Json(R"({"balance":2100000000000000})"));
    EXPECT_EQ(explorer.btc_getAccoutBalanceSatoshi(kAddress), 2100000000000000);
    EXPECT_DOUBLE_EQ(explorer.btc_getAccoutBalance(kAddress), 21000000.0);

    // No "balance": the default -1 satoshi.
    server.On("GET", ".*/balance", Json(R"({"address":"x"})"));
    EXPECT_DOUBLE_EQ(explorer.btc_getAccoutBalance(kAddress), -0.00000001);
    EXPECT_EQ(explorer.btc_getAccoutBalanceSatoshi(kAddress), -1);

    server.On("GET", ".*/balance", Json(R"({"balance":"150000"})"));
    EXPECT_THROW(explorer.btc_getAccoutBalance(kAddress), EBtcExplorerDataError);
}

TEST_F(BtcExplorerTest, BalanceFailuresGiveMinusOne) {
    const std::vector<FakeHttpServer::Handler> failures = {
        Json(R"({"error":"not found"})", 404), Json(R"({"error":"limits"})", 429), Json("oops", 503),
        Json("{\"balance\":15"), FakeHttpServer::Drop(5, 100),
        // A valid answer padded beyond the cap of a service answer.
        Json("{\"balance\":15,\"pad\":\"" + std::string(zd::kHttpJsonAnswerMaxBytes, ' ') + "\"}")};
    for (const auto& failure : failures) {
        server.On("GET", ".*", failure);
        EXPECT_EQ(explorer.btc_getAccoutBalance(kAddress), -1);
        EXPECT_EQ(explorer.btc_getAccoutBalanceSatoshi(kAddress), -1);
    }
}

TEST_F(BtcExplorerTest, TransactionStatus) {
    server.On("GET", "/v1/btc/main/txs/" + kHash,
              Json(R"({"block_hash":")" + std::string(60, '0') + R"(0abc","hash":")" + kHash + R"("})"));
    EXPECT_TRUE(explorer.btc_isTxSuccess(kHash));
    auto params = server.Requests().back().params;
    EXPECT_EQ(params, (std::map<std::string, std::string>{{"token", kToken}, {"instart", "999"}, {"outstart", "999"}}));

    for (const char* body : {R"({"block_hash":""})", R"({"hash":"x"})", R"({"block_hash":5})", "not json"}) {
        server.On("GET", ".*", Json(body));
        EXPECT_FALSE(explorer.btc_isTxSuccess(kHash)) << body;
    }
    server.On("GET", ".*", Json(R"({"block_hash":")" + std::string(64, '0') + R"("})", 500));
    EXPECT_FALSE(explorer.btc_isTxSuccess(kHash));
}

// Only the record of this transaction without a block hash, or the explorer's "not found"
// for this hash alone, says "not included"; an answer that does not say or contradicts
// itself (another record, a block hash of another form, an error beside a record, another
// 404, the "not found" beside a record) is no answer, never "not included" nor
// "successful".
TEST_F(BtcExplorerTest, TransactionOutcome) {
    std::string upper = kHash;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string other = std::string(63, 'e') + "0";
    const std::string block = std::string(60, '0') + "0abc";
    const std::string inBlock = R"(,"block_hash":")" + block + "\"}";
    const std::string notFound = R"({"error":"Transaction )" + kHash + R"( not found.")";
    // A record of kHash whose "block_hash" is text.
    auto blockHash = [&](const std::string& text) {
        return R"({"hash":")" + kHash + R"(","block_hash":")" + text + "\"}";
    };
    const struct {
        int status;
        std::string body;
        TTxStatus outcome;
    } cases[] = {
        {200, R"({"hash":")" + kHash + "\"" + inBlock, TTxStatus::Succeeded},
        {200, R"({"hash":")" + upper + "\"" + inBlock, TTxStatus::Succeeded},
        {200, R"({"block_hash":")" + block + "\"}", TTxStatus::Succeeded},  // names no transaction
        {200, blockHash(std::string(60, 'F') + "0abc"), TTxStatus::Succeeded},
        {200, R"({"hash":")" + kHash + R"(","block_height":-1,"confirmations":0})", TTxStatus::NotIncluded},
        {200, R"({"hash":")" + upper + R"(","block_hash":null})", TTxStatus::NotIncluded},
        {200, R"({"hash":")" + kHash + R"(","block_hash":""})", TTxStatus::NotIncluded},
        {404, notFound + "}", TTxStatus::NotIncluded},
        {404, R"({"error":"Transaction )" + upper + R"( not found."})", TTxStatus::NotIncluded},
        // Not about this transaction, or not a record at all.
        {200, R"({"hash":"x","block_height":-1})", TTxStatus::NoAnswer},
        {200, R"({"hash":")" + other + R"(","block_height":-1})", TTxStatus::NoAnswer},
        {200, R"({"hash":")" + kHash.substr(1) + R"("})", TTxStatus::NoAnswer},
        {200, R"({"hash":")" + other + "\"" + inBlock, TTxStatus::NoAnswer},
        {200, R"({"hash":"x")" + inBlock, TTxStatus::NoAnswer},
        {200, R"({"hash":5)" + inBlock, TTxStatus::NoAnswer},
        {200, "{}", TTxStatus::NoAnswer},
        // The explorer's error beside a record.
        {200, R"({"error":"Limits reached.","hash":")" + kHash + R"("})", TTxStatus::NoAnswer},
        {200, R"({"error":"Limits reached.","hash":")" + kHash + "\"" + inBlock, TTxStatus::NoAnswer},
        // A block hash of another form or kind: exactly 64 hex digits are one.
        {200, blockHash(std::string(65, '0')), TTxStatus::NoAnswer},
        {200, blockHash(block.substr(1)), TTxStatus::NoAnswer},
        {200, blockHash("abc"), TTxStatus::NoAnswer},
        {200, blockHash(block.substr(1) + "z"), TTxStatus::NoAnswer},
        {200, blockHash(" " + block.substr(1)), TTxStatus::NoAnswer},
        {200, blockHash("00zz"), TTxStatus::NoAnswer},
        {200, R"({"block_hash":"00ab"})", TTxStatus::NoAnswer},
        {200, R"({"hash":")" + kHash + R"(","block_hash":5})", TTxStatus::NoAnswer},
        // Error statuses other than the explorer's "not found".
        {404, "<html>not found</html>", TTxStatus::NoAnswer},
        {404, R"({"error":{"code":404}})", TTxStatus::NoAnswer},
        {404, R"({"error":"Not Found"})", TTxStatus::NoAnswer},
        {404, R"({"error":"Transaction )" + other + R"( not found."})", TTxStatus::NoAnswer},
        {404, R"({"error":"Transaction )" + kHash + R"( not found"})", TTxStatus::NoAnswer},
        // The explorer's "not found" beside a record: whatever member stands beside it.
        {404, notFound + R"(,"hash":")" + kHash + "\"}", TTxStatus::NoAnswer},
        {404, notFound + R"(,"hash":")" + kHash + "\"" + inBlock, TTxStatus::NoAnswer},
        {404, notFound + inBlock, TTxStatus::NoAnswer},
        {404, notFound + R"(,"block_hash":null})", TTxStatus::NoAnswer},
        {404, notFound + R"(,"block_height":-1})", TTxStatus::NoAnswer},
        {429, R"({"error":"Limits reached."})", TTxStatus::NoAnswer},
        {500, R"({"hash":")" + kHash + R"("})", TTxStatus::NoAnswer},
    };
    for (const auto& c : cases) {
        server.On("GET", ".*", Json(c.body, c.status));
        EXPECT_EQ(explorer.btc_getTxOutcome(kHash), c.outcome) << c.status << " " << c.body;
        EXPECT_EQ(explorer.btc_isTxSuccess(kHash), c.outcome == TTxStatus::Succeeded) << c.body;
    }
}

TEST_F(BtcExplorerTest, OutsideTextCannotChangeTheRequest) {
    // Path segments and query values are percent-encoded.
    TBtcExplorer odd(http, TBtcExplorerConfig{server.BaseUrl() + "/", "t&k=v"});
    EXPECT_EQ(odd.BalanceUrl("a/b?c=d#e"),
              server.BaseUrl() + "/v1/btc/main/addrs/a%2Fb%3Fc%3Dd%23e/balance?token=t%26k%3Dv");
    server.On("GET", ".*", Json(R"({"balance":1})"));
    odd.btc_getAccoutBalance(kAddress + "?unspentOnly=1&x=y");
    auto request = server.Requests().back();
    EXPECT_EQ(request.params, (std::map<std::string, std::string>{{"token", "t&k=v"}}));
}

// The two-page example: the second request carries the height of the first page's last
// element; the list is the second page's accepted entries, last first, then the first's.
TEST_F(BtcExplorerTest, UnspentOutputsOverTwoPages) {
    server.On("GET", "/v1/btc/main/addrs/" + kAddress, [](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_param("before")) {
            res.set_content(R"({"txrefs":[
                {"tx_hash":"a1","tx_output_n":0,"value":100000,"spent":false,"block_height":800},
                {"tx_hash":"a2","tx_output_n":-1,"value":5,"spent":false,"block_height":795},
                {"tx_hash":"a3","tx_output_n":2,"value":3000000000,"spent":false,"block_height":790},
                {"tx_hash":"a4","tx_output_n":1,"value":7,"block_height":780}],
                "hasMore":true})",
                            "application/json");
        } else {
            res.set_content(R"({"txrefs":[
                {"tx_hash":"b1","tx_output_n":4,"value":200000,"spent":false,"block_height":770},
                {"tx_hash":"b2","tx_output_n":0,"value":1,"spent":true,"block_height":765},
                {"tx_hash":"b3","tx_output_n":1,"spent":false,"block_height":760}]})",
                            "application/json");
        }
    });
    std::vector<TTxO> list = explorer.btc_listUnspent(kAddress);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].params, (std::map<std::string, std::string>{{"token", kToken}, {"unspentOnly", "1"}}));
    EXPECT_EQ(requests[1].params,
              (std::map<std::string, std::string>{{"token", kToken}, {"unspentOnly", "1"}, {"before", "780"}}));

    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].txid, "b3");
    EXPECT_EQ(list[0].n, 1);
    EXPECT_EQ(list[0].value, 0.0);  // no "value"
    EXPECT_EQ(list[1].txid, "b1");
    EXPECT_DOUBLE_EQ(list[1].value, 0.002);
    EXPECT_EQ(list[2].txid, "a3");
    EXPECT_DOUBLE_EQ(list[2].value, 30.0);  // above 2^31 satoshi
    EXPECT_EQ(list[3].txid, "a1");
    EXPECT_EQ(list[3].n, 0);
    EXPECT_DOUBLE_EQ(list[3].value, 0.001);
    for (const auto& txo : list) EXPECT_TRUE(txo.address.empty());
}

TEST_F(BtcExplorerTest, UnspentOutputsWithoutAnyAreEmpty) {
    for (const char* body : {R"({"address":"x"})", R"({"txrefs":[]})", R"({"txrefs":{}, "hasMore":"yes"})"}) {
        server.ClearRequests();
        server.On("GET", ".*", Json(body));
        EXPECT_TRUE(explorer.btc_listUnspent(kAddress).empty()) << body;
        EXPECT_EQ(server.RequestCount(), 1u) << body;
    }
}

TEST_F(BtcExplorerTest, AnyFailedPageEmptiesTheList) {
    const std::string firstPage =
        R"({"txrefs":[{"tx_hash":"a1","tx_output_n":0,"value":1,"spent":false,"block_height":800}],"hasMore":true})";
    const std::vector<FakeHttpServer::Handler> failures = {Json("{}", 429), Json("{}", 502), Json("[1,"),
                                                           FakeHttpServer::Drop(10, 1000)};
    for (const auto& failure : failures) {
        server.On("GET", ".*", [&](const httplib::Request& req, httplib::Response& res) {
            if (req.has_param("before")) {
                failure(req, res);
            } else {
                res.set_content(firstPage, "application/json");
            }
        });
        EXPECT_TRUE(explorer.btc_listUnspent(kAddress).empty());
    }
    server.On("GET", ".*", Json("{}", 500));
    EXPECT_TRUE(explorer.btc_listUnspent(kAddress).empty());
}

// A faulty explorer cannot keep the listing going: a page whose height does not go down
// ends it, keeping what came (a page of spent entries alone does not); an endless series
// of pages fails it at the page bound.
TEST_F(BtcExplorerTest, PagingStopsOnAFaultyExplorer) {
    const std::string samePage =
        R"({"txrefs":[{"tx_hash":"s","tx_output_n":0,"value":1,"spent":false,"block_height":500}],"hasMore":true})";
    server.On("GET", ".*", Json(samePage));
    EXPECT_EQ(explorer.btc_listUnspent(kAddress).size(), 2u);
    EXPECT_EQ(server.RequestCount(), 2u);

    server.ClearRequests();
    server.On("GET", ".*", [](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("before")) {
            res.set_content(R"({"txrefs":[{"tx_hash":"x","tx_output_n":0,"spent":true,"block_height":10}],
                                "hasMore":true})",
                            "application/json");
        } else {
            res.set_content(
                R"({"txrefs":[{"tx_hash":"f","tx_output_n":0,"value":1,"spent":false,"block_height":500}],"hasMore":true})",
                "application/json");
        }
    });
    std::vector<TTxO> list = explorer.btc_listUnspent(kAddress);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].txid, "f");
    // The page of spent entries at height 10 counts as progress; the next one repeats
    // height 10 and ends the listing.
    EXPECT_EQ(server.RequestCount(), 3u);

    server.ClearRequests();
    server.On("GET", ".*", [](const httplib::Request& req, httplib::Response& res) {
        long before = req.has_param("before") ? std::stol(req.get_param_value("before")) : 1000000;
        res.set_content(R"({"txrefs":[{"tx_hash":"p","tx_output_n":0,"value":1,"spent":false,"block_height":)" +
                            std::to_string(before - 1) + R"(}],"hasMore":true})",
                        "application/json");
    });
    TUnspentListing outcome = TUnspentListing::Complete;
    EXPECT_TRUE(explorer.btc_listUnspent(kAddress, &outcome).empty());
    EXPECT_EQ(outcome, TUnspentListing::TooMany);
    EXPECT_EQ(server.RequestCount(), static_cast<size_t>(kBtcMaxUnspentPages));
}

// Entries filtered out as spent are progress: a page holding only a spent entry does not
// end the listing while "hasMore" holds and heights go down, so later outputs are found.
TEST_F(BtcExplorerTest, APageOfSpentEntriesDoesNotEndTheListing) {
    server.On("GET", ".*", [](const httplib::Request& req, httplib::Response& res) {
        const std::string before = req.has_param("before") ? req.get_param_value("before") : "";
        std::string entry;
        if (before.empty()) entry = R"({"tx_hash":"c1","tx_output_n":0,"value":5,"spent":false,"block_height":100})";
        if (before == "100") entry = R"({"tx_hash":"c2","tx_output_n":0,"value":6,"spent":true,"block_height":90})";
        if (before == "90") entry = R"({"tx_hash":"c3","tx_output_n":1,"value":7,"spent":false,"block_height":80})";
        res.set_content(R"({"txrefs":[)" + entry + R"(],"hasMore":)" + (before == "90" ? "false" : "true") + "}",
                        "application/json");
    });
    TUnspentListing outcome = TUnspentListing::Failed;
    std::vector<TTxO> list = explorer.btc_listUnspent(kAddress, &outcome);
    EXPECT_EQ(outcome, TUnspentListing::Complete);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].txid, "c3");
    EXPECT_EQ(list[1].txid, "c1");
    EXPECT_EQ(server.RequestCount(), 3u);
    // A page without any entry ends it, keeping what came.
    server.ClearRequests();
    server.On("GET", ".*", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(
            req.has_param("before")
                ? R"({"txrefs":[],"hasMore":true})"
                : R"({"txrefs":[{"tx_hash":"d","tx_output_n":0,"spent":false,"block_height":7}],"hasMore":true})",
            "application/json");
    });
    EXPECT_EQ(explorer.btc_listUnspent(kAddress).size(), 1u);
    EXPECT_EQ(server.RequestCount(), 2u);
}

// The listing is bounded in outputs too: pages that together hold more than
// kBtcMaxUnspentOutputs outputs fail it, as any failed page does, and say why.
TEST_F(BtcExplorerTest, MoreOutputsThanTheBoundFailTheListing) {
    constexpr size_t perPage = kBtcMaxUnspentOutputs / 2 + 1;  // a constant: the handler needs no capture
    server.On("GET", ".*", [](const httplib::Request& req, httplib::Response& res) {
        const int height = req.has_param("before") ? std::stoi(req.get_param_value("before")) - 1 : 1000;
        const std::string entry = R"({"tx_output_n":0,"spent":false,"block_height":)" + std::to_string(height) + "},";
        std::string page = R"({"hasMore":true,"txrefs":[)";
        page.reserve(page.size() + perPage * entry.size() + 2);
        for (size_t i = 0; i < perPage; ++i) page += entry;
        page.back() = ']';
        res.set_content(page + "}", "application/json");
    });
    TUnspentListing outcome = TUnspentListing::Complete;
    EXPECT_TRUE(explorer.btc_listUnspent(kAddress, &outcome).empty());
    EXPECT_EQ(outcome, TUnspentListing::TooMany);
    EXPECT_EQ(server.RequestCount(), 2u);
}

// The bounds at their edges: exactly kBtcMaxUnspentOutputs outputs, or exactly
// kBtcMaxUnspentPages pages whose last has no "hasMore", are listed in full; one output
// more, or "hasMore" still set on the last page allowed, fail the listing.
TEST_F(BtcExplorerTest, UnspentBoundsAtTheirEdges) {
    http.SetConnectTimeoutMs(10000);
    http.SetTimeoutMs(60000);  // pages of 50000 entries under the sanitizers
    const size_t half = kBtcMaxUnspentOutputs / 2;
    const long maxPages = kBtcMaxUnspentPages;
    const struct {
        const char* name;
        long pages;      // the pages there are; later ones (asked for by mistake) end the listing
        size_t perPage;  // entries on each of them
        size_t onLast;   // entries on the last page
        bool moreOnLast;
        TUnspentListing outcome;
        size_t listed;
    } cases[] = {
        {"exactly the output bound", 2, half, kBtcMaxUnspentOutputs - half, false, TUnspentListing::Complete,
         kBtcMaxUnspentOutputs},
        {"one output more", 2, half, kBtcMaxUnspentOutputs - half + 1, false, TUnspentListing::TooMany, 0},
        {"exactly the page bound", maxPages, 1, 1, false, TUnspentListing::Complete, kBtcMaxUnspentPages},
        {"hasMore on the last page allowed", maxPages, 1, 1, true, TUnspentListing::TooMany, 0},
    };
    constexpr long kTop = 900000;  // page k holds entries at height kTop - k
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.On("GET", ".*", [&c](const httplib::Request& req, httplib::Response& res) {
            const long k = req.has_param("before") ? kTop - std::stol(req.get_param_value("before")) + 1 : 1;
            const size_t entries = k < c.pages ? c.perPage : k == c.pages ? c.onLast : 1;
            const bool more = k < c.pages || (k == c.pages && c.moreOnLast);
            const std::string entry =
                R"({"tx_output_n":0,"spent":false,"block_height":)" + std::to_string(kTop - k) + "},";
            std::string page = R"({"hasMore":)" + std::string(more ? "true" : "false") + R"(,"txrefs":[)";
            page.reserve(page.size() + entries * entry.size() + 2);
            for (size_t i = 0; i < entries; ++i) page += entry;
            page.back() = ']';
            res.set_content(page + "}", "application/json");
        });
        server.ClearRequests();
        TUnspentListing outcome = TUnspentListing::Failed;
        EXPECT_EQ(explorer.btc_listUnspent(kAddress, &outcome).size(), c.listed);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(server.RequestCount(), static_cast<size_t>(c.pages));
    }
}

// A field that fills the whole answer cap gives each call its failure value at once.
TEST_F(BtcExplorerTest, FieldsFillingTheAnswerCapGiveTheFailureValues) {
    auto atCap = [](const std::string& head, char fill, const std::string& tail) {
        return head + std::string(zd::kHttpJsonAnswerMaxBytes - head.size() - tail.size(), fill) + tail;
    };
    server.On("GET", ".*/balance", Json(atCap(R"({"balance":)", '9', "}")));
    EXPECT_EQ(explorer.btc_getAccoutBalance(kAddress), -1);
    EXPECT_EQ(explorer.btc_getAccoutBalanceSatoshi(kAddress), -1);
    server.On("GET", ".*/txs/.*", Json(atCap(R"({"block_hash":")", 'a', R"("})")));
    EXPECT_FALSE(explorer.btc_isTxSuccess(kHash));
    EXPECT_EQ(explorer.btc_getTxOutcome(kHash), TTxStatus::NoAnswer);
    server.On("POST", ".*", Json(atCap(R"({"tx":{"hash":")", 'a', R"("}})"), 201));
    EXPECT_EQ(explorer.btc_sendRawTransaction("0200"), "");
    server.On("GET", "/v1/btc/main/addrs/" + kAddress,
              Json(atCap(R"({"txrefs":[{"tx_output_n":0,"spent":false,"tx_hash":")", 'a', R"("}]})")));
    TUnspentListing outcome = TUnspentListing::Complete;
    EXPECT_TRUE(explorer.btc_listUnspent(kAddress, &outcome).empty());
    EXPECT_EQ(outcome, TUnspentListing::Failed);
    // The longest real hash still passes; one character more does not.
    server.On("GET", ".*/txs/.*", Json(R"({"block_hash":")" + std::string(64, '0') + R"("})"));
    EXPECT_TRUE(explorer.btc_isTxSuccess(kHash));
    server.On("GET", ".*/txs/.*", Json(R"({"block_hash":")" + std::string(65, '0') + R"("})"));
    EXPECT_FALSE(explorer.btc_isTxSuccess(kHash));
}

TEST_F(BtcExplorerTest, UnspentValueOfTheWrongKindRaises) {
    server.On("GET", ".*", Json(R"({"txrefs":[{"tx_hash":"a","tx_output_n":0,"value":"1","spent":false}]})"));
    EXPECT_THROW(explorer.btc_listUnspent(kAddress), EBtcExplorerDataError);
}

TEST_F(BtcExplorerTest, PushSendsTheTransactionAndReturnsTheHash) {
    server.On("POST", "/v1/btc/main/txs/push", Json(R"({"tx":{"hash":")" + kHash + R"(","fees":300}})", 201));
    EXPECT_EQ(explorer.btc_sendRawTransaction("0200abcdef"), kHash);
    auto request = server.Requests().back();
    EXPECT_EQ(request.body, R"({"tx":"0200abcdef"})");
    EXPECT_EQ(request.params, (std::map<std::string, std::string>{{"token", kToken}}));
    EXPECT_EQ(request.headers["Content-Type"], "application/json");

    const std::vector<FakeHttpServer::Handler> failures = {
        Json(R"({"error":"bad tx"})", 400), Json(R"({"tx":{"hash":")" + kHash + R"("}})", 500),
        Json(R"({"tx":{}})", 201),          Json(R"({"tx":{"hash":"not a hash"}})", 201),
        Json(R"({"tx":{"hash":5}})", 201),  Json("created", 201),
        FakeHttpServer::Drop(3, 50)};
    for (const auto& failure : failures) {
        server.On("POST", ".*", failure);
        EXPECT_EQ(explorer.btc_sendRawTransaction("0200"), "");
    }
}

// A push whose request went out and whose answer was lost may still have reached the
// network: the explorer client keeps the transaction's own txid; a refusal keeps none.
TEST_F(BtcExplorerTest, PushWithoutAnAnswerKeepsTheTxid) {
    const std::string txid = btc_test::BitcoinlibTxId(btc_test::kBip143SignedTx);
    ASSERT_EQ(txid.size(), 64u);
    server.On("POST", "/v1/btc/main/txs/push", Json(R"({"tx":{"hash":")" + txid + R"("}})", 201));
    server.On("GET", "/v1/btc/main/txs/.*", Json(R"({"block_hash":")" + std::string(64, '0') + R"("})"));
    DroppingProxy proxy(server.BaseUrl(), [](const DroppingProxy::Request& request) {
        return request.target.rfind("/v1/btc/main/txs/push", 0) == 0;
    });
    TBtcExplorer viaProxy(http, TBtcExplorerConfig{proxy.BaseUrl(), kToken});
    EXPECT_EQ(viaProxy.btc_sendRawTransaction(btc_test::kBip143SignedTx), "");
    EXPECT_EQ(proxy.Dropped(), 1);
    EXPECT_EQ(server.Requests().back().body, R"({"tx":")" + btc_test::kBip143SignedTx + "\"}");
    EXPECT_EQ(viaProxy.UnconfirmedSendHash(), txid);
    // The status check with it asks for exactly that txid.
    EXPECT_TRUE(viaProxy.btc_isTxSuccess(viaProxy.UnconfirmedSendHash()));
    EXPECT_EQ(server.Requests().back().path, "/v1/btc/main/txs/" + txid);

    enum Outcome { Refused, Unknown, Accepted };
    const struct {
        FakeHttpServer::Handler handler;
        Outcome outcome;
    } cases[] = {
        {Json(R"({"error":"Transaction already in the mempool"})", 400), Refused},
        {FakeHttpServer::Status(502), Unknown},
        {Json(R"({"error":"bad tx"})", 200), Refused},
        {FakeHttpServer::Status(504, "<html>Gateway time-out</html>", "text/html"), Unknown},
        {Json(R"({"tx":{}})", 201), Unknown},
        {FakeHttpServer::Drop(3, 50), Unknown},
        {Json(R"({"tx":{"hash":")" + txid + R"("}})", 201), Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        server.On("POST", ".*", c.handler);
        EXPECT_EQ(explorer.btc_sendRawTransaction(btc_test::kBip143SignedTx), c.outcome == Accepted ? txid : "");
        EXPECT_EQ(explorer.UnconfirmedSendHash(), c.outcome == Unknown ? txid : "");
    }
}

TEST(BtcExplorerOffline, UnreachableExplorerGivesFailureValues) {
    zd::HttpClient http;
    http.SetConnectTimeoutMs(2000);
    TBtcExplorer explorer(http, TBtcExplorerConfig{"http://127.0.0.1:1", kToken});
    EXPECT_EQ(explorer.btc_getAccoutBalance(kAddress), -1);
    EXPECT_EQ(explorer.btc_getAccoutBalanceSatoshi(kAddress), -1);
    EXPECT_FALSE(explorer.btc_isTxSuccess(kHash));
    EXPECT_EQ(explorer.btc_getTxOutcome(kHash), TTxStatus::NoAnswer);
    EXPECT_TRUE(explorer.btc_listUnspent(kAddress).empty());
    EXPECT_EQ(explorer.btc_sendRawTransaction("00"), "");
    std::string answer = "stale";
    EXPECT_FALSE(explorer.HTTPRequest("GET", explorer.BalanceUrl(kAddress), "", answer));
    EXPECT_EQ(answer, "");
    EXPECT_FALSE(explorer.HTTPRequest("PUT", explorer.BalanceUrl(kAddress), "", answer));
}

TEST(BtcExplorerConfigDefaults, TokenAndBaseUrl) {
    TBtcExplorerConfig config;
    EXPECT_EQ(config.Token, "9f3c7e21b6d84a0fe5c29b7d13a6f08e");
    EXPECT_EQ(config.BaseUrl, kDefaultBtcExplorerUrl);
}

}  // namespace
