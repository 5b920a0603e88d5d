#pragma once
// A fake Solana JSON-RPC endpoint on 127.0.0.1 for the client tests and the fake chain
// services tool.
//
// It parses every request body (never compares its text) and records a violation when
// the body is not what the endpoint expects: members other than "jsonrpc", "id",
// "method", "params" in this order, an id other than the string "1" for
// getLatestBlockhash or the number 1 for the other methods, wrong params, a missing
// "Content-Type: application/json". A sent transaction is Base64-decoded and its
// Ed25519 signature verified over the message bytes with OpenSSL (the sender's key is the
// message's first account); a bad one is answered with an RPC error, as the network does.
// Each method answers a well-formed result unless a test sets its own answer.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Base58.h"
#include "platform/Json.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/OpenSslEd25519.h"

class FakeSolanaRpc {
public:
    static constexpr const char* kBlockhash = "EkSnNWid2cvwEVnVx9aBqawnmiCNiDgp3gUdkDPTKN1N";

    // On a server of its own, at "/rpc".
    FakeSolanaRpc() : owned_(std::make_unique<FakeHttpServer>()), server_(*owned_), path_("/rpc") { Mount(); }
    // On a shared server, at path (such as "/solana").
    FakeSolanaRpc(FakeHttpServer& server, std::string path) : server_(server), path_(std::move(path)) { Mount(); }

    // The server (its own or the shared one) stops before this fake's members go: no
    // handler runs on a fake being destroyed.
    ~FakeSolanaRpc() { server_.Stop(); }
    FakeSolanaRpc(const FakeSolanaRpc&) = delete;
    FakeSolanaRpc& operator=(const FakeSolanaRpc&) = delete;

    std::string Url() const { return server_.BaseUrl() + path_; }
    FakeHttpServer& Server() { return server_; }

    // The next requests of method are answered with status and body.
    void Answer(const std::string& method, int status, const std::string& body) {
        std::lock_guard<std::mutex> guard(lock_);
        answers_[method] = {status, body};
    }
    // The same with status 200.
    void AnswerJson(const std::string& method, const std::string& body) { Answer(method, 200, body); }

    void SetBalance(uint64_t lamports) {
        std::lock_guard<std::mutex> guard(lock_);
        lamports_ = lamports;
    }

    std::vector<std::string> Violations() const {
        std::lock_guard<std::mutex> guard(lock_);
        return violations_;
    }
    // Parsed bodies of the requests, in order.
    std::vector<zd::OrderedJson> Bodies() const {
        std::lock_guard<std::mutex> guard(lock_);
        return bodies_;
    }
    // The transactions that arrived with a valid signature.
    std::vector<TBytes> Transactions() const {
        std::lock_guard<std::mutex> guard(lock_);
        return transactions_;
    }

private:
    void Mount() {
        server_.On("POST", path_, [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    }

    void Violation(const std::string& what) { violations_.push_back(what); }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> guard(lock_);
        if (req.get_header_value("Content-Type") != "application/json")
            Violation("Content-Type is not application/json");
        zd::OrderedJson body;
        try {
            body = zd::OrderedJson::parse(req.body);
        } catch (const std::exception&) {
            Violation("body is not JSON: " + req.body);
            res.status = 400;
            return;
        }
        bodies_.push_back(body);
        std::string method = body.is_object() && body.contains("method") && body["method"].is_string()
                                 ? body["method"].get<std::string>()
                                 : std::string();
        CheckShape(body, method);

        auto answer = answers_.find(method);
        if (answer != answers_.end()) {
            res.status = answer->second.first;
            res.set_content(answer->second.second, "application/json");
            return;
        }
        std::string id = method == "getLatestBlockhash" ? "\"1\"" : "1";
        std::string result;
        if (method == "getLatestBlockhash") {
            result = R"({"context":{"slot":2792},"value":{"blockhash":")" + std::string(kBlockhash) +
                     R"(","lastValidBlockHeight":3090}})";
        } else if (method == "getBalance") {
            result = R"({"context":{"slot":1},"value":)" + std::to_string(lamports_) + "}";
        } else if (method == "getTransaction") {
            result = R"({"slot":430,"meta":{"err":null,"fee":5000},"transaction":["","base64"]})";
        } else if (method == "sendTransaction") {
            std::string error;
            std::optional<std::string> signature = CheckTransaction(body, error);
            if (!signature) {
                res.set_content(R"({"jsonrpc":"2.0","error":{"code":-32003,"message":")" + error + R"("},"id":1})",
                                "application/json");
                return;
            }
            result = "\"" + *signature + "\"";
        } else {
            res.set_content(R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"},"id":null})",
                            "application/json");
            return;
        }
        res.set_content(R"({"jsonrpc":"2.0","result":)" + result + R"(,"id":)" + id + "}", "application/json");
    }

    void CheckShape(const zd::OrderedJson& body, const std::string& method) {
        if (!body.is_object()) return Violation("body is not an object");
        std::vector<std::string> keys;
        for (const auto& item : body.items()) keys.push_back(item.key());
        std::vector<std::string> expected = {"jsonrpc", "id", "method"};
        if (method != "getLatestBlockhash") expected.push_back("params");
        if (keys != expected) Violation(method + ": members or their order differ: " + body.dump());
        if (body.value("jsonrpc", "") != "2.0") Violation(method + ": jsonrpc is not \"2.0\"");
        const auto& id = body["id"];
        if (method == "getLatestBlockhash") {
            if (!(id.is_string() && id == "1")) Violation(method + ": id is not the string \"1\": " + id.dump());
        } else if (!(id.is_number_integer() && id == 1)) {
            Violation(method + ": id is not the number 1: " + id.dump());
        }
        if (method == "getBalance" || method == "getTransaction") {
            const auto& params = body["params"];
            if (!params.is_array() || params.size() != 1 || !params[0].is_string())
                Violation(method + ": params is not one string: " + params.dump());
        } else if (method == "sendTransaction") {
            const auto& params = body["params"];
            if (!params.is_array() || params.size() != 2 || !params[0].is_string() ||
                params[1] != zd::OrderedJson::parse(R"({"encoding":"base64"})"))
                Violation(method + ": params are not [text, {\"encoding\":\"base64\"}]: " + params.dump());
        }
    }

    // The transaction's signature in Base58 when it verifies, else nullopt with error set.
    std::optional<std::string> CheckTransaction(const zd::OrderedJson& body, std::string& error) {
        const auto& params = body["params"];
        if (!params.is_array() || params.empty() || !params[0].is_string()) {
            error = "invalid params";
            return std::nullopt;
        }
        std::optional<TBytes> tx = OpenSslUnbase64(params[0].get<std::string>());
        if (!tx || tx->size() != 215 || (*tx)[0] != 0x01) {
            error = "failed to deserialize transaction";
            return std::nullopt;
        }
        TBytes signature(tx->begin() + 1, tx->begin() + 65);
        TBytes message(tx->begin() + 65, tx->end());
        TBytes sender(message.begin() + 4, message.begin() + 36);
        if (!OpenSslEd25519Verify(sender, message, signature)) {
            error = "Transaction signature verification failure";
            return std::nullopt;
        }
        transactions_.push_back(*tx);
        return zd::Base58Encode(signature);
    }

    std::unique_ptr<FakeHttpServer> owned_;
    FakeHttpServer& server_;
    std::string path_;
    mutable std::mutex lock_;
    std::map<std::string, std::pair<int, std::string>> answers_;
    uint64_t lamports_ = 0;
    std::vector<std::string> violations_;
    std::vector<zd::OrderedJson> bodies_;
    std::vector<TBytes> transactions_;
};
