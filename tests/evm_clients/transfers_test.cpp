// Amount conversions around the process-wide rounding mode, transfer descriptions, and
// coin and token transfers of both chains end to end against the fake explorer, each sent
// transaction decoded and its signature checked by an independent decoder.
#include "ExplorerTestSupport.h"
#include "chains/evm/bsc.h"
#include "chains/evm/ether_no_node.h"
#include "tests/support/DroppingProxy.h"

using bsc::TBscClient;
using ether_no_node::TEtherClient;
using evm::TBigAmount;
using evm::TRoundingMode;
using evm::TSendOutcome;

TEST_F(ExplorerTest, EthereumAmountsKeepTenDecimalsAndSwitchTheModeToRound) {
    EXPECT_EQ(TBigAmount::GetRoundingMode(), TRoundingMode::Truncate);
    EXPECT_EQ(ether_no_node::doubleToBigint(0.1, 18).ToHex(), "16345785D8A0000");
    EXPECT_EQ(TBigAmount::GetRoundingMode(), TRoundingMode::Round);
    struct {
        double value;
        int decimals;
        const char* units;
    } cases[] = {
        {1.23456789012345, 18, "1234567890100000000"},  // ten decimal places kept
        {2.5, 0, "2"},                                  // an exact half goes toward zero
        {2.75, 0, "3"},
        {0.5, 0, "0"},
        {2.7, 0, "3"},
        {0.00000000005, 18, "0"},  // 0.5 after ten steps
        {0.00000000006, 18, "100000000"},
        {1.5, 6, "1500000"},
        {1e-7, 6, "0"},
        {0.29, 2, "29"},
        {1e9, 18, "1000000000000000000000000000"},                 // beyond 2^63
        {123456789.123456789, 18, "123456789123456793600000000"},  // the double's own digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(ether_no_node::doubleToBigint(c.value, c.decimals).ToString(), c.units) << c.value;
    EXPECT_EQ(ether_no_node::parameterFromDouble(1.5, 6), std::string(58, '0') + "16E360");
    EXPECT_GT(ether_no_node::parameterFromDouble(1e60, 18).size(), 64u);  // longer numbers in full
}

TEST_F(ExplorerTest, BnbAmountsUseTheModeInForce) {
    // Before any Ethereum conversion the mode truncates.
    EXPECT_EQ(bsc::coinAmountToWei(2.7e-18).ToString(), "2");
    EXPECT_EQ(bsc::coinAmountToWei(1.5e-18).ToString(), "1");
    EXPECT_EQ(bsc::coinAmountToWei(0.1).ToString(), "100000000000000000");
    EXPECT_EQ(bsc::tokenAmountToUnits(2.7, 0).ToString(), "2");
    EXPECT_EQ(TBigAmount::GetRoundingMode(), TRoundingMode::Truncate);
    // An Ethereum conversion switches it for the rest of the process.
    ether_no_node::doubleToBigint(1, 18);
    EXPECT_EQ(bsc::coinAmountToWei(2.7e-18).ToString(), "3");
    EXPECT_EQ(bsc::coinAmountToWei(1.5e-18).ToString(), "1");
    EXPECT_EQ(bsc::coinAmountToWei(0.1).ToString(), "100000000000000000");
    EXPECT_EQ(bsc::tokenAmountToUnits(2.7, 0).ToString(), "3");
    // A token of 18 decimals is scaled by 18 steps in doubles (Ethereum stops at ten).
    EXPECT_EQ(bsc::tokenAmountToUnits(1.23456789012345, 18).ToString(), "1234567890123449856");
    EXPECT_EQ(ether_no_node::doubleToBigint(1.23456789012345, 18).ToString(), "1234567890100000000");
    EXPECT_EQ(bsc::parameterFromDouble(1, 18), std::string(49, '0') + "DE0B6B3A7640000");
    // The whole precision of a double, no split of the scaling.
    EXPECT_EQ(bsc::coinAmountToWei(1.23456789012345).ToString(), "1234567890123450112");
    EXPECT_THROW(bsc::coinAmountToWei(1e300), evm::EBigAmountConvertError);
}

TEST_F(ExplorerTest, BnbCoinAmountsAreDividedByTenToTheMinus18) {
    // Amounts whose quotient in extended precision differs from their product by 10^18.
    struct {
        double amount;
        const char* wei;
    } cases[] = {
        {48.3866447, "48386644700000002048"},  // the extended product gives ...699999993856
        {128.0285, "128028500000000016384"},   // both products give ...500000000000000000
    };
    for (const auto& c : cases) EXPECT_EQ(bsc::coinAmountToWei(c.amount).ToString(), c.wei) << c.amount;
}

TEST_F(ExplorerTest, ContractCallAmountsRefuseNegativeValues) {
    // A sign would land inside the zero padding ("000...0-2"): refused by both chains,
    // even where the units would round to 0; a negative zero is zero.
    struct {
        double value;
        int decimals;
    } refused[] = {{-2, 0}, {-1.5, 6}, {-1e-30, 18}, {-1e60, 18}};
    for (const auto& c : refused) {
        EXPECT_THROW(ether_no_node::parameterFromDouble(c.value, c.decimals), evm::EBigAmountConvertError) << c.value;
        EXPECT_THROW(bsc::parameterFromDouble(c.value, c.decimals), evm::EBigAmountConvertError) << c.value;
    }
    EXPECT_EQ(TBigAmount::GetRoundingMode(), TRoundingMode::Truncate);  // refused before any conversion
    EXPECT_EQ(ether_no_node::parameterFromDouble(-0.0, 18), std::string(64, '0'));
    EXPECT_EQ(bsc::parameterFromDouble(-0.0, 18), std::string(64, '0'));
}

TEST_F(ExplorerTest, TransferDescriptions) {
    TEtherClient eth(http, Config());
    TBscClient bnb(http, Config());
    fake.GasPrice = "0x3B9ACA00";
    fake.Nonce = "0x1a";
    EXPECT_EQ(eth.eth_getTransferEthTx(kSender, kReceiver, 0.1),
              "{\"from\":\"" + kSender + "\",\"to\":\"" + kReceiver +
                  "\",\"gas\":\"0x5208\",\"gasPrice\":\"0x59682F00\",\"nonce\":\"0x1a\",\"chainID\":\"0x1\","
                  "\"value\":\"0x16345785D8A0000\"}");
    fake.Decimals = "0x0000000000000000000000000000000000000000000000000000000000000006";
    EXPECT_EQ(eth.eth_getTransferTokensTx(kContract, kSender, kReceiver, 1.5, 0),
              "{\"from\":\"" + kSender + "\",\"to\":\"" + kContract +
                  "\",\"gas\":\"0x186A0\",\"gasPrice\":\"0x59682F00\",\"nonce\":\"0x1a\",\"data\":\""
                  "0xa9059cbb000000000000000000000000" +
                  kReceiver.substr(2) + std::string(58, '0') + "16E360\",\"chainID\":\"0x1\"}");
    fake.GasPrice = "0x3b9aca00";
    EXPECT_EQ(bnb.bsc_getTransferBNBTx(kSender, kReceiver, 0.1),
              "{\"from\":\"" + kSender + "\",\"to\":\"" + kReceiver +
                  "\",\"gas\":\"0x5208\",\"gasPrice\":\"0x3b9aca00\",\"nonce\":\"0x1a\",\"chainId\":\"0x38\","
                  "\"value\":\"0x16345785D8A0000\"}");
    EXPECT_EQ(bnb.bsc_getTransferTokensTx(kContract, kSender, kReceiver, 1.5),
              "{\"from\":\"" + kSender + "\",\"to\":\"" + kContract +
                  "\",\"gas\":\"0x186A0\",\"gasPrice\":\"0x3b9aca00\",\"nonce\":\"0x1a\",\"data\":\""
                  "0xa9059cbb000000000000000000000000" +
                  kReceiver.substr(2) + std::string(58, '0') + "16E360\",\"chainId\":\"0x38\"}");
    // The order of the questions: gas price, nonce, then the token's decimals.
    fake.Clear();
    bnb.bsc_getTransferTokensTx(kContract, kSender, kReceiver, 1.5);
    EXPECT_EQ(fake.Actions(), (std::vector<std::string>{"eth_gasPrice", "eth_getTransactionCount", "eth_call"}));
}

TEST_F(ExplorerTest, TokenFeeLimitRefusesBeforeTheNonce) {
    TEtherClient eth(http, Config());
    fake.GasPrice = "0x2540BE400";  // 10 gwei, raised to 15 gwei: fee 0.000948 ETH
    EXPECT_EQ(eth.eth_getTransferTokensTx(kContract, kSender, kReceiver, 1, 0.0009), "");
    EXPECT_EQ(fake.Actions(), (std::vector<std::string>{"eth_gasPrice"}));
    EXPECT_NE(eth.eth_getTransferTokensTx(kContract, kSender, kReceiver, 1, 0.001), "");
    EXPECT_NE(eth.eth_getTransferTokensTx(kContract, kSender, kReceiver, 1, 0), "");
    EXPECT_NE(eth.eth_getTransferTokensTx(kContract, kSender, kReceiver, 1, -1), "");
    // A raised price of 20 gwei costs 0.001264 ETH at 63200 gas, above a limit of 0.001.
    fake.GasPrice = "0x2CB417800";  // 12 gwei, raised to 18 gwei: 0.0011376 ETH
    fake.Clear();
    EXPECT_EQ(eth.eth_sendTokens(kContract, kSender, kKey, kReceiver, 1, 0.001), "");
    EXPECT_TRUE(fake.SentTransactions().empty());
}

TEST_F(ExplorerTest, AmountsThatConvertToNothingAreRefused) {
    TEtherClient eth(http, Config());
    TBscClient bnb(http, Config());
    TSendOutcome outcome = TSendOutcome::Sent;
    EXPECT_EQ(eth.eth_sendEth(kSender, kKey, kReceiver, 0.00000000004, &outcome), "");
    EXPECT_EQ(outcome, TSendOutcome::ZeroAmount);
    EXPECT_EQ(eth.eth_sendEth(kSender, kKey, kReceiver, -1, &outcome), "");
    EXPECT_EQ(outcome, TSendOutcome::ZeroAmount);
    fake.Decimals = "0x0000000000000000000000000000000000000000000000000000000000000006";
    EXPECT_EQ(eth.eth_sendTokens(kContract, kSender, kKey, kReceiver, 4e-7, 0, &outcome), "");
    EXPECT_EQ(outcome, TSendOutcome::ZeroAmount);
    TBigAmount::ResetRoundingModeForTests();
    EXPECT_EQ(bnb.bsc_sendBNB(kSender, kKey, kReceiver, 0.9e-18, &outcome), "");
    EXPECT_EQ(outcome, TSendOutcome::ZeroAmount);
    EXPECT_EQ(bnb.bsc_sendTokens(kContract, kSender, kKey, kReceiver, 9e-7, &outcome), "");
    EXPECT_EQ(outcome, TSendOutcome::ZeroAmount);
    EXPECT_TRUE(fake.SentTransactions().empty());
    // Other failures say NotSent.
    EXPECT_EQ(bnb.bsc_sendBNB(kSender, kKey, "0x12", 1, &outcome), "");
    EXPECT_EQ(outcome, TSendOutcome::NotSent);
}

TEST_F(ExplorerTest, EthereumCoinTransferEndToEnd) {
    TEtherClient eth(http, Config());
    fake.GasPrice = "0x4A817C800";  // 20 gwei, raised to 30 gwei
    fake.Nonce = "0x7";
    fake.SendResult = "0x" + std::string(64, 'b');
    TSendOutcome outcome = TSendOutcome::NotSent;
    EXPECT_EQ(eth.eth_sendEth(kSender, kKey, kReceiver, 0.1, &outcome), fake.SendResult);
    EXPECT_EQ(outcome, TSendOutcome::Sent);
    EXPECT_EQ(fake.Actions(),
              (std::vector<std::string>{"eth_gasPrice", "eth_getTransactionCount", "eth_sendRawTransaction"}));
    ASSERT_EQ(fake.SentTransactions().size(), 1u);
    std::string sent = fake.SentTransactions()[0];
    EXPECT_EQ(sent.substr(0, 4), "0x02");
    EXPECT_EQ(sent, [&] {  // upper-case digits
        std::string upper = sent;
        for (size_t i = 2; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
        return upper;
    }());
    zd::Json tx = DecodeTransaction(sent);
    ASSERT_TRUE(tx.is_object()) << sent;
    EXPECT_EQ(tx["type"], 2);
    EXPECT_EQ(tx["chainId"], "1");
    EXPECT_EQ(tx["nonce"], "7");
    EXPECT_EQ(tx["maxPriorityFee"], "1");
    EXPECT_EQ(tx["maxFee"], "30000000000");
    EXPECT_EQ(tx["gasLimit"], "21000");
    EXPECT_EQ(tx["to"], Lower(kReceiver));
    EXPECT_EQ(tx["value"], "100000000000000000");
    EXPECT_EQ(tx["data"], "0x");
    EXPECT_EQ(tx["accessListLength"], 0);
    EXPECT_EQ(tx["from"], Lower(kSender));
    EXPECT_EQ(tx["keyAddress"], Lower(kSender));
    EXPECT_TRUE(tx["verified"].get<bool>());
    EXPECT_TRUE(tx["lowS"].get<bool>());
    EXPECT_TRUE(tx["canonical"].get<bool>());
    // Deterministic signatures: the same description signs to the same text.
    std::string description = eth.eth_getTransferEthTx(kSender, kReceiver, 0.1);
    EXPECT_EQ(eth.eth_signTransaction(description, kSender, kKey), sent);
}

TEST_F(ExplorerTest, EthereumTokenTransferEndToEnd) {
    TEtherClient eth(http, Config());
    fake.GasPrice = "0x3B9ACA00";
    fake.Nonce = "0x0";
    fake.Decimals = "0x0000000000000000000000000000000000000000000000000000000000000012";
    std::string hash = eth.eth_sendTokens(kContract, kSender, kKey, kReceiver, 2.5, 0.01);
    EXPECT_EQ(hash, fake.SendResult);
    EXPECT_EQ(fake.Actions(), (std::vector<std::string>{"eth_gasPrice", "eth_getTransactionCount", "eth_call",
                                                        "eth_sendRawTransaction"}));
    ASSERT_EQ(fake.SentTransactions().size(), 1u);
    zd::Json tx = DecodeTransaction(fake.SentTransactions()[0]);
    ASSERT_TRUE(tx.is_object());
    EXPECT_EQ(tx["type"], 2);
    EXPECT_EQ(tx["chainId"], "1");
    EXPECT_EQ(tx["nonce"], "0");
    EXPECT_EQ(tx["maxPriorityFee"], "1");
    EXPECT_EQ(tx["maxFee"], "1500000000");
    EXPECT_EQ(tx["gasLimit"], "100000");
    EXPECT_EQ(tx["to"], Lower(kContract));
    EXPECT_EQ(tx["value"], "0");
    EXPECT_EQ(tx["data"], "0xa9059cbb000000000000000000000000" + Lower(kReceiver.substr(2)) +
                              "00000000000000000000000000000000000000000000000022b1c8c1227a0000");  // 2.5e18
    EXPECT_EQ(tx["from"], Lower(kSender));
    EXPECT_TRUE(tx["verified"].get<bool>());
    EXPECT_TRUE(tx["lowS"].get<bool>());
    EXPECT_TRUE(tx["canonical"].get<bool>());
}

TEST_F(ExplorerTest, BnbCoinTransferEndToEnd) {
    TBscClient bnb(http, Config());
    fake.GasPrice = "0x12a05f200";  // 5 gwei in lower case: passed on unchanged
    fake.Nonce = "0x3";
    EXPECT_EQ(bnb.bsc_sendBNB(kSender, kKey, kReceiver, 0.1), fake.SendResult);
    EXPECT_EQ(fake.Targets()[1],
              Prefix() + "&module=proxy&action=eth_getTransactionCount&tag=latest&address=" + kSender);
    ASSERT_EQ(fake.SentTransactions().size(), 1u);
    zd::Json tx = DecodeTransaction(fake.SentTransactions()[0]);
    ASSERT_TRUE(tx.is_object());
    EXPECT_EQ(tx["type"], 0);
    EXPECT_EQ(tx["chainId"], "56");
    EXPECT_TRUE(tx["v"] == "147" || tx["v"] == "148") << tx["v"];
    EXPECT_EQ(tx["nonce"], "3");
    EXPECT_EQ(tx["gasPrice"], "5000000000");
    EXPECT_EQ(tx["gasLimit"], "21000");
    EXPECT_EQ(tx["to"], Lower(kReceiver));
    EXPECT_EQ(tx["value"], "100000000000000000");
    EXPECT_EQ(tx["data"], "0x");
    EXPECT_EQ(tx["from"], Lower(kSender));
    EXPECT_TRUE(tx["verified"].get<bool>());
    EXPECT_TRUE(tx["lowS"].get<bool>());
    EXPECT_TRUE(tx["canonical"].get<bool>());
}

TEST_F(ExplorerTest, BnbTokenTransferEndToEnd) {
    TBscClient bnb(http, Config());
    fake.GasPrice = "0xB2D05E00";  // 3 gwei
    fake.Nonce = "0x10";
    fake.Decimals = "0x0000000000000000000000000000000000000000000000000000000000000012";
    // Without an Ethereum conversion before it, the 18 double steps are truncated.
    EXPECT_EQ(bnb.bsc_sendTokens(kContract, kSender, kKey, kReceiver, 1.23456789012345), fake.SendResult);
    ASSERT_EQ(fake.SentTransactions().size(), 1u);
    zd::Json tx = DecodeTransaction(fake.SentTransactions()[0]);
    ASSERT_TRUE(tx.is_object());
    EXPECT_EQ(tx["type"], 0);
    EXPECT_EQ(tx["chainId"], "56");
    EXPECT_EQ(tx["nonce"], "16");
    EXPECT_EQ(tx["gasPrice"], "3000000000");
    EXPECT_EQ(tx["gasLimit"], "100000");
    EXPECT_EQ(tx["to"], Lower(kContract));
    EXPECT_EQ(tx["value"], "0");
    EXPECT_EQ(tx["data"], "0xa9059cbb000000000000000000000000" + Lower(kReceiver.substr(2)) +
                              "000000000000000000000000000000000000000000000000112210f47de96600");
    EXPECT_EQ(tx["from"], Lower(kSender));
    EXPECT_TRUE(tx["verified"].get<bool>());
    EXPECT_TRUE(tx["canonical"].get<bool>());
}

TEST_F(ExplorerTest, SigningReadsOnlyTheDescriptionsMembers) {
    TEtherClient eth(http, Config());
    TBscClient bnb(http, Config());
    const std::string to = "\"to\":\"" + kReceiver + "\"";
    // "value" defaults to 0 and "data" to nothing; "from" and the chain member are not read.
    std::string withoutValue = "{\"nonce\":\"0x1\"," + to + ",\"gasPrice\":\"0x10\",\"gas\":\"0x5208\"}";
    std::string withZero = "{\"from\":\"x\",\"nonce\":\"0x1\"," + to +
                           ",\"gasPrice\":\"0x10\",\"gas\":\"0x5208\",\"chainID\":\"0x99\",\"value\":\"0x0\"}";
    EXPECT_EQ(eth.eth_signTransaction(withoutValue, kSender, kKey), eth.eth_signTransaction(withZero, kSender, kKey));
    EXPECT_EQ(bnb.bsc_signTransaction_not_Node(withoutValue, kSender, kKey),
              bnb.bsc_signTransaction_not_Node(withZero, kSender, kKey));
    EXPECT_EQ(DecodeTransaction(bnb.bsc_signTransaction_not_Node(withoutValue, kSender, kKey))["value"], "0");
    // Not JSON: empty. A required member missing: raised to the caller.
    EXPECT_EQ(eth.eth_signTransaction("not json", kSender, kKey), "");
    EXPECT_EQ(bnb.bsc_signTransaction_not_Node("{\"nonce\":", kSender, kKey), "");
    for (const char* member : {"nonce", "to", "gasPrice", "gas"}) {
        zd::Json tx = *zd::JsonParse(withoutValue);
        tx.erase(member);
        EXPECT_ANY_THROW(eth.eth_signTransaction(tx.dump(), kSender, kKey)) << member;
        EXPECT_ANY_THROW(bnb.bsc_signTransaction_not_Node(tx.dump(), kSender, kKey)) << member;
    }
    // A receiver that is not an address is never signed for.
    std::string badTo = "{\"nonce\":\"0x1\",\"to\":\"0x12\",\"gasPrice\":\"0x10\",\"gas\":\"0x5208\"}";
    EXPECT_EQ(eth.eth_signTransaction(badTo, kSender, kKey), "");
    EXPECT_EQ(bnb.bsc_signTransaction_not_Node(badTo, kSender, kKey), "");
}

// A send whose request went out and whose answer was lost (connection closed without an
// answer, time-out, an error status or an answer without the service's error) may still
// have reached the network: the client keeps the transaction's own hash for a status
// check. A refusal by the service, or nothing sent, keeps none.
TEST_F(ExplorerTest, SendsWithoutAnAnswerKeepTheTransactionsHash) {
    DroppingProxy proxy(fake.BaseUrl(), [](const DroppingProxy::Request& request) {
        return request.target.find("action=eth_sendRawTransaction") != std::string::npos;
    });
    const evm::TExplorerConfig config{proxy.BaseUrl(), kApiKey};
    TEtherClient eth(http, config);
    TBscClient bnb(http, config);
    TSendOutcome outcome = TSendOutcome::Sent;
    EXPECT_EQ(eth.eth_sendEth(kSender, kKey, kReceiver, 0.1, &outcome), "");
    EXPECT_EQ(outcome, TSendOutcome::Unknown);
    EXPECT_EQ(bnb.bsc_sendTokens(kContract, kSender, kKey, kReceiver, 1, &outcome), "");
    EXPECT_EQ(outcome, TSendOutcome::Unknown);
    EXPECT_EQ(proxy.Dropped(), 2);
    ASSERT_EQ(fake.SentTransactions().size(), 2u);
    const std::string ethHash = DecodeTransaction(fake.SentTransactions()[0])["hash"];
    const std::string bnbHash = DecodeTransaction(fake.SentTransactions()[1])["hash"];
    EXPECT_TRUE(evm::IsTransactionHash(ethHash)) << ethHash;
    EXPECT_EQ(eth.UnconfirmedSendHash(), ethHash);
    EXPECT_EQ(bnb.UnconfirmedSendHash(), bnbHash);
    // The status check with it asks for exactly that hash.
    fake.Clear();
    eth.eth_getTxStatus(eth.UnconfirmedSendHash());
    EXPECT_EQ(
        fake.Targets(),
        (std::vector<std::string>{Prefix() + "&module=proxy&action=eth_getTransactionReceipt&txhash=" + ethHash}));
    // A send that sends nothing (a bad receiver) clears it.
    EXPECT_EQ(eth.eth_sendEth(kSender, kKey, "0x12", 0.1, &outcome), "");
    EXPECT_EQ(outcome, TSendOutcome::NotSent);
    EXPECT_EQ(eth.UnconfirmedSendHash(), "");
}

TEST_F(ExplorerTest, SendAnswersThatNeitherAcceptNorRefuseAreUnknown) {
    const std::string rpcError =
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"code\":-32000,\"message\":\"nonce too low\"}}";
    const std::string accepted = "0x" + std::string(64, 'c');
    struct {
        const char* name;
        FakeHttpServer::Handler handler;
        TSendOutcome outcome;
    } cases[] = {
        {"502 without a body", FakeHttpServer::Status(502), TSendOutcome::Unknown},
        {"RPC error", FakeHttpServer::Body(rpcError, "application/json"), TSendOutcome::NotSent},
        {"503 with a page", FakeHttpServer::Status(503, "<html>Service unavailable</html>", "text/html"),
         TSendOutcome::Unknown},
        {"400 with an RPC error", FakeHttpServer::Status(400, rpcError, "application/json"), TSendOutcome::NotSent},
        {"answer cut short", FakeHttpServer::Drop(3, 100), TSendOutcome::Unknown},
        {"explorer error",
         FakeHttpServer::Body(R"({"status":"0","message":"NOTOK","result":"Invalid API Key"})", "application/json"),
         TSendOutcome::NotSent},
        {"explorer error with a numeric status",
         FakeHttpServer::Body(R"({"status":0,"message":"NOTOK","result":"Invalid API Key"})", "application/json"),
         TSendOutcome::NotSent},
        {"no hash in the answer",
         FakeHttpServer::Body(R"({"jsonrpc":"2.0","id":1,"result":"0x12"})", "application/json"),
         TSendOutcome::Unknown},
        {"no hash and a null error",  // a null "error" refuses nothing
         FakeHttpServer::Body(R"({"result":"0x12","error":null})", "application/json"), TSendOutcome::Unknown},
        // Answered only when the test ends: the client's time-out is always reached.
        {"time-out", fake.Server().Held(FakeHttpServer::Body("{}")), TSendOutcome::Unknown},
        {"accepted",
         FakeHttpServer::Body(R"({"jsonrpc":"2.0","id":1,"result":")" + accepted + "\"}", "application/json"),
         TSendOutcome::Sent},
    };
    TBscClient bnb(http, Config());
    // The time-out is the fixture's (seconds): the queries before each send finish far
    // within it on a loaded machine too; the held send runs into it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.On("eth_sendRawTransaction", c.handler);
        fake.Clear();
        TSendOutcome outcome = TSendOutcome::NotSent;
        EXPECT_EQ(bnb.bsc_sendBNB(kSender, kKey, kReceiver, 0.1, &outcome),
                  c.outcome == TSendOutcome::Sent ? accepted : "");
        EXPECT_EQ(outcome, c.outcome);
        ASSERT_EQ(fake.SentTransactions().size(), 1u);
        const std::string hash = DecodeTransaction(fake.SentTransactions()[0])["hash"];
        EXPECT_EQ(bnb.UnconfirmedSendHash(), c.outcome == TSendOutcome::Unknown ? hash : "");
    }
}
