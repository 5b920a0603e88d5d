// The fake chain services program as a newcomer uses it: started on a free port, the
// settings.ini lines it prints written into a data folder, and the wallet panel over the
// real chain clients made from those settings. On every network the balance is shown,
// a transfer is accepted with the transaction's own hash (the program verifies each
// signature independently before it answers) and its status is "Successful"; Ethereum's
// fee and the token balances come from the program too. Ctrl+C (SIGINT) ends it cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "chains/bitcoin/btc.h"
#include "chains/evm/BigAmount.h"
#include "chains/evm/EvmExplorer.h"
#include "chains/solana/SolanaRpc.h"
#include "platform/Http.h"
#include "platform/MessagePump.h"
#include "platform/Settings.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/wallet/ScriptedChains.h"
#include "wallet/AppChains.h"
#include "wallet/WalletPanel.h"

using namespace zd::wallet;

namespace {

const std::string kMaster = "3A1F9C0B7E2D4A6B8C0D1E2F3A4B5C6D7E8F90112233445566778899AABBCCDD";
const std::string kEvmRecipient = "0x3535353535353535353535353535353535353535";

class TQuietPump : public zd::IMessagePump {
public:
    void ProcessMessages() override {}
    void Sleep(int) override {}
};

// The program with its standard output read on a thread of its own: the lines up to
// "Stop with Ctrl+C." are its header; the rest is its request log.
class ChainServerProcess {
public:
    ChainServerProcess() {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string program = ZD_FAKE_CHAIN_SERVER;
        std::string portFlag = "--port", port = "0";
        char* argv[] = {program.data(), portFlag.data(), port.data(), nullptr};
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        fd_ = fds[0];
        reader_ = std::thread([this] {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
                std::lock_guard<std::mutex> guard(lock_);
                output_.append(buffer, static_cast<size_t>(n));
            }
        });
    }
    ~ChainServerProcess() {
        if (pid_ > 0 && exit_ < 0) {
            ::kill(pid_, SIGKILL);
            WaitExit(pid_);
        }
        if (reader_.joinable()) reader_.join();
        ::close(fd_);
    }

    // The header, once it is complete (within 20 s), else what arrived.
    std::string Header() {
        for (int i = 0; i < 2000; ++i) {
            std::string text = Output();
            size_t end = text.find("Stop with Ctrl+C.\n");
            if (end != std::string::npos) return text.substr(0, end);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Output();
    }
    std::string Output() {
        std::lock_guard<std::mutex> guard(lock_);
        return output_;
    }
    int Interrupt() {
        ::kill(pid_, SIGINT);
        exit_ = WaitExit(pid_);
        return exit_;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    int exit_ = -1;
    std::thread reader_;
    std::mutex lock_;
    std::string output_;
};

}  // namespace

TEST(FakeChainServer, EveryNetworkThroughTheWalletWithThePrintedSettings) {
    TempDir home;
    ScopedEnv homeEnv("ZAVIRUDUZA_HOME", home.path().string());
    ScopedEnv lockEnv("ZAVIRUDUZA_LOCK_DIR", (home.path() / "locks").string());
    ChainServerProcess server;
    const std::string header = server.Header();
    ASSERT_EQ(header.rfind("chain services on http://127.0.0.1:", 0), 0u) << header;

    // settings.ini made of the header's indented "key = value" lines, as the README says.
    std::string ini;
    size_t pos = 0;
    while ((pos = header.find("\n  ", pos)) != std::string::npos) {
        size_t end = header.find('\n', pos + 1);
        ini += header.substr(pos + 3, end - pos - 3) + "\n";
        pos = end;
    }
    std::ofstream(home.path() / "settings.ini") << ini;
    std::ofstream(home.path() / "TokensERC20.txt", std::ios::binary)
        << "1#Tether USD#USDT#0xdAC17F958D2ee523a2206206994597C13D831ec7\r\n";
    std::ofstream(home.path() / "TokensBNB.txt", std::ios::binary)
        << "1#Binance USD#BUSD#0xe9e7CEA3DedcA5984780Bafc599bD69ADd087D56\r\n";
    zd::Settings::Instance().Reload();
    TWalletChainsConfig config;
    config.Bitcoin.BaseUrl = zd::Settings::Instance().GetString(kBtcExplorerUrlKey, kDefaultBtcExplorerUrl);
    config.Ethereum = evm::EthExplorerConfigFromSettings();
    config.Bsc = evm::BscExplorerConfigFromSettings();
    config.Solana = SolanaRpcConfigFromSettings(zd::Settings::Instance());
    for (const std::string& url :
         {config.Bitcoin.BaseUrl, config.Ethereum.BaseUrl, config.Bsc.BaseUrl, config.Solana.Url})
        ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << ini;

    evm::TBigAmount::ResetRoundingModeForTests();
    auto previous = zd::SetMessagePump(std::make_shared<TQuietPump>());
    auto http = std::make_shared<zd::HttpClient>();
    http->SetTimeoutMs(20000);
    TRecordingHost host;
    host.key = kMaster;
    TWalletPanel panel(host, MakeWalletChains(http, config));
    panel.SetTokenFolder(home.path());
    panel.UpdatePanel4();
    const TPanelState& state = panel.State();
    auto transfer = [&](const std::string& recipient, const std::string& amount, const std::string& fee = "") {
        panel.SetEdit5(recipient);
        panel.SetEdit6(amount);
        if (!fee.empty()) panel.SetEdit7(fee);
        host.messages.clear();
        panel.Button6Click();
        EXPECT_EQ(host.messages, (std::vector<std::string>{"Transaction completed"}));
        panel.ButtonCheckStatusClick();
        EXPECT_EQ(state.StaticTextStatus, "Successful");
    };

    struct Case {
        int network;
        int token;  // 0 the coin, 1 the first token of the list
        std::string balance, recipient, amount, fee;
        size_t hashSize;
    };
    const Case cases[] = {
        {0, 0, "Amount:    0.012500000000000000", "bc1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3qccfmv3",
         "0.01", "0.0002", 64},
        {1, 0, "Amount:    1.500000000000000000", kEvmRecipient, "0.25", "", 66},
        {1, 1, "Amount:    250.000000000000000000", kEvmRecipient, "10", "", 66},
        {3, 0, "Amount:    3.200000000000000000", kEvmRecipient, "0.5", "", 66},
        {3, 1, "Amount:    250.000000000000000000", kEvmRecipient, "10", "", 66},
        {2, 0, "Amount:    2.500000000000000000", "4fYNw3dojWmQ4dXtSGE9epjRGy9pFSx62YypT7avPYvA", "1.5", "", 88},
    };
    std::vector<std::string> hashes;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.network) + "/" + std::to_string(c.token));
        panel.SelectNetwork(c.network);
        if (c.network == 1 || c.network == 3) panel.SelectToken(c.token);
        host.messages.clear();
        panel.Button3Click();
        EXPECT_EQ(host.messages, std::vector<std::string>{});
        EXPECT_EQ(state.Label7, c.balance);
        if (c.network == 1) {
            EXPECT_EQ(state.Edit7, "0.002275200000000000");  // 20 gwei * 1.5, 63200 gas, * 1.2
        }
        transfer(c.recipient, c.amount, c.fee);
        EXPECT_GE(state.Edit8.size(), c.hashSize - 2) << state.Edit8;
        EXPECT_LE(state.Edit8.size(), c.hashSize) << state.Edit8;
        hashes.push_back(state.Edit8);
    }
    zd::SetMessagePump(previous);
    evm::TBigAmount::ResetRoundingModeForTests();

    EXPECT_EQ(server.Interrupt(), 0);
    const std::string log = server.Output();
    EXPECT_NE(log.find("chain id 1, "), std::string::npos) << log;
    EXPECT_NE(log.find("chain id 56, "), std::string::npos) << log;
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    // The log names each transaction by the hash the wallet shows.
    for (const std::string& hash : hashes) EXPECT_NE(log.find(" " + hash), std::string::npos) << hash << "\n" << log;
    EXPECT_EQ(log.find("unexpected request form"), std::string::npos) << log;
}
