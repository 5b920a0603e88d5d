#pragma once
// A fake block-explorer "api" interface on 127.0.0.1 for the Ethereum and BNB Smart Chain
// client tests and the fake chain services tool. GET /api?apikey=...&module=...&action=...
// (under a path prefix when it shares a server) is answered by action:
//   balance                     {"status":"1","message":"OK","result":Balance}
//   eth_getTransactionCount     {"jsonrpc":"2.0","id":1,"result":Nonce}
//   eth_gasPrice                {"jsonrpc":"2.0","id":1,"result":GasPrice}
//   eth_call                    decimals() gives Decimals, balanceOf(owner) TokenBalance,
//                               as 32-byte words (or the texts as set)
//   eth_sendRawTransaction      records the hex and answers SendResult, or what SendAnswer
//                               makes of the hex when it is set
//   eth_getTransactionReceipt   {"jsonrpc":"2.0","id":1,"result":{"status":ReceiptStatus}},
//                               or "result":null (no receipt yet) when ReceiptStatus is ""
// Any action can be given its own handler instead (service errors, 5xx, non-JSON, a
// dropped connection, an answer held back for a time-out: Server().Held(...)). Every
// request's raw target (path and query as sent) is recorded.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/FakeHttpServer.h"

class FakeExplorer {
public:
    std::string Balance = "1000000000000000000";  // wei, decimal
    std::string Nonce = "0x5";
    std::string GasPrice = "0x4A817C800";  // 20 gwei
    std::string Decimals = "0x0000000000000000000000000000000000000000000000000000000000000012";
    std::string TokenBalance = "0x00000000000000000000000000000000000000000000000000000000000F4240";
    std::string SendResult = "0x" + std::string(64, 'a');
    std::string ReceiptStatus = "0x1";  // "": no receipt yet
    // The result of a send made from the raw transaction hex (its hash, say); "" refuses
    // the transaction with a JSON-RPC error. Set it before the first request.
    std::function<std::string(const std::string& hex)> SendAnswer;

    // On a server of its own.
    FakeExplorer() : owned_(std::make_unique<FakeHttpServer>()), server_(*owned_) { Mount(); }
    // On a shared server, under prefix (such as "/eth"): the base URL is the server's
    // followed by prefix.
    FakeExplorer(FakeHttpServer& server, std::string prefix) : server_(server), prefix_(std::move(prefix)) { Mount(); }

    // The server (its own or the shared one) stops before this fake's members go: no
    // handler runs on a fake being destroyed.
    ~FakeExplorer() { server_.Stop(); }
    FakeExplorer(const FakeExplorer&) = delete;
    FakeExplorer& operator=(const FakeExplorer&) = delete;

    std::string BaseUrl() const { return server_.BaseUrl() + prefix_; }
    FakeHttpServer& Server() { return server_; }

    // A handler of its own for one action (e.g. FakeHttpServer::Status(500)).
    void On(const std::string& action, FakeHttpServer::Handler handler) {
        std::lock_guard<std::mutex> guard(lock_);
        handlers_[action] = std::move(handler);
    }
    // A JSON or other text answered with status 200 for the action.
    void Reply(const std::string& action, const std::string& body) {
        On(action, FakeHttpServer::Body(body, "application/json"));
    }

    std::vector<std::string> Targets() const {
        std::lock_guard<std::mutex> guard(lock_);
        return targets_;
    }
    std::vector<std::string> Actions() const {
        std::lock_guard<std::mutex> guard(lock_);
        return actions_;
    }
    std::vector<std::string> SentTransactions() const {
        std::lock_guard<std::mutex> guard(lock_);
        return sent_;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(lock_);
        targets_.clear();
        actions_.clear();
        sent_.clear();
    }

private:
    void Mount() {
        server_.On("GET", prefix_ + "/api",
                   [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
    }

    static std::string Rpc(const std::string& result) {
        return "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"" + result + "\"}";
    }

    void Answer(const httplib::Request& req, httplib::Response& res) {
        std::string action = req.has_param("action") ? req.get_param_value("action") : "";
        FakeHttpServer::Handler handler;
        {
            std::lock_guard<std::mutex> guard(lock_);
            targets_.push_back(req.target);
            actions_.push_back(action);
            if (action == "eth_sendRawTransaction") sent_.push_back(req.get_param_value("hex"));
            auto found = handlers_.find(action);
            if (found != handlers_.end()) handler = found->second;
        }
        if (handler) {
            handler(req, res);
            return;
        }
        std::string body;
        if (action == "balance") {
            body = "{\"status\":\"1\",\"message\":\"OK\",\"result\":\"" + Balance + "\"}";
        } else if (action == "eth_getTransactionCount") {
            body = Rpc(Nonce);
        } else if (action == "eth_gasPrice") {
            body = Rpc(GasPrice);
        } else if (action == "eth_call") {
            std::string data = req.get_param_value("data");
            body = Rpc(data == "0x313ce567" ? Decimals : TokenBalance);
        } else if (action == "eth_sendRawTransaction") {
            std::string result = SendAnswer ? SendAnswer(req.get_param_value("hex")) : SendResult;
            body = result.empty()
                       ? R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"invalid transaction"}})"
                       : Rpc(result);
        } else if (action == "eth_getTransactionReceipt") {
            body = ReceiptStatus.empty()
                       ? std::string(R"({"jsonrpc":"2.0","id":1,"result":null})")
                       : "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"status\":\"" + ReceiptStatus + "\"}}";
        } else {
            res.status = 404;
            return;
        }
        res.set_content(body, "application/json");
    }

    std::unique_ptr<FakeHttpServer> owned_;
    FakeHttpServer& server_;
    std::string prefix_;
    mutable std::mutex lock_;
    std::map<std::string, FakeHttpServer::Handler> handlers_;
    std::vector<std::string> targets_;
    std::vector<std::string> actions_;
    std::vector<std::string> sent_;
};
