#pragma once
// A fake Bitcoin block-explorer REST interface on 127.0.0.1 for the wallet tests and the
// fake chain services tool; it answers for any address, under /v1/btc/main/:
//   GET  addrs/<address>/balance        {"balance": Balance}
//   GET  addrs/<address>?unspentOnly=.. one page of Outputs as unspent "txrefs"
//   POST txs/push                       the transaction checked by the independent
//                                       verifier (BtcTxVerifier.h) against Outputs and
//                                       PublicKey (the witness's key when empty): 201 with
//                                       its txid, or 400 when it does not verify
//   GET  txs/<hash>                     by Tx: confirmed {"hash", "block_hash": "00..0", ...},
//                                       unconfirmed {"hash", "block_height": -1, ...} or
//                                       unknown (404 {"error": "Transaction <hash> not found."})
// Routes added later on Server() take precedence (a failing balance, say).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "tests/support/BtcTxVerifier.h"
#include "tests/support/FakeHttpServer.h"

class FakeBtcExplorer {
public:
    struct Output {
        std::string txid;  // display order, 64 hex digits
        int n = 0;
        int64_t satoshi = 0;
        int height = 0;
    };

    int64_t Balance = 500000;
    std::vector<Output> Outputs = {{std::string(64, 'b'), 1, 500000, 800000}};
    std::string PublicKey;  // compressed, hex; empty: the key in the pushed witness
    // What the explorer says of every transaction asked for.
    enum class TxState { Confirmed, Unconfirmed, Unknown };
    TxState Tx = TxState::Confirmed;

    // On a server of its own.
    FakeBtcExplorer() : owned_(std::make_unique<FakeHttpServer>()), server_(*owned_) { Mount(); }
    // On a shared server (the Bitcoin client adds /v1/btc/main/ to the base URL itself).
    explicit FakeBtcExplorer(FakeHttpServer& server) : server_(server) { Mount(); }

    // The server (its own or the shared one) stops before this fake's members go: no
    // handler runs on a fake being destroyed.
    ~FakeBtcExplorer() { server_.Stop(); }
    FakeBtcExplorer(const FakeBtcExplorer&) = delete;
    FakeBtcExplorer& operator=(const FakeBtcExplorer&) = delete;

    std::string BaseUrl() const { return server_.BaseUrl(); }
    FakeHttpServer& Server() { return server_; }

    // The verifier's judgement of the last push ({"ok", "txid", "fee", "outputs"} or
    // {"ok": false, "error"}).
    zd::Json Verified() const {
        std::lock_guard<std::mutex> guard(lock_);
        return verified_;
    }

private:
    static constexpr const char* kApi = "/v1/btc/main/";

    void Mount() {
        server_.On("GET", std::string(kApi) + "addrs/[^/]+/balance",
                   [this](const httplib::Request&, httplib::Response& res) {
                       res.set_content(zd::Json{{"balance", Balance}}.dump(), "application/json");
                   });
        server_.On("GET", std::string(kApi) + "addrs/[^/]+",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       const std::string address = req.path.substr(req.path.rfind('/') + 1);
                       zd::Json refs = zd::Json::array();
                       for (const Output& output : Outputs) {
                           refs.push_back({{"tx_hash", output.txid},
                                           {"tx_output_n", output.n},
                                           {"value", output.satoshi},
                                           {"spent", false},
                                           {"block_height", output.height}});
                       }
                       res.set_content(zd::Json{{"address", address}, {"txrefs", refs}}.dump(), "application/json");
                   });
        server_.On("POST", std::string(kApi) + "txs/push", [this](const httplib::Request& req, httplib::Response& res) {
            zd::Json prevouts = zd::Json::object();
            for (const Output& output : Outputs)
                prevouts[output.txid + ":" + std::to_string(output.n)] = output.satoshi;
            zd::Json request{{"pubkey", PublicKey}, {"prevouts", prevouts}};
            auto body = zd::JsonParse(req.body);
            request["tx"] = body ? zd::JsonGet(*body, "tx", "") : "";
            zd::Json result = RunBtcTxVerifier(request);
            {
                std::lock_guard<std::mutex> guard(lock_);
                verified_ = result;
            }
            AnswerVerifiedPush(res, result, zd::Json{{"error", zd::JsonGet(result, "error", "refused")}}.dump());
        });
        server_.On(
            "GET", std::string(kApi) + "txs/[0-9a-fA-F]+", [this](const httplib::Request& req, httplib::Response& res) {
                const std::string hash = req.path.substr(req.path.rfind('/') + 1);
                zd::Json tx{{"hash", hash}};
                switch (Tx) {
                    case TxState::Confirmed:
                        tx.update(
                            {{"block_hash", std::string(64, '0')}, {"block_height", 800001}, {"confirmations", 1}});
                        break;
                    case TxState::Unconfirmed: tx.update({{"block_height", -1}, {"confirmations", 0}}); break;
                    case TxState::Unknown:
                        res.status = 404;
                        tx = zd::Json{{"error", "Transaction " + hash + " not found."}};
                        break;
                }
                res.set_content(tx.dump(), "application/json");
            });
    }

    std::unique_ptr<FakeHttpServer> owned_;
    FakeHttpServer& server_;
    mutable std::mutex lock_;
    zd::Json verified_;
};
