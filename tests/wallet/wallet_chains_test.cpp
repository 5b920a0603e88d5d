// The panel over the real chain clients against the chains' fake servers: per chain a
// wallet is created, its balance checked, a transfer made end to end (the fake verifies
// what it receives with an independent implementation) and its status checked; the fee
// timer's intervals against the fake explorer; and the "All Addresses" text of a fixed
// master key against independent derivations.
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "ScriptedChains.h"
#include "chains/evm/BigAmount.h"
#include "chains/key/ChainKey.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/MessagePump.h"
#include "security/core/TextFile.h"
#include "tests/support/DroppingProxy.h"
#include "tests/support/FakeBtcExplorer.h"
#include "tests/support/FakeExplorer.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FakeSolanaRpc.h"
#include "tests/support/TempDir.h"
#include "wallet/AppChains.h"
#include "wallet/WalletPanel.h"

using namespace zd::wallet;

namespace {

// Fixed master key shared by every test: SetUp hands it to the host, and each chain's private key
// is derived from it with GetModifyPrivateKey and the chain's ticker, so the independent Python
// scripts can be given the same per-chain keys the panel uses.
const std::string kMaster = "3A1F9C0B7E2D4A6B8C0D1E2F3A4B5C6D7E8F90112233445566778899AABBCCDD";

// Runs a shell command through popen and returns everything it wrote to standard output, read in
// 4096-byte chunks until fread returns 0; if popen fails the result is empty, which the callers'
// line-count or JSON assertions then reject.
std::string RunText(const std::string& command) {
    // The unique_ptr's deleter is pclose, so the pipe is closed and the child waited for when the
    // function returns.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    if (!pipe) return output;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) output.append(buffer.data(), n);
    return output;
}

// Parses a command's output as JSON; unparsable or empty output gives a default zd::Json instead
// of throwing, so the tests' is_object assertions report the failure.
zd::Json RunJson(const std::string& command) {
    auto parsed = zd::JsonParse(RunText(command));
    return parsed ? *parsed : zd::Json();
}

// Message pump whose ProcessMessages and Sleep do nothing; SetUp installs it as the global pump so
// any pumping or sleeping the code under test does returns at once.
class TQuietPump : public zd::IMessagePump {
public:
    void ProcessMessages() override {}
    void Sleep(int) override {}
};

// Each test gets its own temporary folder, fake Bitcoin explorer, two fake EVM explorers (Ethereum
// and BSC), fake Solana RPC, recording host and a panel wired to the real chain clients talking to
// those fakes over real HTTP.
class WalletChainsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the lock directory variable at this test's temporary folder, so tests do not
        // share lock files.
        lockEnv = std::make_unique<ScopedEnv>("ZAVIRUDUZA_LOCK_DIR", dir.path().string());
        // Done here and again in TearDown so a rounding mode changed by one test cannot carry into
        // the next.
        evm::TBigAmount::ResetRoundingModeForTests();
        // The pump that was installed before is kept so TearDown can put it back.
        previous = zd::SetMessagePump(std::make_shared<TQuietPump>());
        http = std::make_shared<zd::HttpClient>();
        // No request here is meant to time out; the Bitcoin push runs the independent
        // verifier (Python) before it answers, slow on a loaded machine.
        http->SetConnectTimeoutMs(10000);
        http->SetTimeoutMs(30000);
        // The wallet's public key, for the fake's verifier.
        std::vector<std::string> addresses;
        std::string pub;
        // Derives the Bitcoin public key from the same BTC key the panel will use; it must reach
        // the fake before any Bitcoin push, since the fake's verifier checks the signed
        // transaction against it.
        MakeOfflineWalletChains()->genBTC_ver2(GetModifyPrivateKey(kMaster, "BTC"), pub, addresses);
        btc.PublicKey = pub;
        // Every chain client is pointed at its fake's URL; the strings beside them are the API
        // keys the clients send.
        TWalletChainsConfig config;
        config.Bitcoin = TBtcExplorerConfig{btc.BaseUrl(), "t0ken"};
        config.Ethereum = evm::TExplorerConfig{eth.BaseUrl(), "ETHKEY"};
        config.Bsc = evm::TExplorerConfig{bsc.BaseUrl(), "BSCKEY"};
        config.Solana = TSolanaRpcConfig{sol.Url()};
        // The panel gets the real chain clients built over the shared HttpClient, so the timeouts
        // set above apply to every request.
        panel = std::make_unique<TWalletPanel>(host, MakeWalletChains(http, config));
        // Token list files (TokensBNB.txt, TokensERC20.txt) are read from this folder; tests write
        // them there.
        panel->SetTokenFolder(dir.path());
        // The key is set before UpdatePanel4 so the panel's first update works from the master
        // key.
        host.key = kMaster;
        panel->UpdatePanel4();
    }
    // Undoes the global state SetUp changed: the message pump and the rounding mode.
    void TearDown() override {
        zd::SetMessagePump(previous);
        evm::TBigAmount::ResetRoundingModeForTests();
    }
    // Shorthand for the panel's current state, read after each action.
    const TPanelState& S() const { return panel->State(); }
    // Fills recipient and amount, sets the fee only when one is given (otherwise Edit7 keeps what
    // the fee timer or the token mode put there), clears the recorded messages so only the send's
    // messages remain, then presses the send button.
    void Transfer(const std::string& recipient, const std::string& amount, const std::string& fee = "") {
        panel->SetEdit5(recipient);
        panel->SetEdit6(amount);
        if (!fee.empty()) panel->SetEdit7(fee);
        host.messages.clear();
        panel->Button6Click();
    }

    // Members are built in this order before SetUp runs, so the fakes' URLs exist when the config
    // is made; destruction is in reverse, so the panel goes first, before the host and the fakes.
    TempDir dir;
    std::unique_ptr<ScopedEnv> lockEnv;
    std::shared_ptr<zd::IMessagePump> previous;
    std::shared_ptr<zd::HttpClient> http;
    FakeBtcExplorer btc;
    FakeExplorer eth, bsc;
    FakeSolanaRpc sol;
    TRecordingHost host;
    std::unique_ptr<TWalletPanel> panel;
};

}  // namespace

// Checks the "All Addresses" text, and each network's shown address and public key, against a
// Python script that derives the addresses on its own.
TEST_F(WalletChainsTest, AllAddressesMatchIndependentDerivations) {
    panel->ButtonShowAllAddressesClick();
    std::string keys;
    // Ticker order BTC, ETH, SOL, BNB matches the panel's numbering, so line i of the script's
    // output belongs to network item i.
    for (const char* ticker : {"BTC", "ETH", "SOL", "BNB"}) keys += " " + GetModifyPrivateKey(kMaster, ticker);
    // ZD_TEST_DATA_DIR must be a string literal, since it is joined to the neighbouring literals
    // by the preprocessor.
    const std::string reference = RunText("/usr/bin/python3 " ZD_TEST_DATA_DIR "/addresses.py" + keys);
    std::vector<std::string> lines = SplitTextLines(reference);
    // On a wrong line count the script's whole output is printed, which shows a Python error if
    // the script failed.
    ASSERT_EQ(lines.size(), 4u) << reference;
    // Each entry is a numbered header, the address and a blank line, all with CRLF line ends,
    // including after the last entry.
    EXPECT_EQ(host.allAddresses, "1) Address for BTC:\r\n" + lines[0] + "\r\n\r\n2) Address for ETH:\r\n" + lines[1] +
                                     "\r\n\r\n3) Address for SOL:\r\n" + lines[2] + "\r\n\r\n4) Address for BNB:\r\n" +
                                     lines[3] + "\r\n\r\n");
    // The panel shows the same address for each chain.
    for (int item = 0; item < 4; ++item) {
        // Selecting an item alone must be enough to refresh Edit4 with that chain's address.
        panel->SelectNetwork(item);
        EXPECT_EQ(S().Edit4, lines[item]);
    }
    // The loop leaves BNB selected; its public key shows as "0x" and 130 hex digits, i.e. 65 bytes
    // beginning with the 04 prefix of an uncompressed key.
    EXPECT_EQ(S().Edit3.substr(0, 4), "0x04");
    EXPECT_EQ(S().Edit3.size(), 132u);
    panel->SelectNetwork(0);
    // 68 characters are "0x" plus 66 hex digits, a 33-byte key.
    EXPECT_EQ(S().Edit3.size(), 68u);  // "0x" and the compressed key
    panel->SelectNetwork(2);
    EXPECT_EQ(S().Edit3.size(), 66u);  // "0x" and 64 upper-case hex digits
}

// A full Bitcoin round: balance, a send checked by the fake's verifier, status, then a failing
// balance query.
TEST_F(WalletChainsTest, BitcoinBalanceTransferAndStatus) {
    panel->SelectNetwork(0);
    panel->Button3Click();
    // Balances are shown with 18 decimals whatever the chain.
    EXPECT_EQ(S().Label7, "Amount:    0.005000000000000000");
    Transfer("bc1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3qccfmv3", "0.003", "0.0002");
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Transaction completed"}));
    ASSERT_TRUE(zd::JsonGet(btc.Verified(), "ok", false)) << btc.Verified().dump();
    // The Transaction ID field must hold the txid the verifier computed, not one reported by the
    // server.
    EXPECT_EQ(S().Edit8, btc.Verified()["txid"].get<std::string>());
    // Amounts reach the transaction in satoshis: fee 0.0002 BTC × 1e8 = 20000, and the first
    // output 0.003 × 1e8 = 300000.
    EXPECT_EQ(btc.Verified()["fee"], 20000);
    EXPECT_EQ(btc.Verified()["outputs"][0][0], 300000);
    panel->ButtonCheckStatusClick();
    EXPECT_EQ(S().StaticTextStatus, "Successful");
    // The explorer's silence: the balance query fails with the network message.
    btc.Server().On("GET", "/v1/btc/main/addrs/.*/balance", FakeHttpServer::Status(500));
    host.messages.clear();
    panel->Button3Click();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"No response received from the network"}));
    // After a failed query the amount shows a plain 0, without the 18 decimals.
    EXPECT_EQ(S().Label7, "Amount:    0");
}

// Ethereum round: balance and fee timer, a signed send decoded by an independent script, status, a
// fee query that fails and retries, and a refused tiny amount.
TEST_F(WalletChainsTest, EthereumBalanceFeeTransferAndStatus) {
    panel->SelectNetwork(1);
    host.events.clear();
    // Events are cleared first so host.Timer() holds only what this balance query did to the fee
    // timer.
    panel->Button3Click();
    EXPECT_EQ(S().Label7, "Amount:    1.000000000000000000");
    // The fee timer ran at once: 20 gwei raised by half, times 63200 gas, times 1.2.
    EXPECT_EQ(host.Timer(), (std::vector<std::string>{"stop", "start:15000"}));
    // Worked value: 20 gwei × 1.5 = 30 gwei, × 63200 gas = 1.896e15 wei = 0.001896 ETH, × 1.2 =
    // 0.0022752 ETH, the figure Edit7 shows with 18 decimals.
    EXPECT_DOUBLE_EQ(panel->FirstFee(), 30e9 * 63200 / 1e18 * 1.2);
    EXPECT_EQ(S().Edit7, "0.002275200000000000");
    const std::string recipient = "0x3535353535353535353535353535353535353535";
    Transfer(recipient, "0.25");
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Transaction completed"}));
    ASSERT_EQ(eth.SentTransactions().size(), 1u);
    const std::string key = GetModifyPrivateKey(kMaster, "ETH");
    // decode_tx.py gets the raw transaction the fake received and the ETH key, and prints JSON
    // naming the chain, recipient, value, recovered sender, the key's own address and whether the
    // signature verifies.
    zd::Json tx = RunJson("/usr/bin/python3 " ZD_SOURCE_DIR "/tests/evm_clients/data/decode_tx.py " +
                          eth.SentTransactions()[0] + " " + key);
    ASSERT_TRUE(tx.is_object()) << eth.SentTransactions()[0];
    EXPECT_EQ(tx["chainId"], "1");
    EXPECT_EQ(tx["to"], recipient);
    // 0.25 ETH in wei: 0.25 × 1e18 = 250000000000000000, sent as decimal text.
    EXPECT_EQ(tx["value"], "250000000000000000");
    EXPECT_EQ(tx["verified"], true);
    // The signer recovered from the transaction must be the address of the derived ETH key.
    EXPECT_EQ(tx["from"], tx["keyAddress"]);
    EXPECT_EQ(S().Edit8, eth.SendResult);
    panel->ButtonCheckStatusClick();
    EXPECT_EQ(S().StaticTextStatus, "Successful");
    // A failed fee query retries after 1.5 s.
    eth.On("eth_gasPrice", FakeHttpServer::Status(500));
    host.events.clear();
    panel->TimerGetFeeTimer();
    EXPECT_EQ(host.Timer(), (std::vector<std::string>{"stop", "start:1500"}));
    EXPECT_EQ(S().Edit7, "Wait for commission information");
    // An amount that converts to no wei is refused before anything is sent.
    eth.Reply("eth_gasPrice", "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"0x4A817C800\"}");
    panel->TimerGetFeeTimer();
    Transfer(recipient, "0.00000000001");
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"Check that the transfer amount is correct. Transaction not started."}));
    // The count is still the one earlier send, so the refused transfer never reached the explorer.
    EXPECT_EQ(eth.SentTransactions().size(), 1u);
}

// A BEP-20 token on BSC: token list from file, balance with the token's decimals, a transfer call
// decoded independently, then a failed receipt.
TEST_F(WalletChainsTest, BnbTokenBalanceTransferAndStatus) {
    // One token line in the panel's file format: fields separated by '#', ended by CRLF, written
    // binary so the line ends stay as written.
    std::ofstream(dir.path() / "TokensBNB.txt", std::ios::binary)
        << "1#Binance USD#BUSD#0xe9e7CEA3DedcA5984780Bafc599bD69ADd087D56\r\n";
    panel->SelectNetwork(3);
    // Two entries: the chain's coin at item 0 and the listed token at item 1.
    ASSERT_EQ(S().Tokens.size(), 2u);
    panel->SelectToken(1);
    EXPECT_EQ(S().Label14, "BUSD");
    // The decimals() answer is one 32-byte ABI word; this one is 6.
    bsc.Decimals = "0x0000000000000000000000000000000000000000000000000000000000000006";
    panel->Button3Click();
    EXPECT_EQ(S().Label7, "Amount:    1.000000000000000000");  // 0xF4240 units of 6 decimals
    EXPECT_EQ(S().Edit7, "Automatic commission");
    const std::string recipient = "0x3535353535353535353535353535353535353535";
    Transfer(recipient, "0.5");
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Transaction completed"}));
    ASSERT_EQ(bsc.SentTransactions().size(), 1u);
    zd::Json tx = RunJson("/usr/bin/python3 " ZD_SOURCE_DIR "/tests/evm_clients/data/decode_tx.py " +
                          bsc.SentTransactions()[0] + " " + GetModifyPrivateKey(kMaster, "BNB"));
    ASSERT_TRUE(tx.is_object());
    // 56 is the chain ID of BSC, so the transaction was signed for BSC and not Ethereum.
    EXPECT_EQ(tx["chainId"], "56");
    // A token send goes to the token contract, shown here in lower case although the list gave it
    // mixed case.
    EXPECT_EQ(tx["to"], "0xe9e7cea3dedca5984780bafc599bd69add087d56");
    EXPECT_EQ(tx["verified"], true);
    // transfer(recipient, 500000)
    EXPECT_EQ(tx["data"], "0xa9059cbb" + std::string(24, '0') + recipient.substr(2) + std::string(58, '0') + "07a120");
    // The next receipt reports status 0x0, which the panel must show as a red failure.
    bsc.ReceiptStatus = "0x0";
    panel->ButtonCheckStatusClick();
    EXPECT_EQ(S().StaticTextStatus, "Unsuccessful");
    EXPECT_EQ(S().StatusColour, TStatusColour::Red);
}

// Solana round: balance in lamports, a transfer whose signature the fake checks, the amount read
// back from the bytes, status and a failing balance query.
TEST_F(WalletChainsTest, SolanaBalanceTransferAndStatus) {
    panel->SelectNetwork(2);
    // 2500000000 lamports at 1e9 lamports per SOL shows as 2.5.
    sol.SetBalance(2500000000u);
    panel->Button3Click();
    EXPECT_EQ(S().Label7, "Amount:    2.500000000000000000");
    const std::string recipient = "4fYNw3dojWmQ4dXtSGE9epjRGy9pFSx62YypT7avPYvA";
    Transfer(recipient, "1.5");
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Transaction completed"}));
    // The fake collects every rule the transaction broke; none may be reported.
    EXPECT_TRUE(sol.Violations().empty());
    ASSERT_EQ(sol.Transactions().size(), 1u);  // its Ed25519 signature verified by the fake
    const TBytes sent = sol.Transactions()[0];
    ASSERT_EQ(sent.size(), 215u);
    uint64_t lamports = 0;
    // The amount is the last 8 bytes read little-endian: the loop starts at the most significant
    // byte (i = 7) and shifts each lower one in; 1.5 SOL = 1500000000 lamports.
    for (int i = 7; i >= 0; --i) lamports = lamports << 8 | sent[sent.size() - 8 + i];
    EXPECT_EQ(lamports, 1500000000u);
    EXPECT_FALSE(S().Edit8.empty());
    panel->ButtonCheckStatusClick();
    EXPECT_EQ(S().StaticTextStatus, "Successful");
    // A failed balance shows the network failure, not an empty account.
    sol.Answer("getBalance", 500, "");
    host.messages.clear();
    panel->Button3Click();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"No response received from the network"}));
    EXPECT_EQ(S().Label7, "Amount:    0");
}

// Each chain's send (and the token sends of both EVM chains) reaches its service and the
// connection closes without an answer: the panel shows one message, that the transaction
// may have reached the network and to check its status (not "Transaction failed."), the
// Transaction ID field holds the transaction's own hash (equal to an independent
// computation), and "Check status" asks the service for exactly that hash.
TEST_F(WalletChainsTest, SendsWhoseAnswerIsLostShowTheTransactionsOwnHash) {
    // The one message shown for a send whose outcome is unknown, also expected from the Solana
    // send with a prefix.
    const std::vector<std::string> unknown = {
        "No answer confirmed the transaction. It may still have reached the network: check its status with the "
        "Transaction ID before sending again."};
    // Recognises a send on each service: the EVM explorers' query with
    // action=eth_sendRawTransaction, a path beginning with the Bitcoin push route (rfind at 0
    // tests the prefix), or a Solana JSON-RPC body naming sendTransaction.
    auto isSend = [](const DroppingProxy::Request& request) {
        return request.target.find("action=eth_sendRawTransaction") != std::string::npos ||
               request.target.rfind("/v1/btc/main/txs/push", 0) == 0 ||
               request.body.find("\"sendTransaction\"") != std::string::npos;
    };
    // One proxy in front of each fake; only requests that isSend matches lose their answer, so
    // balance, fee and status requests still get answered.
    DroppingProxy btcProxy(btc.BaseUrl(), isSend), ethProxy(eth.BaseUrl(), isSend), bscProxy(bsc.BaseUrl(), isSend),
        solProxy(sol.Server().BaseUrl(), isSend);
    // A second config that sends every chain through its proxy; the fixture's own panel is left
    // unused here.
    TWalletChainsConfig config;
    config.Bitcoin = TBtcExplorerConfig{btcProxy.BaseUrl(), "t0ken"};
    config.Ethereum = evm::TExplorerConfig{ethProxy.BaseUrl(), "ETHKEY"};
    config.Bsc = evm::TExplorerConfig{bscProxy.BaseUrl(), "BSCKEY"};
    config.Solana = TSolanaRpcConfig{solProxy.BaseUrl() + "/rpc"};
    // This panel shares the fixture's host, so its messages land in host.messages.
    TWalletPanel wallet(host, MakeWalletChains(http, config));
    wallet.SetTokenFolder(dir.path());
    wallet.UpdatePanel4();
    // Same steps as the fixture's Transfer, aimed at this panel.
    auto transfer = [&](const std::string& recipient, const std::string& amount, const std::string& fee = "") {
        wallet.SetEdit5(recipient);
        wallet.SetEdit6(amount);
        if (!fee.empty()) wallet.SetEdit7(fee);
        host.messages.clear();
        wallet.Button6Click();
    };
    const std::string evmRecipient = "0x3535353535353535353535353535353535353535";

    wallet.SelectNetwork(0);
    wallet.Button3Click();
    transfer("bc1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3qccfmv3", "0.003", "0.0002");
    EXPECT_EQ(host.messages, unknown);
    ASSERT_TRUE(zd::JsonGet(btc.Verified(), "ok", false)) << btc.Verified().dump();
    // The txid computed by the fake's verifier, which the panel can only match by working it out
    // from its own transaction.
    const std::string txid = btc.Verified()["txid"];  // python3-bitcoinlib
    EXPECT_EQ(wallet.State().Edit8, txid);
    wallet.ButtonCheckStatusClick();
    // The status request must name exactly that txid in the explorer's path.
    EXPECT_EQ(btc.Server().Requests().back().path, "/v1/btc/main/txs/" + txid);
    EXPECT_EQ(wallet.State().StaticTextStatus, "Successful");

    // Coin sends (token item 0) and token sends (item 1, a token of 6 decimals, 1.0 held).
    const std::string ethToken = "0xdac17f958d2ee523a2206206994597c13d831ec7";
    const std::string bscToken = "0xe9e7cea3dedca5984780bafc599bd69add087d56";
    // The token files are written before the loop selects the EVM networks, so each selection
    // finds its token at item 1.
    std::ofstream(dir.path() / "TokensERC20.txt", std::ios::binary) << "1#Tether USD#USDT#" + ethToken + "\r\n";
    std::ofstream(dir.path() / "TokensBNB.txt", std::ios::binary) << "1#Binance USD#BUSD#" + bscToken + "\r\n";
    // Both fakes answer decimals() with a 32-byte word of 6.
    eth.Decimals = bsc.Decimals = "0x" + std::string(63, '0') + "6";
    // (network, token item) pairs: Ethereum coin, BSC coin, Ethereum token, BSC token.
    for (const auto& [item, tokenItem] : {std::pair{1, 0}, {3, 0}, {1, 1}, {3, 1}}) {
        SCOPED_TRACE(std::to_string(item) + (tokenItem ? " token" : " coin"));
        FakeExplorer& fake = item == 1 ? eth : bsc;
        wallet.SelectNetwork(item);
        wallet.SelectToken(tokenItem);
        wallet.Button3Click();
        transfer(evmRecipient, "0.25");
        EXPECT_EQ(host.messages, unknown);
        ASSERT_FALSE(fake.SentTransactions().empty());
        const zd::Json tx =
            RunJson("/usr/bin/python3 " ZD_SOURCE_DIR "/tests/evm_clients/data/decode_tx.py " +
                    fake.SentTransactions().back() + " " + GetModifyPrivateKey(kMaster, item == 1 ? "ETH" : "BNB"));
        ASSERT_TRUE(tx.is_object());
        EXPECT_EQ(tx["verified"], true);
        // A coin send goes to the recipient; a token send goes to the token's contract.
        EXPECT_EQ(tx["to"], tokenItem ? (item == 1 ? ethToken : bscToken) : evmRecipient);
        const std::string hash = tx["hash"];  // pycryptodome's Keccak-256
        EXPECT_EQ(wallet.State().Edit8, hash);
        // Clearing the fake leaves Actions and Targets holding only the status request that
        // follows.
        fake.Clear();
        wallet.ButtonCheckStatusClick();
        EXPECT_EQ(fake.Actions(), (std::vector<std::string>{"eth_getTransactionReceipt"}));
        ASSERT_EQ(fake.Targets().size(), 1u);
        // The receipt query must carry the transaction's own hash as the txhash parameter.
        EXPECT_NE(fake.Targets()[0].find("&txhash=" + hash), std::string::npos) << fake.Targets()[0];
    }

    wallet.SelectNetwork(2);
    sol.SetBalance(2500000000u);
    wallet.Button3Click();
    transfer("4fYNw3dojWmQ4dXtSGE9epjRGy9pFSx62YypT7avPYvA", "1.5");
    // The Solana send shows two messages: the HTTP failure text, with nothing after the colon,
    // then the unknown-outcome message.
    std::vector<std::string> solana = {"HTTP request failed: "};
    solana.insert(solana.end(), unknown.begin(), unknown.end());
    EXPECT_EQ(host.messages, solana);
    ASSERT_EQ(sol.Transactions().size(), 1u);  // its signature verified by the fake
    const TBytes sent = sol.Transactions()[0];
    std::string hex;
    // Hex-encodes the sent bytes with a lower-case digit table for the Python command line.
    for (uint8_t b : sent) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    // The Solana transaction ID is the base58 of the first signature: bytes 1 to 64, after the
    // one-byte signature count.
    const std::string signature = RunText(
        "/usr/bin/python3 -c \"import base58, sys; "
        "print(base58.b58encode(bytes.fromhex(sys.argv[1])[1:65]).decode(), end='')\" " +
        hex);
    EXPECT_EQ(wallet.State().Edit8, signature);
    wallet.ButtonCheckStatusClick();
    // The status query must be getTransaction with that signature as its first parameter.
    EXPECT_EQ(sol.Bodies().back()["method"], "getTransaction");
    EXPECT_EQ(sol.Bodies().back()["params"][0], signature);
}

// A refusal by the service stays "Transaction failed." with an empty Transaction ID; an
// error status without the service's error is an unknown outcome, told in one message.
TEST_F(WalletChainsTest, RefusalsAndErrorStatusesOfASend) {
    // The unknown-outcome message, expected when the send fails without the service's own error.
    const std::string check =
        "No answer confirmed the transaction. It may still have reached the network: check its status with the "
        "Transaction ID before sending again.";
    panel->SelectNetwork(1);
    panel->Button3Click();
    // The explorer answers the raw-transaction send with a JSON-RPC error, a refusal the panel
    // must treat as a failed send.
    eth.Reply("eth_sendRawTransaction",
              R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"insufficient funds"}})");
    Transfer("0x3535353535353535353535353535353535353535", "0.25");
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Transaction failed."}));
    EXPECT_EQ(S().Edit8, "");
    // A 502 with an HTML page carries no error from the service, so the outcome is unknown and the
    // ID is still shown.
    eth.On("eth_sendRawTransaction", FakeHttpServer::Status(502, "<html>Bad gateway</html>", "text/html"));
    Transfer("0x3535353535353535353535353535353535353535", "0.25");
    EXPECT_EQ(host.messages, (std::vector<std::string>{check}));
    // 66 characters: "0x" and the 64 hex digits of the transaction's hash.
    EXPECT_EQ(S().Edit8.size(), 66u);
    panel->SelectNetwork(2);
    sol.SetBalance(2500000000u);
    panel->Button3Click();
    // HTTP 200 whose body is a JSON-RPC error: a refusal, shown as the server's message and then
    // "Transaction failed.".
    sol.Answer("sendTransaction", 200,
               R"({"jsonrpc":"2.0","error":{"code":-32002,"message":"Blockhash not found"},"id":1})");
    Transfer("4fYNw3dojWmQ4dXtSGE9epjRGy9pFSx62YypT7avPYvA", "1.5");
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"Error from server: Blockhash not found", "Transaction failed."}));
    EXPECT_EQ(S().Edit8, "");
}

// "Check status" over each chain's real client against its fake service: the label shows
// what the service said of the transaction (green "Successful", red "Unsuccessful", "Not
// confirmed yet" in the label's normal colour), and a request that got no answer from which
// the outcome can be read leaves the label empty and shows the network message. Bitcoin
// has no "failed": the explorer reports a transaction in a block, or not (yet).
TEST_F(WalletChainsTest, StatusShowsOnlyWhatTheServiceSaid) {
    using Tx = FakeBtcExplorer::TxState;
    // What the status label must show: green success, red failure, pending in the normal colour,
    // or nothing plus the network message.
    enum Shown { Success, Failure, Pending, NoAnswer };
    struct Case {
        int item;  // network
        const char* name;
        std::function<void()> answer;  // readies the fake; later handlers replace earlier ones
        Shown shown;
    };
    // A JSON-RPC error, reused for the EVM receipt and the Solana getTransaction cases.
    const std::string rpcError = R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"busy"}})";
    // An explorer-level error answer, status "0" with NOTOK, as the EVM explorers give it.
    const std::string notOk = R"({"status":"0","message":"NOTOK","result":"Max rate limit reached"})";
    // Regex matching the status request for any Bitcoin transaction.
    const std::string btcTxs = "/v1/btc/main/txs/.*";
    // Replaces the fake's handling of eth_getTransactionReceipt for the given explorer.
    auto ethReceipt = [](FakeExplorer& fake, FakeHttpServer::Handler handler) {
        fake.On("eth_getTransactionReceipt", std::move(handler));
    };
    // A JSON response with the given body and status, 200 by default.
    auto json = [](const std::string& body, int status = 200) {
        return FakeHttpServer::Status(status, body, "application/json");
    };
    // The members of an explorer record of hash after an opening brace, in a block or not.
    auto btcRecord = [](const std::string& hash, bool inBlock) {
        // A block hash of 64 zeros marks a record in a block; without a block the record carries
        // block_height -1.
        return R"("hash":")" + hash +
               (inBlock ? R"(","block_hash":")" + std::string(64, '0') + R"("})"
                        : std::string(R"(","block_height":-1})"));
    };
    // The "result" of a 0x1 receipt naming hash, after an opening brace.
    auto receipt = [](const std::string& hash) {
        return R"("result":{"status":"0x1","transactionHash":")" + hash + R"("}})";
    };
    // Each network's hash is set once in Edit8; the "other" hashes differ from it, so a record
    // naming them must not count as this transaction's.
    const std::string btcHash = std::string(64, 'c');
    const std::string btcOther = std::string(64, 'e');
    const std::string ethHash = "0x" + std::string(64, 'c');
    const std::string bscHash = "0x" + std::string(64, 'd');
    const std::string evmOther = "0x" + std::string(64, 'e');
    const std::string solHash =
        "5VERv8NMvzbJMEkV8xnrLkEaWRtSz9CosKDYjCJjBRnbJLgp8uirBgmQpjKhoR4tjF3ZpRzrFmBV6UjKdiSZkQUW";
    // Differs from solHash only in its last character, W becoming V.
    const std::string solOther = solHash.substr(0, solHash.size() - 1) + "V";
    // A Solana record with the members of its "meta".
    auto solMeta = [](const std::string& members) {
        return R"({"jsonrpc":"2.0","result":{"slot":5,"meta":{)" + members + R"(}},"id":1})";
    };
    // Order matters: each case only adds or replaces a handler and nothing is reset in between, so
    // within a network the cases that set the fake's state come first and the installed handlers
    // follow; the Solana "executed" case does nothing, relying on the fake's default answer before
    // any Solana handler is installed, and "dropped", which replaces every POST to /rpc, comes
    // last.
    const std::vector<Case> cases = {
        {0, "in a block", [&] { btc.Tx = Tx::Confirmed; }, Success},
        {0, "known, no block yet", [&] { btc.Tx = Tx::Unconfirmed; }, Pending},
        {0, "not found (404 with the explorer's error)", [&] { btc.Tx = Tx::Unknown; }, Pending},
        {0, "404 without the explorer's error",
         [&] { btc.Server().On("GET", btcTxs, json(R"({"message":"no route"})", 404)); }, NoAnswer},
        {0, "429 with the explorer's error",
         [&] { btc.Server().On("GET", btcTxs, json(R"({"error":"Limits reached."})", 429)); }, NoAnswer},
        {0, "500", [&] { btc.Server().On("GET", btcTxs, FakeHttpServer::Status(500)); }, NoAnswer},
        {0, "not JSON", [&] { btc.Server().On("GET", btcTxs, json("<html>")); }, NoAnswer},
        {0, "dropped", [&] { btc.Server().On("GET", btcTxs, FakeHttpServer::Drop(5, 100)); }, NoAnswer},
        {0, "explorer's error beside a record in a block",
         [&] { btc.Server().On("GET", btcTxs, json(R"({"error":"Limits reached.",)" + btcRecord(btcHash, true))); },
         NoAnswer},
        {0, "record in a block of another transaction",
         [&] { btc.Server().On("GET", btcTxs, json("{" + btcRecord(btcOther, true))); }, NoAnswer},
        {0, "record without a block of another transaction",
         [&] { btc.Server().On("GET", btcTxs, json("{" + btcRecord(btcOther, false))); }, NoAnswer},
        {0, "404 page of HTML",
         [&] { btc.Server().On("GET", btcTxs, FakeHttpServer::Status(404, "<html>Not Found</html>", "text/html")); },
         NoAnswer},
        {0, "404 with another error", [&] { btc.Server().On("GET", btcTxs, json(R"({"error":"Not Found"})", 404)); },
         NoAnswer},
        {0, "404 with the explorer's not-found for another transaction",
         [&] {
             // The explorer's not-found error, but naming another transaction than the one asked
             // about.
             btc.Server().On("GET", btcTxs, json(R"({"error":"Transaction )" + btcOther + R"( not found."})", 404));
         },
         NoAnswer},
        {0, "404 with the explorer's not-found beside a record of this transaction",
         [&] {
             btc.Server().On(
                 "GET", btcTxs,
                 json(R"({"error":"Transaction )" + btcHash + R"( not found.",)" + btcRecord(btcHash, false), 404));
         },
         NoAnswer},
        {0, "404 with the explorer's not-found beside a block hash",
         [&] {
             btc.Server().On("GET", btcTxs,
                             json(R"({"error":"Transaction )" + btcHash + R"( not found.","block_hash":")" +
                                      std::string(64, '0') + R"("})",
                                  404));
         },
         NoAnswer},
        {0, "block hash of 3 hex digits",
         [&] { btc.Server().On("GET", btcTxs, json(R"({"hash":")" + btcHash + R"(","block_hash":"abc"})")); },
         NoAnswer},
        {0, "block hash of 63 hex digits",
         [&] {
             btc.Server().On("GET", btcTxs,
                             json(R"({"hash":")" + btcHash + R"(","block_hash":")" + std::string(63, '0') + R"("})"));
         },
         NoAnswer},

        {1, "receipt 0x1", [&] { eth.ReceiptStatus = "0x1"; }, Success},
        {1, "receipt 0x0", [&] { eth.ReceiptStatus = "0x0"; }, Failure},
        {1, "no receipt yet", [&] { eth.ReceiptStatus = ""; }, Pending},
        {1, "explorer error (NOTOK)", [&] { ethReceipt(eth, json(notOk)); }, NoAnswer},
        {1, "JSON-RPC error", [&] { ethReceipt(eth, json(rpcError)); }, NoAnswer},
        {1, "502", [&] { ethReceipt(eth, FakeHttpServer::Status(502)); }, NoAnswer},
        {1, "not JSON", [&] { ethReceipt(eth, json("<html>")); }, NoAnswer},
        {1, "dropped", [&] { ethReceipt(eth, FakeHttpServer::Drop(5, 100)); }, NoAnswer},
        {1, "explorer error (NOTOK) beside a 0x1 receipt",
         [&] { ethReceipt(eth, json(R"({"status":"0","message":"NOTOK",)" + receipt(ethHash))); }, NoAnswer},
        {1, "JSON-RPC error beside a 0x1 receipt",
         [&] { ethReceipt(eth, json(R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000},)" + receipt(ethHash))); },
         NoAnswer},
        {1, "0x1 receipt of another transaction", [&] { ethReceipt(eth, json("{" + receipt(evmOther))); }, NoAnswer},

        {3, "receipt 0x1", [&] { bsc.ReceiptStatus = "0x1"; }, Success},
        {3, "receipt 0x0", [&] { bsc.ReceiptStatus = "0x0"; }, Failure},
        {3, "no receipt yet", [&] { bsc.ReceiptStatus = ""; }, Pending},
        {3, "explorer error (NOTOK)", [&] { ethReceipt(bsc, json(notOk)); }, NoAnswer},
        {3, "explorer error (NOTOK) beside a 0x1 receipt",
         [&] { ethReceipt(bsc, json(R"({"status":"0","message":"NOTOK",)" + receipt(bscHash))); }, NoAnswer},
        {3, "0x1 receipt of another transaction", [&] { ethReceipt(bsc, json("{" + receipt(evmOther))); }, NoAnswer},

        {2, "executed", [] {}, Success},
        {2, "executed with an error",
         [&] {
             sol.AnswerJson("getTransaction",
                            R"({"jsonrpc":"2.0","result":{"slot":5,"meta":{"err":{"InstructionError":[0,)"
                            R"({"Custom":1}]}}},"id":1})");
         },
         Failure},
        {2, "unknown or not finalized",
         [&] { sol.AnswerJson("getTransaction", R"({"jsonrpc":"2.0","result":null,"id":1})"); }, Pending},
        {2, "JSON-RPC error", [&] { sol.AnswerJson("getTransaction", rpcError); }, NoAnswer},
        {2, "500", [&] { sol.Answer("getTransaction", 500, R"({"jsonrpc":"2.0","result":null,"id":1})"); }, NoAnswer},
        {2, "not JSON", [&] { sol.AnswerJson("getTransaction", "<html>"); }, NoAnswer},
        {2, "JSON-RPC error beside a record",
         [&] {
             sol.AnswerJson(
                 "getTransaction",
                 R"({"jsonrpc":"2.0","result":{"slot":5,"meta":{"err":null}},"error":{"code":-32005},"id":1})");
         },
         NoAnswer},
        {2, "record of another transaction",
         [&] {
             sol.AnswerJson(
                 "getTransaction",
                 R"({"jsonrpc":"2.0","result":{"slot":5,"meta":{"err":null},"transaction":{"signatures":[")" +
                     solOther + R"("],"message":{}}},"id":1})");
         },
         NoAnswer},
        {2, "record without meta",
         [&] { sol.AnswerJson("getTransaction", R"({"jsonrpc":"2.0","result":{"slot":5},"id":1})"); }, NoAnswer},
        {2, "record with meta null",
         [&] { sol.AnswerJson("getTransaction", R"({"jsonrpc":"2.0","result":{"slot":5,"meta":null},"id":1})"); },
         NoAnswer},
        {2, "executed, its status Ok",
         [&] { sol.AnswerJson("getTransaction", solMeta(R"("err":null,"status":{"Ok":null})")); }, Success},
        {2, "executed with an error, its status the same error",
         [&] {
             sol.AnswerJson("getTransaction",
                            solMeta(R"("err":"InvalidAccountIndex","status":{"Err":"InvalidAccountIndex"})"));
         },
         Failure},
        {2, "meta without err", [&] { sol.AnswerJson("getTransaction", solMeta(R"("fee":5000)")); }, NoAnswer},
        {2, "err false", [&] { sol.AnswerJson("getTransaction", solMeta(R"("err":false)")); }, NoAnswer},
        {2, "err an empty text", [&] { sol.AnswerJson("getTransaction", solMeta(R"("err":"")")); }, NoAnswer},
        {2, "err null beside status Err",
         [&] { sol.AnswerJson("getTransaction", solMeta(R"("err":null,"status":{"Err":"InvalidAccountIndex"})")); },
         NoAnswer},
        {2, "err beside status Ok",
         [&] { sol.AnswerJson("getTransaction", solMeta(R"("err":"InvalidAccountIndex","status":{"Ok":null})")); },
         NoAnswer},
        {2, "err beside status Err of another error",
         [&] {
             sol.AnswerJson("getTransaction",
                            solMeta(R"("err":"InvalidAccountIndex","status":{"Err":"AccountInUse"})"));
         },
         NoAnswer},
        {2, "dropped", [&] { sol.Server().On("POST", "/rpc", FakeHttpServer::Drop(5, 100)); }, NoAnswer},
    };
    // The hash written to Edit8 for each network item.
    const std::map<int, std::string> hashes = {{0, btcHash}, {1, ethHash}, {2, solHash}, {3, bscHash}};
    // -1 matches no item, so the first case always selects its network.
    int network = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + ": " + c.name);
        // Network and hash are set only when the item changes, so each network's cases must stay
        // together in the list.
        if (c.item != network) {
            network = c.item;
            panel->SelectNetwork(network);
            panel->SetEdit8(hashes.at(network));
        }
        // The fake is readied before the click, and messages cleared so only the status check's
        // messages are compared.
        c.answer();
        host.messages.clear();
        panel->ButtonCheckStatusClick();
        switch (c.shown) {
            case Success:
                EXPECT_EQ(S().StaticTextStatus, "Successful");
                EXPECT_EQ(S().StatusColour, TStatusColour::Green);
                break;
            case Failure:
                EXPECT_EQ(S().StaticTextStatus, "Unsuccessful");
                EXPECT_EQ(S().StatusColour, TStatusColour::Red);
                break;
            case Pending:
                EXPECT_EQ(S().StaticTextStatus, "Not confirmed yet");
                EXPECT_EQ(S().StatusColour, TStatusColour::Normal);
                break;
            // An unreadable answer must leave the label empty; its colour is not checked.
            case NoAnswer: EXPECT_EQ(S().StaticTextStatus, ""); break;
        }
        // The network message appears only when no outcome could be read, and no message appears
        // otherwise.
        EXPECT_EQ(host.messages, c.shown == NoAnswer ? std::vector<std::string>{"No response received from the network"}
                                                     : std::vector<std::string>{});
    }
}
