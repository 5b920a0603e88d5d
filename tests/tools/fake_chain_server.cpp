// Local fake chain services for trying the wallet without money or a network.
//
//   fake_chain_server [--port N]
//
// Listens on 127.0.0.1 (port 8090 by default; 0 takes any free port) and serves, on
// that one port:
//   /eth/api?...        the Ethereum block-explorer "api" interface
//   /bsc/api?...        the BNB Smart Chain block-explorer "api" interface
//   /v1/btc/main/...    the Bitcoin block-explorer REST interface
//   /solana             the Solana JSON-RPC endpoint
// Every address has the same fixed balances: 0.0125 BTC (two unspent outputs), 1.5 ETH,
// 3.2 BNB, 2.5 SOL, and 250 units of any token contract (18 decimals). Sends are checked
// independently before they are accepted: Bitcoin and EVM signatures by the Python
// verifiers of the tests (python3-bitcoinlib, -ecdsa, -rlp, -pycryptodome), Solana's by
// OpenSSL; a valid one is answered with its own transaction hash (txid, Keccak-256 hash,
// signature), an invalid one with the service's error. Every transaction counts as
// confirmed and successful. The first line printed names the base URL; then the
// settings.ini lines that point the application at it; then one line per request (no
// query strings: they carry API keys).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Base58.h"
#include "platform/Json.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/FakeBtcExplorer.h"
#include "tests/support/FakeExplorer.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FakeSolanaRpc.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
std::mutex g_output;
std::atomic<const FakeSolanaRpc*> g_solana{nullptr};
size_t g_solanaViolations = 0;

// A 32-byte big-endian word as the explorer's eth_call answers it.
std::string Word(const std::string& hexValue) { return "0x" + std::string(64 - hexValue.size(), '0') + hexValue; }

// The signed EVM transaction decoded by the tests' independent decoder; its hash when the
// signature recovers a sender, "" otherwise (the send is then refused).
std::string EvmSendAnswer(const std::string& chain, const std::string& hex) {
    // The text goes on a command line: hex digits only, of a sane length.
    std::string digits = hex.rfind("0x", 0) == 0 ? hex.substr(2) : hex;
    if (digits.empty() || digits.size() > 100000 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return "";
    auto decoded = zd::JsonParse(CommandOutput(
        "/usr/bin/python3 " ZD_SOURCE_DIR "/tests/evm_clients/data/decode_tx.py " + digits + " 2>/dev/null"));
    std::lock_guard<std::mutex> guard(g_output);
    if (!decoded || !zd::JsonGet(*decoded, "verified", false)) {
        std::cout << "  " << chain << " transaction refused: it does not decode or its signature does not verify"
                  << std::endl;
        return "";
    }
    std::cout << "  " << chain << " transaction " << zd::JsonGet(*decoded, "hash", "") << ": chain id "
              << zd::JsonGet(*decoded, "chainId", "") << ", from " << zd::JsonGet(*decoded, "from", "") << " to "
              << zd::JsonGet(*decoded, "to", "") << ", value " << zd::JsonGet(*decoded, "value", "") << " wei, data "
              << zd::JsonGet(*decoded, "data", "") << std::endl;
    return zd::JsonGet(*decoded, "hash", "");
}

std::atomic<const FakeBtcExplorer*> g_bitcoin{nullptr};

// What a send came to: the transaction's hash, or why it was refused. (The response body
// is not read here: the server may have handed it on already.)
std::string SendOutcome(const std::string& what, const httplib::Request& req, const httplib::Response& res) {
    if (req.path == "/v1/btc/main/txs/push") {
        const FakeBtcExplorer* bitcoin = g_bitcoin.load();
        if (!bitcoin) return "";
        const zd::Json verified = bitcoin->Verified();
        return zd::JsonGet(verified, "ok", false) ? "txid " + zd::JsonGet(verified, "txid", "")
                                                  : "refused: " + zd::JsonGet(verified, "error", "");
    }
    if (what == "sendTransaction") {
        if (res.status != 200) return "refused";
        auto body = zd::JsonParse(req.body);
        std::optional<TBytes> tx = OpenSslUnbase64(body ? zd::JsonGet(*body, "params.0", "") : "");
        if (!tx || tx->size() < 65) return "refused";
        return "signature " + zd::Base58Encode(TBytes(tx->begin() + 1, tx->begin() + 65));
    }
    return "";  // EVM sends: the decoder's line above
}

// One line per request: method, path, what was asked for, status; the outcome of a send.
void LogRequest(const httplib::Request& req, const httplib::Response& res) {
    std::string what;
    if (req.has_param("action")) {
        what = req.get_param_value("action");
    } else if (req.method == "POST" && req.path == "/solana") {
        auto body = zd::JsonParse(req.body);
        if (body) what = zd::JsonGet(*body, "method", "");
    }
    const std::string outcome = SendOutcome(what, req, res);
    std::lock_guard<std::mutex> guard(g_output);
    std::cout << req.method << " " << req.path << (what.empty() ? "" : " " + what) << " -> " << res.status;
    if (!outcome.empty()) std::cout << " " << outcome;
    std::cout << std::endl;
    // A Solana request the real endpoint would not take in that form.
    if (const FakeSolanaRpc* solana = g_solana.load()) {
        const std::vector<std::string> violations = solana->Violations();
        for (; g_solanaViolations < violations.size(); ++g_solanaViolations)
            std::cout << "  unexpected request form: " << violations[g_solanaViolations] << std::endl;
    }
}

void Usage() { std::cerr << "usage: fake_chain_server [--port N]\n"; }

}  // namespace

int main(int argc, char** argv) {
    int port = 8090;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long value = std::strtol(argv[++i], &end, 10);
            port = *end == '\0' && value >= 0 && value <= 65535 ? static_cast<int>(value) : -1;
        } else {
            Usage();
            return 2;
        }
    }
    if (port < 0) {
        Usage();
        return 2;
    }

    std::unique_ptr<FakeHttpServer> server;
    try {
        server = std::make_unique<FakeHttpServer>(port);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    server->SetLogger(LogRequest);

    FakeBtcExplorer btc(*server);
    btc.Balance = 1250000;
    btc.Outputs = {{std::string(62, 'c') + "01", 0, 750000, 850000}, {std::string(62, 'c') + "02", 1, 500000, 850100}};

    FakeExplorer eth(*server, "/eth"), bsc(*server, "/bsc");
    eth.Balance = "1500000000000000000";
    bsc.Balance = "3200000000000000000";
    for (FakeExplorer* explorer : {&eth, &bsc}) {
        explorer->Decimals = Word("12");
        explorer->TokenBalance = Word("d8d726b7177a80000");  // 250 * 10^18
    }
    eth.SendAnswer = [](const std::string& hex) { return EvmSendAnswer("Ethereum", hex); };
    bsc.SendAnswer = [](const std::string& hex) { return EvmSendAnswer("BNB Smart Chain", hex); };

    FakeSolanaRpc sol(*server, "/solana");
    sol.SetBalance(2500000000u);

    const std::string base = server->BaseUrl();
    std::cout << "chain services on " << base << "\n"
              << "settings.ini:\n"
              << "  eth_explorer_url = " << eth.BaseUrl() << "\n"
              << "  bsc_explorer_url = " << bsc.BaseUrl() << "\n"
              << "  btc_explorer_url = " << btc.BaseUrl() << "\n"
              << "  solana_rpc_url = " << sol.Url() << "\n"
              << "Stop with Ctrl+C." << std::endl;

    g_solana = &sol;
    g_bitcoin = &btc;
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The server stops before the services it dispatches to go away.
    server->Stop();
    return 0;
}
