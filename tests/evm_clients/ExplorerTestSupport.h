#pragma once
// Shared pieces of the explorer-client tests: the fake explorer, an HTTP client with short
// time-outs, the rounding mode reset to its start-up state, and the independent decoder of
// signed transactions (tests/evm_clients/data/decode_tx.py through /usr/bin/python3).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/FakeExplorer.h"
#include "chains/evm/BigAmount.h"
#include "chains/evm/EvmExplorer.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "tests/support/TempDir.h"

// The EIP-155 example key and its address.
inline const std::string kKey = "4646464646464646464646464646464646464646464646464646464646464646";
inline const std::string kSender = "0x9d8A62f656a8d1615C1294fd71e9CFb3E4855A4F";
inline const std::string kReceiver = "0x3535353535353535353535353535353535353535";
inline const std::string kContract = "0xdAC17F958D2ee523a2206206994597C13D831ec7";
inline const std::string kApiKey = "TESTKEY0123456789";

class ExplorerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Test programs run in parallel: each test has lock files of its own.
        lockDir = std::make_unique<TempDir>();
        lockEnv = std::make_unique<ScopedEnv>("ZAVIRUDUZA_LOCK_DIR", lockDir->path().string());
        evm::TBigAmount::ResetRoundingModeForTests();
        http.SetConnectTimeoutMs(3000);
        http.SetTimeoutMs(5000);
    }
    void TearDown() override { evm::TBigAmount::ResetRoundingModeForTests(); }

    evm::TExplorerConfig Config() const { return evm::TExplorerConfig{fake.BaseUrl(), kApiKey}; }
    // The URL prefix every query begins with, as the server sees it.
    static std::string Prefix() { return "/api?apikey=" + kApiKey; }

    std::unique_ptr<TempDir> lockDir;
    std::unique_ptr<ScopedEnv> lockEnv;
    FakeExplorer fake;
    zd::HttpClient http;
};

// The fields of a signed transaction as the independent decoder reads them.
inline zd::Json DecodeTransaction(const std::string& signedHex, const std::string& keyHex = kKey) {
    std::string command = "/usr/bin/python3 " ZD_TEST_DATA_DIR "/decode_tx.py " + signedHex + " " + keyHex;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return zd::Json();
    std::string output;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) output.append(buffer.data(), n);
    auto parsed = zd::JsonParse(output);
    return parsed ? *parsed : zd::Json();
}

inline std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}
