// The panel's state and rules against a scripted chain seam: chain table, enabling
// table, wallet creation, token list, balances, the fee timer, "Make Transfer"'s checks
// in their order, and the status check.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "ScriptedChains.h"
#include "chains/key/ChainKey.h"
#include "platform/MessagePump.h"
#include "security/core/TextFile.h"
#include "tests/support/ReadWatch.h"
#include "tests/support/TempDir.h"
#include "wallet/WalletPanel.h"
#include "wallet/WalletText.h"

using namespace zd::wallet;

namespace {

const std::string kKey = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

class TNoSleepPump : public zd::IMessagePump {
public:
    std::vector<int> sleeps;
    int processed = 0;
    // Runs on every turn, when set: what reaches the panel while a handler lets the queue run.
    std::function<void()> onProcess;
    void ProcessMessages() override {
        ++processed;
        if (onProcess) onProcess();
    }
    void Sleep(int ms) override { sleeps.push_back(ms); }
};

class WalletPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        pump = std::make_shared<TNoSleepPump>();
        previous_ = zd::SetMessagePump(pump);
        chains = std::make_shared<TScriptedChains>();
        panel = std::make_unique<TWalletPanel>(host, chains);
        panel->SetTokenFolder(dir.path());
    }
    void TearDown() override { zd::SetMessagePump(previous_); }

    // The key in the field, the field's change handler run, the network chosen.
    void Open(int item, const std::string& key = kKey) {
        host.key = key;
        panel->UpdatePanel4();
        panel->SelectNetwork(item);
    }
    // A balance shown for the chosen chain's coin.
    void ShowBalance(const std::string& op, double value) {
        chains->balances[op] = value;
        panel->Button3Click();
    }
    void WriteTokens(const std::string& name, const std::string& text) {
        std::ofstream(dir.path() / name, std::ios::binary) << text;
    }
    bool On(const std::string& name) const { return panel->State().Enabled.at(name); }
    const TPanelState& S() const { return panel->State(); }

    TempDir dir;
    TRecordingHost host;
    std::shared_ptr<TScriptedChains> chains;
    std::shared_ptr<TNoSleepPump> pump;
    std::unique_ptr<TWalletPanel> panel;

private:
    std::shared_ptr<zd::IMessagePump> previous_;
};

}  // namespace

TEST(WalletChainTable, IndexesTickersAndFiles) {
    EXPECT_EQ(NetworkItems(), (std::vector<std::string>{"Bitcoin (Bitcoin core)", "Ethereum (ERC20)", "Solana (SPL)",
                                                        "Binance (BEP20)"}));
    const int expected[] = {0, 2, 3, 4};
    for (int item = 0; item < 4; ++item) EXPECT_EQ(ChainOfItem(item), expected[item]);
    EXPECT_EQ(ChainOfItem(-1), -1);
    EXPECT_EQ(ChainOfItem(4), -1);
    EXPECT_EQ(ChainInfo(1), nullptr);
    EXPECT_EQ(ChainInfo(-1), nullptr);
    struct Row {
        int chain;
        std::string ticker, coin, label, file;
    } rows[] = {{0, "BTC", "Bitcoin", "BTC", ""},
                {2, "ETH", "Ethereum", "ETH", "TokensERC20.txt"},
                {3, "SOL", "Solana", "SOL", ""},
                {4, "BNB", "Binance", "BNB", "TokensBNB.txt"}};
    for (const Row& r : rows) {
        const TChainInfo* info = ChainInfo(r.chain);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Ticker, r.ticker);
        EXPECT_EQ(info->CoinItem, r.coin);
        EXPECT_EQ(info->TickerLabel, r.label);
        EXPECT_EQ(info->TokenFile, r.file);
    }
}

TEST_F(WalletPanelTest, EnablingTable) {
    // The whole panel and "Save to File" follow the key field's length.
    for (size_t length : {0u, 63u, 64u}) {
        SCOPED_TRACE(length);
        host.key = kKey.substr(0, length);
        panel->UpdatePanel4();
        const bool on = length == 64;
        EXPECT_EQ(S().Panel4Enabled, on);
        EXPECT_EQ(S().ButtonSavetoFileEnabled, on);
        for (const char* name : {"Label3", "ComboBox1", "Button2", "ButtonShowAllAddresses", "Label4", "Edit3",
                                 "ButtonCopyPub", "Label6", "Edit4", "ButtonCopyAddress", "Label15", "Button3",
                                 "Label14", "Label7", "Label16", "ButtonCopyTransactionID"})
            EXPECT_EQ(On(name), on) << name;
        // The send section stays closed without a balance; the status check follows the panel.
        for (const char* name : {"Edit5", "Edit6", "Edit7", "Label8", "Label9", "Label10", "Button6"})
            EXPECT_FALSE(On(name)) << name;
        for (const char* name : {"Edit8", "Label11", "ButtonCheckStatus"}) EXPECT_EQ(On(name), on) << name;
        // Bitcoin offers its coin only.
        EXPECT_FALSE(On("ComboBoxTokens"));
        EXPECT_FALSE(On("Button7"));
    }

    // After a balance, per chain.
    struct Row {
        int item;
        const char* balanceOp;
        bool edit7;
        const char* edit7Text;
        bool tokens, importTokens;
    } rows[] = {
        {0, "btc_getAccoutBalance", true, "", false, false},
        {1, "eth_getAccoutBalance", false, "0.000360000000000000", true, true},
        {2, "GetSolanaBalanceUsingAPISolana", false, "Automatic commission", false, false},
        {3, "bsc_getAccoutBalance", false, "Automatic commission", true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        Open(r.item);
        EXPECT_FALSE(On("Button6"));
        ShowBalance(r.balanceOp, 1.25);
        EXPECT_EQ(S().Label7, "Amount:    1.250000000000000000");
        for (const char* name : {"Edit5", "Edit6", "Edit8", "Label8", "Label9", "Label10", "Label11",
                                 "ButtonCheckStatus", "Button6", "Button3"})
            EXPECT_TRUE(On(name)) << name;
        EXPECT_EQ(On("Edit7"), r.edit7);
        EXPECT_EQ(S().Edit7, r.edit7Text);
        EXPECT_EQ(On("ComboBoxTokens"), r.tokens);
        EXPECT_EQ(On("Button7"), r.importTokens);
        // A zero balance opens the section too; a failed query closes it.
        ShowBalance(r.balanceOp, 0);
        EXPECT_EQ(S().Label7, "Amount:    0.000000000000000000");
        EXPECT_TRUE(On("Button6"));
        ShowBalance(r.balanceOp, -1);
        EXPECT_EQ(S().Label7, "Amount:    0");
        EXPECT_FALSE(On("Button6"));
        EXPECT_TRUE(On("ButtonCheckStatus"));
    }
}

TEST_F(WalletPanelTest, CreateWalletPerChain) {
    struct Row {
        int item;
        std::string ticker;
    } rows[] = {{0, "BTC"}, {1, "ETH"}, {2, "SOL"}, {3, "BNB"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ticker);
        Open(r.item);
        const std::string key = GetModifyPrivateKey(kKey, r.ticker);
        ASSERT_EQ(S().Edit3.substr(0, 2), "0x");
        EXPECT_EQ(panel->PubKey(), S().Edit3);
        EXPECT_EQ(panel->PrivKey(), kKey);
        EXPECT_FALSE(S().Button2Visible);
        EXPECT_TRUE(On("Button2"));
        if (r.item == 0) {
            EXPECT_EQ(S().Edit3, "0x02" + std::string(64, 'a'));
            EXPECT_EQ(S().Edit4, "3Btc" + key.substr(0, 30));  // element 1
            EXPECT_EQ(S().Label14, "BTC");
            EXPECT_EQ(S().Tokens, (std::vector<TTokenEntry>{{"Bitcoin", -1}}));
        } else if (r.item == 2) {
            EXPECT_EQ(S().Edit3, "0x" + std::string(64, 'B'));
            EXPECT_EQ(S().Edit4, "Sol32Address" + std::to_string(std::stoi(key.substr(0, 2), nullptr, 16)));
            EXPECT_EQ(panel->BytesPrivKeySolana(), TBytes(64, 7));
            EXPECT_EQ(S().Label14, "SOL");
            EXPECT_EQ(S().Tokens, (std::vector<TTokenEntry>{{"Solana", -1}}));
        } else {
            EXPECT_EQ(S().Edit3, "0x04" + key + key);
            EXPECT_EQ(S().Edit4, "0x" + key.substr(0, 40));
            EXPECT_EQ(S().Label14, r.ticker);
        }
        EXPECT_EQ(S().Logo, ChainOfItem(r.item));
    }
}

TEST_F(WalletPanelTest, InvalidKeysAndWrongLength) {
    Open(0);
    host.key = std::string(64, '0');
    panel->Button2Click();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Invalid private key entered !"}));
    EXPECT_TRUE(host.key.empty());
    host.messages.clear();
    host.key = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141";  // the group order
    panel->ButtonShowAllAddressesClick();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Invalid private key entered!"}));
    host.key = "ABC";
    try {
        panel->Button2Click();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The private key is not equal to 32 bytes!");
    }
    EXPECT_THROW(panel->ButtonShowAllAddressesClick(), std::runtime_error);
}

TEST_F(WalletPanelTest, ShowChainsListsFourAddresses) {
    Open(2);
    panel->ButtonShowAllAddressesClick();
    const std::string eth = "0x" + GetModifyPrivateKey(kKey, "ETH").substr(0, 40);
    const std::string bnb = "0x" + GetModifyPrivateKey(kKey, "BNB").substr(0, 40);
    const std::string btc = "3Btc" + GetModifyPrivateKey(kKey, "BTC").substr(0, 30);
    const std::string sol =
        "Sol32Address" + std::to_string(std::stoi(GetModifyPrivateKey(kKey, "SOL").substr(0, 2), nullptr, 16));
    EXPECT_EQ(host.allAddresses, "1) Address for BTC:\r\n" + btc + "\r\n\r\n2) Address for ETH:\r\n" + eth +
                                     "\r\n\r\n3) Address for SOL:\r\n" + sol + "\r\n\r\n4) Address for BNB:\r\n" + bnb +
                                     "\r\n\r\n");
}

TEST_F(WalletPanelTest, TypedAddressShowsCreateWalletAndIsQueried) {
    Open(0);
    panel->SetEdit4("3TypedAddress0000000000000", true);
    EXPECT_TRUE(S().Button2Visible);
    EXPECT_TRUE(S().Edit3.empty());
    EXPECT_TRUE(panel->PubKey().empty());
    ShowBalance("btc_getAccoutBalance", 2);
    EXPECT_EQ(S().Label7, "Amount:    2.000000000000000000");
    // "Create Wallet" brings the wallet's own address back and empties the balance.
    panel->Button2Click();
    EXPECT_FALSE(S().Button2Visible);
    EXPECT_EQ(S().Edit4.substr(0, 4), "3Btc");
    EXPECT_TRUE(S().Label7.empty());
    // An address that fails the chain's check is refused before the network.
    chains->addressesValid = false;
    chains->calls.clear();
    panel->Button3Click();
    EXPECT_EQ(host.messages.back(), "Address not correct");
    EXPECT_TRUE(chains->calls.empty());
    chains->addressesValid = true;
    panel->SetEdit4("short", true);
    panel->Button3Click();
    EXPECT_EQ(host.messages.back(), "Address not correct");
}

TEST_F(WalletPanelTest, NetworkChangeEmptiesTransferFields) {
    Open(0);
    ShowBalance("btc_getAccoutBalance", 1);
    panel->SetEdit5("3Recipient000000000000000");
    panel->SetEdit6("0.5");
    panel->SetEdit7("0.0001");
    panel->SetEdit8(std::string(64, 'a'));
    panel->SelectNetwork(2);
    EXPECT_TRUE(S().Edit5.empty());
    EXPECT_TRUE(S().Edit6.empty());
    EXPECT_TRUE(S().Edit7 == "" || S().Edit7 == "Automatic commission");
    EXPECT_TRUE(S().Edit8.empty());
    EXPECT_TRUE(S().Label7.empty());
    EXPECT_EQ(panel->Balance(), 0);
}

TEST_F(WalletPanelTest, TokenListFromFileAndImport) {
    WriteTokens("TokensERC20.txt",
                "1#Tether USD#USDT#0xdAC17F958D2ee523a2206206994597C13D831ec7\r\n"
                "0#Off Token#OFF#0x1111111111111111111111111111111111111111\r\n"
                "1#Short#SH\r\n"
                " 1 # Chain Link # LINK # 0x514910771AF9Ca656af840dff83E8264EcF986CA \r\n");
    Open(1);
    EXPECT_EQ(S().Tokens,
              (std::vector<TTokenEntry>{{"Ethereum", -1}, {"Tether USD (USDT)", 0}, {"Chain Link (LINK)", 3}}));
    EXPECT_EQ(S().TokenItem, 0);
    EXPECT_TRUE(On("ComboBoxTokens"));
    panel->SelectToken(2);
    EXPECT_EQ(S().Label14, "LINK");
    ShowBalance("eth_balanceOfToken", 5);
    EXPECT_EQ(chains->lastContract, "0x514910771AF9Ca656af840dff83E8264EcF986CA");

    // After "Import Tokens" the chosen token stays chosen while it is offered.
    host.onTokenWindow = [&] {
        WriteTokens("TokensERC20.txt",
                    "1#New#NEW#0x2222222222222222222222222222222222222222\r\n"
                    "1#Tether USD#USDT#0xdAC17F958D2ee523a2206206994597C13D831ec7\r\n"
                    "0#Off Token#OFF#0x1111111111111111111111111111111111111111\r\n"
                    " 1 # Chain Link # LINK # 0x514910771AF9Ca656af840dff83E8264EcF986CA \r\n");
    };
    panel->Button7Click();
    EXPECT_EQ(S().Tokens[S().TokenItem].Text, "Chain Link (LINK)");
    // ... else the coin item is chosen.
    host.onTokenWindow = [&] {
        WriteTokens("TokensERC20.txt", "1#New#NEW#0x2222222222222222222222222222222222222222\r\n");
    };
    panel->Button7Click();
    EXPECT_EQ(S().TokenItem, 0);
    EXPECT_EQ(S().Label14, "ETH");
    // Not OK: nothing changes.
    host.onTokenWindow = nullptr;
    host.tokenWindowResult = false;
    panel->SelectToken(1);
    panel->Button7Click();
    EXPECT_EQ(S().TokenItem, 1);

    // BNB Smart Chain reads its own file; none there gives the coin item only.
    Open(3);
    EXPECT_EQ(S().Tokens, (std::vector<TTokenEntry>{{"Binance", -1}}));
}

TEST_F(WalletPanelTest, ATokenListTooLargeToReadFailsLikeAnUnreadableOne) {
    // Beyond the token lists' 4 MiB the list is refused naming the file; the panel
    // offers the coin alone.
    WriteTokens("TokensERC20.txt",
                "1#A#B#0x2222222222222222222222222222222222222222\r\n" + std::string(4u << 20, '\n'));
    host.key = kKey;
    panel->UpdatePanel4();
    try {
        panel->SelectNetwork(1);
        ADD_FAILURE() << "no error";
    } catch (const EFileError& error) {
        EXPECT_EQ(
            std::string(error.what())
                .rfind("The file \"" + (dir.path() / "TokensERC20.txt").string() + "\" is too large to be a token list",
                       0),
            0u)
            << error.what();
    }
    EXPECT_EQ(S().Tokens, (std::vector<TTokenEntry>{{"Ethereum", -1}}));
    EXPECT_EQ(S().TokenItem, 0);
    EXPECT_TRUE(On("ComboBoxTokens"));
}

// A token list that cannot be read leaves the network usable with its coin alone: the
// address and public key, "Import Tokens", the coin's balance and transfer. The read's
// failure is raised once, after the panel is built: on choosing the network, on a change
// of the key field and after the token window.
TEST_F(WalletPanelTest, AnUnreadableTokenListLeavesTheCoinUsable) {
    struct Kind {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;  // none: a FIFO
        bool tooLarge;
    } kinds[] = {
        {"FIFO", nullptr, false},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, false},
        {"too large",
         [](const std::filesystem::path& p) {
             std::ofstream(p, std::ios::binary) << std::string((4u << 20) + 1, '\n');  // one byte beyond 4 MiB
         },
         true},
    };
    struct Chain {
        int item;
        const char *file, *ticker, *coin, *balanceOp, *sendOp;
    } evmChains[] = {{1, "TokensERC20.txt", "ETH", "Ethereum", "eth_getAccoutBalance", "eth_sendEth"},
                     {3, "TokensBNB.txt", "BNB", "Binance", "bsc_getAccoutBalance", "bsc_sendBNB"}};
    for (const Kind& k : kinds) {
        for (const Chain& c : evmChains) {
            SCOPED_TRACE(std::string(k.name) + " " + c.file);
            TempDir folder;
            panel->SetTokenFolder(folder.path());
            const std::filesystem::path list = folder.path() / c.file;
            std::optional<TReadWatch> watch;
            if (k.make) k.make(list);
            else watch.emplace(list);
            host.key = kKey;
            panel->SelectNetwork(0);
            panel->UpdatePanel4();
            host.messages.clear();
            const std::string key = GetModifyPrivateKey(kKey, c.ticker);
            auto failsOnceOverABuiltPanel = [&](const std::function<void()>& step) {
                std::string what;
                try {
                    step();
                    ADD_FAILURE() << "the list's failure was not raised";
                } catch (const EFileError& error) {
                    what = error.what();
                }
                if (k.tooLarge)
                    EXPECT_EQ(what.rfind("The file \"" + list.string() + "\" is too large to be a token list", 0), 0u)
                        << what;
                else EXPECT_EQ(what, "Cannot read file \"" + list.string() + "\".");
                EXPECT_EQ(host.messages, std::vector<std::string>{});
                EXPECT_EQ(S().Edit4, "0x" + key.substr(0, 40));
                EXPECT_EQ(S().Edit3, "0x04" + key + key);
                EXPECT_TRUE(On("Button7"));
                EXPECT_TRUE(On("Button3"));
                EXPECT_EQ(S().Tokens, (std::vector<TTokenEntry>{{c.coin, -1}}));
                EXPECT_EQ(S().TokenItem, 0);
                EXPECT_TRUE(On("ComboBoxTokens"));
                EXPECT_EQ(S().Label14, c.ticker);
            };
            failsOnceOverABuiltPanel([&] { panel->SelectNetwork(c.item); });
            failsOnceOverABuiltPanel([&] { panel->UpdatePanel4(); });

            // The coin's balance and a transfer, as with no list.
            ShowBalance(c.balanceOp, 1);
            EXPECT_EQ(S().Label7, "Amount:    1.000000000000000000");
            EXPECT_TRUE(On("Button6"));
            chains->hashes[c.sendOp] = "0x" + std::string(64, 'c');
            panel->SetEdit5("0x" + std::string(40, '2'));
            panel->SetEdit6("0.5");
            panel->Button6Click();
            EXPECT_EQ(host.messages, std::vector<std::string>{"Transaction completed"});
            EXPECT_EQ(chains->lastSender, "0x" + key.substr(0, 40));
            host.messages.clear();

            // "Import Tokens": a window that could not read the list ends without OK and
            // the panel stays; a list still unreadable after an OK fails as above.
            host.tokenWindowResult = false;
            panel->Button7Click();
            EXPECT_EQ(S().Edit8, "0x" + std::string(64, 'c'));
            host.tokenWindowResult = true;
            failsOnceOverABuiltPanel([&] { panel->Button7Click(); });
            EXPECT_FALSE(watch && watch->Hung()) << "the list's read waited for the FIFO's writer";
        }
    }
}

// A wallet that cannot be made while the token list cannot be read either: the list's
// message is shown, the wallet's failure raised.
TEST_F(WalletPanelTest, AnUnreadableTokenListIsToldWhenTheWalletFailsToo) {
    std::filesystem::create_directory(dir.path() / "TokensERC20.txt");
    host.key = kKey;
    panel->UpdatePanel4();
    chains->raising = "genETH";
    try {
        panel->SelectNetwork(1);
        ADD_FAILURE() << "the wallet's failure was not raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "genETH failed");
    }
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"Cannot read file \"" + (dir.path() / "TokensERC20.txt").string() + "\"."});
    EXPECT_TRUE(On("Button7"));
}

TEST_F(WalletPanelTest, BalanceFailuresAndMessages) {
    struct Row {
        int item;
        const char* op;
    } rows[] = {{0, "btc_getAccoutBalance"},
                {1, "eth_getAccoutBalance"},
                {2, "GetSolanaBalanceUsingAPISolana"},
                {3, "bsc_getAccoutBalance"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.op);
        Open(r.item);
        host.messages.clear();
        pump->sleeps.clear();
        pump->processed = 0;
        ShowBalance(r.op, -1);  // a failed Solana balance is -1 as well
        EXPECT_EQ(host.messages, (std::vector<std::string>{"No response received from the network"}));
        EXPECT_EQ(S().Label7, "Amount:    0");
        EXPECT_EQ(pump->sleeps, (std::vector<int>{100, 100, 100, 100, 100}));
        EXPECT_EQ(pump->processed, 4);
        // A chain call that raises is a failed query; the button comes back.
        chains->raising = r.op;
        host.messages.clear();
        panel->Button3Click();
        chains->raising.clear();
        EXPECT_EQ(host.messages, (std::vector<std::string>{"No response received from the network"}));
        EXPECT_TRUE(On("Button3"));
    }
}

// The network, the token, the address or the key changes while "Check Balance" lets the
// queue run between its answer and showing it: the answer is dropped. No balance shows
// for another network, the send section stays closed and no commission is asked for.
TEST_F(WalletPanelTest, ABalanceAnswerLandsOnlyWhereItWasAsked) {
    WriteTokens("TokensERC20.txt", "1#Tether#USDT#0xdAC17F958D2ee523a2206206994597C13D831ec7\r\n");
    const std::string otherKey = kKey.substr(0, 60) + "2222";
    struct Row {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"another network", [&] { panel->SelectNetwork(2); }},
        {"a token", [&] { panel->SelectToken(1); }},
        {"a typed address", [&] { panel->SetEdit4("0x" + std::string(40, '7'), true); }},
        {"another key",
         [&] {
             host.key = otherKey;
             panel->UpdatePanel4();
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Open(1);
        chains->balances["eth_getAccoutBalance"] = 1;
        const int fees = chains->Count("eth_getFeeEstimates");
        bool changed = false;
        pump->onProcess = [&] {
            if (changed) return;
            changed = true;
            r.change();
        };
        panel->Button3Click();
        pump->onProcess = nullptr;
        ASSERT_TRUE(changed);
        EXPECT_EQ(S().Label7, "");
        EXPECT_EQ(panel->Balance(), 0);
        EXPECT_FALSE(On("Button6"));
        EXPECT_TRUE(On("Button3"));
        EXPECT_EQ(chains->Count("eth_getFeeEstimates"), fees);
        EXPECT_TRUE(host.messages.empty());
    }
}

namespace {

// Runs every call in place and notes, for each chain operation, whether it ran as a query
// (which a close may abandon) or as a plain call (which nothing cuts).
class TKindRecordingRunner : public IChainCallRunner {
public:
    explicit TKindRecordingRunner(TScriptedChains& chains) : chains_(chains) {}
    std::map<std::string, std::string> kinds;  // operation: "query" or "call"
    void Run(const std::function<void()>& work) override { Note(work, "call"); }
    void RunQuery(const std::function<void()>& work) override { Note(work, "query"); }

private:
    void Note(const std::function<void()>& work, const char* kind) {
        const size_t before = chains_.calls.size();
        work();
        for (size_t i = before; i < chains_.calls.size(); ++i) kinds[chains_.calls[i]] = kind;
    }
    TScriptedChains& chains_;
};

}  // namespace

// Balances, statuses and the commission are queries on every network, so that a close
// ends them; every step of a transfer (the coin balance a token transfer checks, the
// Solana blockhash, signing with the explorer's outputs, the send) is a plain call, never
// cut.
TEST_F(WalletPanelTest, ReadsAreQueriesAndTransfersAreNot) {
    auto runner = std::make_shared<TKindRecordingRunner>(*chains);
    panel = std::make_unique<TWalletPanel>(host, chains, runner);
    panel->SetTokenFolder(dir.path());
    WriteTokens("TokensERC20.txt", "1#Tether#USDT#0xdAC17F958D2ee523a2206206994597C13D831ec7\r\n");
    WriteTokens("TokensBNB.txt", "1#BUSD#BUSD#0xe9e7CEA3DedcA5984780Bafc599bD69ADd087D56\r\n");
    struct Row {
        int item;
        bool token;
        std::vector<std::string> queries;  // "Check Balance" (with Ethereum's commission), "Check status"
        std::vector<std::string> calls;    // "Make Transfer"
        std::string recipient;
    } rows[] = {
        {0,
         false,
         {"btc_getAccoutBalance", "btc_getTxOutcome"},
         {"GetSignedBTCTransaction", "btc_sendRawTransaction"},
         "3Recipient00000000000000000"},
        {1,
         false,
         {"eth_getAccoutBalance", "eth_getFeeEstimates", "eth_getTxOutcome"},
         {"EvmAmountIsZero", "eth_sendEth"},
         "0x" + std::string(40, '2')},
        {1,
         true,
         {"eth_balanceOfToken", "eth_getFeeEstimates", "eth_getTxOutcome"},
         {"EvmAmountIsZero", "eth_getAccoutBalance", "eth_sendTokens"},
         "0x" + std::string(40, '2')},
        {2,
         false,
         {"GetSolanaBalanceUsingAPISolana", "GetSolanaTxOutcome"},
         {"GetRecentBlockhash", "SendSolanaTransaction_3"},
         "Recipient1111111111111111"},
        {3,
         false,
         {"bsc_getAccoutBalance", "bsc_getTxOutcome"},
         {"EvmAmountIsZero", "bsc_sendBNB"},
         "0x" + std::string(40, '2')},
        {3,
         true,
         {"bsc_balanceOfToken", "bsc_getTxOutcome"},
         {"EvmAmountIsZero", "bsc_getAccoutBalance", "bsc_sendTokens"},
         "0x" + std::string(40, '2')},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.queries.front());
        Open(r.item);
        if (r.token) panel->SelectToken(1);
        for (const char* op : {"btc_getAccoutBalance", "eth_getAccoutBalance", "eth_balanceOfToken",
                               "GetSolanaBalanceUsingAPISolana", "bsc_getAccoutBalance", "bsc_balanceOfToken"})
            chains->balances[op] = 10;
        for (const std::string& op : r.calls) chains->hashes[op] = "0x" + std::string(64, 'c');
        chains->hashes["SendSolanaTransaction_3"] = "5Sig";
        runner->kinds.clear();
        panel->Button3Click();
        panel->SetEdit8("0x" + std::string(64, 'e'));
        panel->ButtonCheckStatusClick();
        for (const std::string& op : r.queries) EXPECT_EQ(runner->kinds[op], "query") << op;
        runner->kinds.clear();
        host.messages.clear();
        panel->SetEdit5(r.recipient);
        panel->SetEdit6("1");
        if (r.item == 0) panel->SetEdit7("0.001");
        panel->Button6Click();
        ASSERT_EQ(host.messages.back(), "Transaction completed");
        for (const std::string& op : r.calls) EXPECT_EQ(runner->kinds[op], "call") << op;
    }
}

TEST_F(WalletPanelTest, FeeTimerIntervalsAndText) {
    Open(1);
    host.events.clear();
    chains->feeOk = false;
    ShowBalance("eth_getAccoutBalance", 1);
    EXPECT_EQ(S().Edit7, "Wait for commission information");
    EXPECT_TRUE(S().Edit7ReadOnly);
    EXPECT_EQ(host.Timer(), (std::vector<std::string>{"stop", "start:1500"}));
    chains->feeOk = true;
    host.events.clear();
    panel->TimerGetFeeTimer();
    EXPECT_EQ(host.Timer(), (std::vector<std::string>{"stop", "start:15000"}));
    EXPECT_DOUBLE_EQ(panel->FirstFee(), 0.0003 * 1.2);
    EXPECT_EQ(S().Edit7, "0.000360000000000000");
    panel->SetDecimalSeparator(',');
    panel->TimerGetFeeTimer();
    EXPECT_EQ(S().Edit7, "0,000360000000000000");
    // A raising query counts as failed.
    chains->raising = "eth_getFeeEstimates";
    host.events.clear();
    panel->TimerGetFeeTimer();
    EXPECT_EQ(host.Timer(), (std::vector<std::string>{"stop", "start:1500"}));
    EXPECT_EQ(panel->FirstFee(), 0);
    chains->raising.clear();
    // A zero balance, another chain or a failed query stop the timer.
    host.events.clear();
    ShowBalance("eth_getAccoutBalance", 0);
    EXPECT_EQ(host.Timer(), (std::vector<std::string>{"stop"}));
    host.events.clear();
    panel->SelectNetwork(0);
    EXPECT_EQ(host.Timer().back(), "stop");
    EXPECT_EQ(chains->Count("eth_getFeeEstimates"), 4);
}

namespace {

// Holds a started call until the test ends it, as the window's event queue would bring
// its end; records Start and Finish.
class THoldingRunner : public IChainCallRunner {
public:
    std::vector<std::string> events;
    void Run(const std::function<void()>& work) override { work(); }
    void Start(std::function<void()> work, std::function<void()> done) override {
        events.push_back("start");
        work_ = std::move(work);
        done_ = std::move(done);
    }
    void Finish() override {
        events.push_back("finish");
        End();
    }
    bool Holding() const { return static_cast<bool>(done_); }
    // The started work runs, then its done.
    void End() {
        if (!done_) return;
        std::function<void()> work = std::move(work_), done = std::move(done_);
        work_ = nullptr;
        done_ = nullptr;
        work();
        done();
    }

private:
    std::function<void()> work_, done_;
};

}  // namespace

// The timer's tick starts the query and returns; the answer is applied when it arrives
// (or when a handler finishes the refresh first), with the steps of the blocking tick.
TEST_F(WalletPanelTest, TimedFeeRefreshIsAppliedWhenItsAnswerArrives) {
    auto runner = std::make_shared<THoldingRunner>();
    panel = std::make_unique<TWalletPanel>(host, chains, runner);
    panel->SetTokenFolder(dir.path());
    Open(1);
    ShowBalance("eth_getAccoutBalance", 1);  // runs the tick in place
    ASSERT_EQ(S().Edit7, "0.000360000000000000");
    ASSERT_TRUE(runner->events.empty());

    struct Row {
        bool ok;
        bool finishedByHandler;
        const char* edit7;
        const char* restart;
    } rows[] = {{true, false, "0.000600000000000000", "start:15000"},
                {false, false, "Wait for commission information", "start:1500"},
                {true, true, "0.000600000000000000", "start:15000"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.edit7) + (r.finishedByHandler ? " by a handler" : ""));
        chains->feeOk = r.ok;
        chains->firstFee = 0.0005;
        host.events.clear();
        runner->events.clear();
        const std::string before = S().Edit7;
        const int queries = chains->Count("eth_getFeeEstimates");
        panel->StartFeeRefresh();
        EXPECT_TRUE(panel->FeeRefreshRunning());
        EXPECT_TRUE(runner->Holding());
        EXPECT_EQ(host.Timer(), (std::vector<std::string>{"stop"}));
        EXPECT_EQ(chains->Count("eth_getFeeEstimates"), queries);  // off the handler
        EXPECT_EQ(S().Edit7, before);
        panel->StartFeeRefresh();  // a tick while one is in flight starts nothing
        EXPECT_EQ(runner->events, (std::vector<std::string>{"start"}));
        if (r.finishedByHandler) panel->FinishFeeRefresh();
        else runner->End();
        EXPECT_FALSE(panel->FeeRefreshRunning());
        EXPECT_EQ(chains->Count("eth_getFeeEstimates"), queries + 1);
        EXPECT_EQ(S().Edit7, r.edit7);
        EXPECT_TRUE(S().Edit7ReadOnly);
        EXPECT_DOUBLE_EQ(panel->FirstFee(), r.ok ? 0.0005 * 1.2 : 0);
        EXPECT_EQ(host.Timer(), (std::vector<std::string>{"stop", r.restart}));
        // Nothing left to finish.
        runner->events.clear();
        panel->FinishFeeRefresh();
        EXPECT_TRUE(runner->events.empty());
    }
}

// The send section changes while the timed query is out (another network, a typed
// address, another token): the answer that arrives afterwards is dropped, so the section
// never gets the commission, the read-only state or the timer of the one it was asked for.
TEST_F(WalletPanelTest, TimedFeeAnswerForASectionLeftIsDropped) {
    auto runner = std::make_shared<THoldingRunner>();
    panel = std::make_unique<TWalletPanel>(host, chains, runner);
    panel->SetTokenFolder(dir.path());
    WriteTokens("TokensERC20.txt", "1#Tether#USDT#0xdAC17F958D2ee523a2206206994597C13D831ec7\r\n");
    struct Row {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"Bitcoin, a commission typed",
         [&] {
             panel->SelectNetwork(0);
             ShowBalance("btc_getAccoutBalance", 2);
             panel->SetEdit7("0.0001");
         }},
        {"Solana", [&] { panel->SelectNetwork(2), ShowBalance("GetSolanaBalanceUsingAPISolana", 2); }},
        {"BNB Smart Chain", [&] { panel->SelectNetwork(3), ShowBalance("bsc_getAccoutBalance", 2); }},
        {"an address typed", [&] { panel->SetEdit4("0x" + std::string(40, '7'), true); }},
        {"a token", [&] { panel->SelectToken(1); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Open(1);
        chains->firstFee = 0.0003;
        ShowBalance("eth_getAccoutBalance", 1);  // Ethereum: the tick runs in place
        ASSERT_EQ(S().Edit7, "0.000360000000000000");
        chains->firstFee = 0.0005;
        panel->StartFeeRefresh();
        ASSERT_TRUE(runner->Holding());
        r.change();
        const TPanelState before = S();
        const double fees[] = {panel->CurrentFee(), panel->FirstFee(), panel->NextFee()};
        host.events.clear();
        runner->End();  // Ethereum's answer arrives
        EXPECT_FALSE(panel->FeeRefreshRunning());
        EXPECT_EQ(S().Edit7, before.Edit7);
        EXPECT_EQ(S().Edit7ReadOnly, before.Edit7ReadOnly);
        EXPECT_EQ(S().Enabled, before.Enabled);
        EXPECT_DOUBLE_EQ(panel->CurrentFee(), fees[0]);
        EXPECT_DOUBLE_EQ(panel->FirstFee(), fees[1]);
        EXPECT_DOUBLE_EQ(panel->NextFee(), fees[2]);
        EXPECT_EQ(host.Timer(), std::vector<std::string>{});
    }
}

namespace {

struct TransferCase {
    const char* name;
    int item;
    double balance;
    std::string recipient, amount, fee;
    std::vector<std::string> messages;
    bool blocked;  // BlockMainForm was called
};

}  // namespace

TEST_F(WalletPanelTest, TransferRefusalsInOrder) {
    const std::string btcTo = "3Recipient00000000000000000";
    const std::string ethTo = "0x" + std::string(40, '1');
    const TransferCase cases[] = {
        {"no balance", 0, 0, btcTo, "0.1", "0.0001", {"Low balance. Transaction not started."}, false},
        {"no recipient",
         0,
         1,
         "",
         "0.1",
         "0.0001",
         {"Fill in the address fields and transfer amount. Transaction not started."},
         true},
        {"no amount",
         0,
         1,
         btcTo,
         "",
         "0.0001",
         {"Fill in the address fields and transfer amount. Transaction not started."},
         true},
        {"btc no fee", 0, 1, btcTo, "0.1", "", {"Unknown transfer Fee. Transaction not started."}, true},
        {"btc zero fee",
         0,
         1,
         btcTo,
         "0.1",
         "0",
         {"Check that the transfer Fee is correct. Transaction not started."},
         true},
        {"btc bad amount",
         0,
         1,
         btcTo,
         "0",
         "0.0001",
         {"Check that the transfer amount is correct. Transaction not started."},
         true},
        {"btc low", 0, 0.1, btcTo, "0.1", "0.0001", {"Low balance. Transaction not started."}, true},
        {"btc dust then low",
         0,
         0.0000059,
         btcTo,
         "0.0000059",
         "0.0001",
         {"Information! If the amount is small, the transaction may not go through due to dust restrictions!",
          "Low balance. Transaction not started."},
         true},
        {"sol low", 2, 1, "Recipient1111111111111111", "1.5", "", {"Low balance. Transaction not started."}, true},
        {"bnb low", 3, 1, ethTo, "1.0000001", "", {"Low balance. Transaction not started."}, true},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.item);
        const char* op[] = {"btc_getAccoutBalance", "", "eth_getAccoutBalance", "GetSolanaBalanceUsingAPISolana",
                            "bsc_getAccoutBalance"};
        ShowBalance(op[ChainOfItem(c.item)], c.balance);
        host.messages.clear();
        host.events.clear();
        chains->calls.clear();
        panel->SetEdit5(c.recipient);
        panel->SetEdit6(c.amount);
        if (c.item == 0) panel->SetEdit7(c.fee);
        panel->SetEdit8(std::string(64, 'e'));
        panel->Button6Click();
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(host.blocked, 0);
        EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "block") == 1, c.blocked);
        EXPECT_TRUE(On("Button6"));
        // Nothing was built, signed or sent (the EVM amount check may ask for decimals).
        for (const std::string& call : chains->calls) EXPECT_EQ(call, "EvmAmountIsZero");
        EXPECT_EQ(S().Edit6, c.amount);  // fields keep their text
    }
}

TEST_F(WalletPanelTest, BitcoinLowBalanceComparesSatoshi) {
    Open(0);
    ShowBalance("btc_getAccoutBalance", 0.3);
    chains->hashes["btc_sendRawTransaction"] = std::string(64, 'f');
    panel->SetEdit5("3Recipient00000000000000000");
    panel->SetEdit6("0.2");
    panel->SetEdit7("0.1");
    panel->Button6Click();
    EXPECT_EQ(host.messages.back(), "Transaction completed");
    EXPECT_EQ(S().Edit8, std::string(64, 'f'));
    EXPECT_EQ(chains->lastKey, GetModifyPrivateKey(kKey, "BTC"));
    EXPECT_EQ(chains->lastContract, panel->PubKey());  // the public key with its "0x"
    EXPECT_EQ(chains->lastSignedText, "02000000aa");
    // A hair less is refused.
    ShowBalance("btc_getAccoutBalance", 0.29999999);
    panel->SetEdit5("3Recipient00000000000000000");
    panel->SetEdit6("0.2");
    panel->SetEdit7("0.1");
    panel->Button6Click();
    EXPECT_EQ(host.messages.back(), "Low balance. Transaction not started.");
}

TEST_F(WalletPanelTest, TypedSenderIsRefusedBeforeSigning) {
    Open(0);
    panel->SetEdit4("3SomeoneElse0000000000000000", true);
    ShowBalance("btc_getAccoutBalance", 1);
    chains->calls.clear();
    panel->SetEdit5("3Recipient00000000000000000");
    panel->SetEdit6("0.2");
    panel->SetEdit7("0.1");
    panel->Button6Click();
    EXPECT_EQ(
        host.messages.back(),
        "The address field does not hold this wallet's address. Press \"Create Wallet\". Transaction not started.");
    EXPECT_TRUE(chains->calls.empty());
    EXPECT_EQ(host.blocked, 0);
}

TEST_F(WalletPanelTest, AWrongSenderIsNamedBeforeAWrongRecipient) {
    // The sender's message comes first: its remedy ("Create Wallet") keeps the typed
    // recipient, so the next attempt names the recipient; the other way round the user
    // would fix the recipient and still be refused for the sender.
    Open(0);
    panel->SetEdit4("3SomeoneElse0000000000000000", true);
    ShowBalance("btc_getAccoutBalance", 1);
    chains->addressesValid = false;
    host.messages.clear();
    panel->SetEdit5("3NotAnAddress00000000000000");
    panel->SetEdit6("0.2");
    panel->SetEdit7("0.1");
    panel->Button6Click();
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"The address field does not hold this wallet's address. Press \"Create "
                                       "Wallet\". Transaction not started."});
    panel->Button2Click();
    EXPECT_EQ(S().Edit5, "3NotAnAddress00000000000000");
    chains->addressesValid = true;
    ShowBalance("btc_getAccoutBalance", 1);
    chains->addressesValid = false;
    host.messages.clear();
    chains->calls.clear();
    panel->Button6Click();
    EXPECT_EQ(host.messages, std::vector<std::string>{"Address not correct"});
    EXPECT_TRUE(chains->calls.empty());
}

TEST_F(WalletPanelTest, InvalidRecipientIsRefused) {
    Open(1);
    ShowBalance("eth_getAccoutBalance", 1);
    chains->addressesValid = false;
    chains->calls.clear();
    panel->SetEdit5("0xnot-an-address");
    panel->SetEdit6("0.1");
    panel->Button6Click();
    EXPECT_EQ(host.messages.back(), "Address not correct");
    EXPECT_TRUE(chains->calls.empty());
}

TEST_F(WalletPanelTest, EthereumCoinTransfer) {
    Open(1);
    chains->feeOk = false;
    ShowBalance("eth_getAccoutBalance", 1);
    panel->SetEdit5("0x" + std::string(40, '2'));
    panel->SetEdit6("0.5");
    host.messages.clear();
    panel->Button6Click();  // "Wait for commission information": fee 0
    EXPECT_EQ(host.messages.back(),
              "Error receiving commission. Repeat the commission calculation. Transaction not started.");
    chains->feeOk = true;
    panel->TimerGetFeeTimer();
    chains->evmZero = true;
    panel->Button6Click();
    EXPECT_EQ(host.messages.back(), "Check that the transfer amount is correct. Transaction not started.");
    EXPECT_EQ(chains->lastContract, "");
    chains->evmZero = false;
    panel->SetEdit6("0.99965");  // + 0.00036 > 1
    panel->Button6Click();
    EXPECT_EQ(host.messages.back(), "Low balance. Transaction not started.");
    panel->SetEdit6("0.5");
    chains->hashes["eth_sendEth"] = "0x" + std::string(64, 'c');
    panel->Button6Click();
    EXPECT_EQ(host.messages.back(), "Transaction completed");
    EXPECT_EQ(S().Edit8, "0x" + std::string(64, 'c'));
    EXPECT_EQ(chains->lastKey, GetModifyPrivateKey(kKey, "ETH"));
    EXPECT_EQ(chains->lastAmount, 0.5);
    EXPECT_EQ(S().Edit6, "0.5");  // amount and recipient stay
    // Nothing sent.
    chains->hashes.clear();
    panel->Button6Click();
    EXPECT_EQ(host.messages.back(), "Transaction failed.");
    EXPECT_TRUE(S().Edit8.empty());
}

TEST_F(WalletPanelTest, TokenTransfersCheckTheCoinBalance) {
    WriteTokens("TokensERC20.txt", "1#Tether USD#USDT#0xdAC17F958D2ee523a2206206994597C13D831ec7\r\n");
    WriteTokens("TokensBNB.txt", "1#BUSD#BUSD#0xe9e7CEA3DedcA5984780Bafc599bD69ADd087D56\r\n");
    struct Row {
        int item;
        const char* tokenOp;
        const char* coinOp;
        const char* sendOp;
        double coin;
        const char* message;
    } rows[] = {
        {1, "eth_balanceOfToken", "eth_getAccoutBalance", "eth_sendTokens", -1,
         "No response received from the network. Transaction not started."},
        {1, "eth_balanceOfToken", "eth_getAccoutBalance", "eth_sendTokens", 0.0001,
         "Low balance to pay the commission. Transaction not started."},
        {1, "eth_balanceOfToken", "eth_getAccoutBalance", "eth_sendTokens", 1, "Transaction completed"},
        {3, "bsc_balanceOfToken", "bsc_getAccoutBalance", "bsc_sendTokens", -1,
         "No response received from the network. Transaction not started."},
        {3, "bsc_balanceOfToken", "bsc_getAccoutBalance", "bsc_sendTokens", 0,
         "Low balance to pay the commission. Transaction not started."},
        {3, "bsc_balanceOfToken", "bsc_getAccoutBalance", "bsc_sendTokens", 0.0001, "Transaction completed"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.sendOp) + " " + r.message);
        Open(r.item);
        panel->SelectToken(1);
        ShowBalance(r.tokenOp, 10);
        chains->balances[r.coinOp] = r.coin;
        chains->hashes[r.sendOp] = "0x" + std::string(64, 'd');
        panel->SetEdit5("0x" + std::string(40, '3'));
        panel->SetEdit6("11");
        panel->Button6Click();
        EXPECT_EQ(host.messages.back(), "Low balance. Transaction not started.");  // above the token balance
        panel->SetEdit6("10");
        pump->sleeps.clear();
        panel->Button6Click();
        EXPECT_EQ(host.messages.back(), r.message);
        EXPECT_EQ(pump->sleeps.front(), r.coin < 0 || std::string(r.message).rfind("Low", 0) == 0 ? 300 : 100);
        if (std::string(r.message) == "Transaction completed") {
            EXPECT_EQ(chains->lastAmount, 10);
            EXPECT_EQ(chains->lastKey, GetModifyPrivateKey(kKey, r.item == 1 ? "ETH" : "BNB"));
            EXPECT_EQ(chains->lastContract, r.item == 1 ? "0xdAC17F958D2ee523a2206206994597C13D831ec7"
                                                        : "0xe9e7CEA3DedcA5984780Bafc599bD69ADd087D56");
            if (r.item == 1) {
                EXPECT_DOUBLE_EQ(chains->lastFee, 0.0003 * 1.2);
            }
        }
    }
}

TEST_F(WalletPanelTest, SolanaTransferLamportsAndFailure) {
    Open(2);
    ShowBalance("GetSolanaBalanceUsingAPISolana", 1.5);
    panel->SetEdit5("Recipient1111111111111111");
    panel->SetEdit6("1.5");  // the whole balance passes
    chains->hashes["SendSolanaTransaction_3"] = "5Sig";
    panel->Button6Click();
    EXPECT_EQ(host.messages.back(), "Transaction completed");
    EXPECT_EQ(chains->lastLamports, 1500000000u);
    EXPECT_EQ(chains->lastSignedText, "AQIDQA==");  // Base64 of 01 02 03 40 on one line
    EXPECT_EQ(S().Edit8, "5Sig");
    panel->SetEdit6("0.000000001");
    panel->Button6Click();
    EXPECT_EQ(chains->lastLamports, 1u);
    // A failed send shows the client's message, then "Transaction failed.".
    chains->solanaSent = false;
    host.messages.clear();
    panel->Button6Click();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"HTTP request failed: ", "Transaction failed."}));
    EXPECT_TRUE(S().Edit8.empty());
    // A raising blockhash query leaves the window unblocked and the button enabled.
    chains->raising = "GetRecentBlockhash";
    host.messages.clear();
    panel->Button6Click();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Transaction failed.\nGetRecentBlockhash failed");
    EXPECT_EQ(host.blocked, 0);
    EXPECT_TRUE(On("Button6"));
}

// A send without a hash whose outcome is unknown: the field gets the transaction's own
// hash, and after the chain's own messages one message (not "Transaction failed.") says
// that it may have reached the network and to check its status first.
TEST_F(WalletPanelTest, UnknownOutcomeShowsTheTransactionsHash) {
    const std::string check =
        "No answer confirmed the transaction. It may still have reached the network: check its status with the "
        "Transaction ID before sending again.";
    Open(2);
    ShowBalance("GetSolanaBalanceUsingAPISolana", 1.5);
    panel->SetEdit5("Recipient1111111111111111");
    panel->SetEdit6("0.5");
    chains->solanaSent = false;
    chains->unknownHash = "5LocalSignature";
    host.messages.clear();
    panel->Button6Click();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"HTTP request failed: ", check}));
    EXPECT_EQ(S().Edit8, "5LocalSignature");
    EXPECT_EQ(host.blocked, 0);
    EXPECT_TRUE(On("Button6"));
    EXPECT_TRUE(chains->unconfirmed.empty());

    Open(1);
    ShowBalance("eth_getAccoutBalance", 1);
    panel->SetEdit5("0x3535353535353535353535353535353535353535");
    panel->SetEdit6("0.1");
    chains->unknownHash = "0x" + std::string(64, 'e');
    host.messages.clear();
    panel->Button6Click();
    EXPECT_EQ(host.messages, (std::vector<std::string>{check}));
    EXPECT_EQ(S().Edit8, "0x" + std::string(64, 'e'));
    // A hash left over from before the send is not shown for a send that sent nothing.
    chains->unconfirmed = "stale";
    chains->raising = "eth_sendEth";
    host.messages.clear();
    panel->Button6Click();
    chains->raising.clear();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Transaction failed.\neth_sendEth failed"}));
    EXPECT_EQ(S().Edit8, "");
    // A refused send keeps the failure alone, with an empty field.
    chains->unknownHash.clear();
    host.messages.clear();
    panel->Button6Click();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Transaction failed."}));
    EXPECT_EQ(S().Edit8, "");
}

// Lamports are the amount times 10^9 rounded to nearest, ties to even: 0.3 SOL is 3e8
// lamports (truncation gives 299999999); 2^-10 SOL is exactly 976562.5 lamports.
TEST_F(WalletPanelTest, SolanaLamportsRoundToNearestTiesToEven) {
    Open(2);
    ShowBalance("GetSolanaBalanceUsingAPISolana", 1.5);
    panel->SetEdit5("Recipient1111111111111111");
    chains->hashes["SendSolanaTransaction_3"] = "5Sig";
    const struct {
        const char* amount;
        uint64_t lamports;
    } cases[] = {
        {"0.3", 300000000u},
        {"0.1", 100000000u},
        {"1.1", 1100000000u},
        {"0.000000007", 7u},
        {"0.0009765625", 976562u},
        {"0.0029296875", 2929688u},
        {"1.000000000499", 1000000000u},
    };
    for (const auto& c : cases) {
        panel->SetEdit6(c.amount);
        panel->Button6Click();
        EXPECT_EQ(host.messages.back(), "Transaction completed") << c.amount;
        EXPECT_EQ(chains->lastLamports, c.lamports) << c.amount;
    }
}

// A service's text of megabytes (here an RPC error message) reaches the message box cut.
TEST_F(WalletPanelTest, LongServiceMessagesAreShownCut) {
    Open(2);
    ShowBalance("GetSolanaBalanceUsingAPISolana", 1.5);
    panel->SetEdit5("Recipient1111111111111111");
    panel->SetEdit6("0.1");
    chains->solanaSent = false;
    chains->pendingMessages.push_back("Error from server: " + std::string(4u << 20, 'z'));
    host.messages.clear();
    panel->Button6Click();
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0].size(), kMaxShownMessageBytes + 3);
    EXPECT_EQ(host.messages[0].substr(0, 20), "Error from server: z");
    EXPECT_EQ(host.messages.back(), "Transaction failed.");
}

// A Solana transfer to the wallet's own address or to the System Program would list one
// key twice: refused as a bad address before anything is fetched or signed.
TEST_F(WalletPanelTest, SolanaTransferToItselfOrTheSystemProgramIsRefused) {
    Open(2);
    ShowBalance("GetSolanaBalanceUsingAPISolana", 1.5);
    panel->SetEdit6("0.1");
    for (const std::string& recipient : {S().Edit4, std::string("11111111111111111111111111111111")}) {
        chains->calls.clear();
        host.messages.clear();
        panel->SetEdit5(recipient);
        panel->Button6Click();
        EXPECT_EQ(host.messages, (std::vector<std::string>{"Address not correct"})) << recipient;
        EXPECT_EQ(chains->Count("GetRecentBlockhash"), 0) << recipient;
        EXPECT_EQ(host.blocked, 0);
        EXPECT_TRUE(On("Button6"));
    }
}

// "Check status" shows what the service said, and only that: a transaction that is not
// included yet is not shown as failed, and a request that got no answer shows no status.
TEST_F(WalletPanelTest, StatusCheck) {
    struct Row {
        int item;
        const char* op;
    } rows[] = {{0, "btc_getTxOutcome"}, {1, "eth_getTxOutcome"}, {2, "GetSolanaTxOutcome"}, {3, "bsc_getTxOutcome"}};
    const struct {
        TTxStatus status;
        const char* text;
        TStatusColour colour;
    } outcomes[] = {{TTxStatus::Succeeded, "Successful", TStatusColour::Green},
                    {TTxStatus::Failed, "Unsuccessful", TStatusColour::Red},
                    {TTxStatus::NotIncluded, "Not confirmed yet", TStatusColour::Normal},
                    {TTxStatus::Succeeded, "Successful", TStatusColour::Green}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.op);
        Open(r.item);
        chains->calls.clear();
        host.messages.clear();
        panel->SetEdit8("   ");
        panel->ButtonCheckStatusClick();
        EXPECT_TRUE(host.messages.empty());
        for (size_t length : {39u, 101u}) {
            panel->SetEdit8(std::string(length, 'a'));
            panel->ButtonCheckStatusClick();
            EXPECT_EQ(host.messages.back(), "Invalid hash");
        }
        EXPECT_TRUE(chains->calls.empty());
        host.messages.clear();
        size_t length = 40;
        for (const auto& o : outcomes) {
            chains->statuses[r.op] = o.status;
            panel->SetEdit8(std::string(length, 'a'));
            length = length == 40 ? 100 : 40;
            panel->ButtonCheckStatusClick();
            EXPECT_EQ(S().StaticTextStatus, o.text);
            EXPECT_EQ(S().StatusColour, o.colour) << o.text;
            EXPECT_TRUE(On("ButtonCheckStatus"));
        }
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(chains->Count(r.op), 4);
        // Any change of the id empties the status.
        panel->SetEdit8(std::string(41, 'a'));
        EXPECT_TRUE(S().StaticTextStatus.empty());
        // No answer, or a raise: no status (not even the last one), and the network message.
        for (bool raise : {false, true}) {
            chains->statuses[r.op] = TTxStatus::Succeeded;
            panel->ButtonCheckStatusClick();
            ASSERT_EQ(S().StaticTextStatus, "Successful");
            chains->statuses[r.op] = TTxStatus::NoAnswer;
            if (raise) chains->raising = r.op;
            host.messages.clear();
            panel->ButtonCheckStatusClick();
            chains->raising.clear();
            EXPECT_EQ(S().StaticTextStatus, "") << raise;
            EXPECT_EQ(host.messages, (std::vector<std::string>{"No response received from the network"})) << raise;
            EXPECT_TRUE(On("ButtonCheckStatus"));
        }
    }
}
