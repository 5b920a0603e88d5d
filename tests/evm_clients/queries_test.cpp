// The explorer queries of both chains: URLs, answers, defaults and failure values.
#include <cmath>
#include <functional>

#include "ExplorerTestSupport.h"
#include "chains/evm/bsc.h"
#include "chains/evm/ether_no_node.h"
#include "platform/Settings.h"

using bsc::TBscClient;
using ether_no_node::TEtherClient;

namespace {

// Checks the explorer clients of both chains, TEtherClient and TBscClient, against the fixture's
// fake explorer. Each test sets the fake's answers, either per action through On and Reply or
// through its Balance, Decimals, GasPrice and TokenBalance fields. It then calls the client
// methods and compares their return values and the request targets the fake recorded. The tests
// cover URL shapes, percent encoding, HTTP status handling, the failure value of each read,
// service errors inside status 200, number parsing, the gas-price raise, settings and fields as
// long as the answer cap. kHash is 64 hex digits after "0x", the shape the clients accept as a
// transaction hash.
const std::string kHash = "0x" + std::string(64, 'a');

}  // namespace

TEST_F(ExplorerTest, EveryQueryOfBothChainsHasTheTableUrl) {
    TEtherClient eth(http, Config());
    TBscClient bnb(http, Config());
    const std::string p = Prefix();
    // owner drops the "0x" so that 24 zero digits plus its 40 digits fill one 64-digit call word.
    const std::string owner = kSender.substr(2);
    struct {
        std::function<void()> run;
        std::vector<std::string> targets;
    } cases[] = {
        {[&] { eth.eth_getAccoutBalance(kSender); },
         {p + "&module=account&action=balance&tag=latest&address=" + kSender}},
        {[&] { bnb.bsc_getAccoutBalance(kSender); },
         {p + "&module=account&action=balance&tag=latest&address=" + kSender}},
        {[&] { eth.getNonceHexStr(kSender); },
         {p + "&module=proxy&action=eth_getTransactionCount&tag=pending&address=" + kSender}},
        {[&] { bnb.getNonceHexStr(kSender); },
         {p + "&module=proxy&action=eth_getTransactionCount&tag=latest&address=" + kSender}},
        {[&] { eth.gasPriceHexStr(); }, {p + "&module=proxy&action=eth_gasPrice"}},
        {[&] { bnb.gasPriceHexStr(); }, {p + "&module=proxy&action=eth_gasPrice"}},
        {[&] { eth.tokenDecimals(kContract); },
         {p + "&module=proxy&action=eth_call&tag=latest&to=" + kContract + "&data=0x313ce567"}},
        {[&] { bnb.bsc_balanceOfToken(kContract, kSender); },
         {p + "&module=proxy&action=eth_call&tag=latest&to=" + kContract + "&data=0x70a08231000000000000000000000000" +
              owner,
          p + "&module=proxy&action=eth_call&tag=latest&to=" + kContract + "&data=0x313ce567"}},
        {[&] { eth.eth_sendRawTransaction("0x02F86C"); },
         {p + "&module=proxy&action=eth_sendRawTransaction&hex=0x02F86C"}},
        {[&] { bnb.bsc_sendRawTransaction("0xF86C"); }, {p + "&module=proxy&action=eth_sendRawTransaction&hex=0xF86C"}},
        {[&] { eth.eth_getTxStatus(kHash); }, {p + "&module=proxy&action=eth_getTransactionReceipt&txhash=" + kHash}},
        {[&] { bnb.bsc_getTxStatus(kHash); }, {p + "&module=proxy&action=eth_getTransactionReceipt&txhash=" + kHash}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Clearing first leaves only this case's requests in Targets.
        fake.Clear();
        cases[i].run();
        EXPECT_EQ(fake.Targets(), cases[i].targets) << "case " << i;
    }
}

TEST_F(ExplorerTest, QueryValuesArePercentEncoded) {
    // The trailing slash in the base URL must not double the "/" before "api". The key's &, = and
    // space become %26, %3D and %20, so they cannot add query fields.
    TEtherClient eth(http, evm::TExplorerConfig{fake.BaseUrl() + "/", "K&module=x y"});
    // The fake's default receipt has no transactionHash, so the odd hash is never compared and the
    // receipt counts as success.
    EXPECT_TRUE(eth.eth_getTxStatus("0x1&action=balance#"));  // the fake's receipt says "0x1"
    EXPECT_EQ(fake.Targets(),
              (std::vector<std::string>{"/api?apikey=K%26module%3Dx%20y&module=proxy&action=eth_getTransactionReceipt"
                                        "&txhash=0x1%26action%3Dbalance%23"}));
    // Only one action reaches the fake: the encoded "&action=" inside the hash is not read as a
    // second action.
    EXPECT_EQ(fake.Actions(), (std::vector<std::string>{"eth_getTransactionReceipt"}));
}

TEST_F(ExplorerTest, HttpRequestReportsStatusAndBody) {
    TEtherClient eth(http, Config());
    // Starting from "stale" shows that each call overwrites the answer.
    std::string answer = "stale";
    fake.On("x", FakeHttpServer::Status(503, "busy"));
    // The method name is matched in any case. A 503 returns false but keeps the body it got.
    EXPECT_FALSE(eth.HTTPRequest("get", eth.QueryUrl({{"action", "x"}}), "", answer));
    EXPECT_EQ(answer, "busy");
    EXPECT_TRUE(eth.HTTPRequest("GeT", eth.QueryUrl({{"action", "eth_gasPrice"}}), "", answer));
    EXPECT_EQ(answer, "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"0x4A817C800\"}");
    // Methods other than GET are refused, and the answer is cleared.
    EXPECT_FALSE(eth.HTTPRequest("PUT", eth.QueryUrl({{"action", "eth_gasPrice"}}), "", answer));
    EXPECT_EQ(answer, "");
    fake.On("y", FakeHttpServer::Drop(3, 100));
    answer = "stale";
    // A dropped connection also clears the answer instead of leaving the old text.
    EXPECT_FALSE(eth.HTTPRequest("GET", eth.QueryUrl({{"action", "y"}}), "", answer));
    EXPECT_EQ(answer, "");
}

// Every read gives its failure value for each kind of failed answer.
TEST_F(ExplorerTest, FailedAnswersGiveTheFailureValues) {
    struct {
        const char* name;
        FakeHttpServer::Handler handler;
    } failures[] = {
        {"500 with JSON", FakeHttpServer::Status(500, "{\"result\":\"0x10\"}", "application/json")},
        {"404", FakeHttpServer::Status(404, "not found")},
        {"not JSON", FakeHttpServer::Body("<html>rate limited</html>", "text/html")},
        {"cut JSON", FakeHttpServer::Body("{\"result\":\"0x1", "application/json")},
        {"dropped", FakeHttpServer::Drop(3, 200)},
        {"above the answer cap",
         FakeHttpServer::Body("{\"result\":\"0x10\",\"pad\":\"" + std::string(zd::kHttpJsonAnswerMaxBytes, ' ') + "\"}",
                              "application/json")},
    };
    TEtherClient eth(http, Config());
    TBscClient bnb(http, Config());
    for (const auto& failure : failures) {
        // Each action gets the same failing handler, so every read in the loop meets this failure.
        for (const char* action : {"balance", "eth_getTransactionCount", "eth_gasPrice", "eth_call",
                                   "eth_sendRawTransaction", "eth_getTransactionReceipt"})
            fake.On(action, failure.handler);
        SCOPED_TRACE(failure.name);
        EXPECT_EQ(eth.eth_getAccoutBalance(kSender), -1);
        EXPECT_EQ(bnb.bsc_getAccoutBalance(kSender), -1);
        EXPECT_EQ(eth.getNonceHexStr(kSender), "");
        EXPECT_EQ(bnb.getNonceHexStr(kSender), "");
        EXPECT_EQ(eth.gasPriceHexStr(), "");
        EXPECT_EQ(bnb.gasPriceHexStr(), "");
        EXPECT_EQ(eth.eth_gasPrice(), -1);
        double a = 7, b = 8, c = 9;
        EXPECT_FALSE(eth.eth_getFeeEstimates(a, b, c));
        // A failed estimate leaves its three outputs as they were: 7 + 8 + 9 = 24.
        EXPECT_EQ(a + b + c, 24);
        EXPECT_EQ(eth.callContract(kContract, "0x313ce567"), "");
        EXPECT_EQ(eth.tokenDecimals(kContract), -1);
        EXPECT_EQ(eth.eth_balanceOfToken(kContract, kSender), -1);
        EXPECT_EQ(bnb.bsc_balanceOfToken(kContract, kSender), -1);
        EXPECT_EQ(eth.eth_sendRawTransaction("0x02AA"), "");
        EXPECT_EQ(bnb.bsc_sendRawTransaction("0xAA"), "");
        EXPECT_FALSE(eth.eth_getTxStatus(kHash));
        EXPECT_FALSE(bnb.bsc_getTxStatus(kHash));
        EXPECT_EQ(eth.getTxOutcome(kHash), TTxStatus::NoAnswer);
        // Transfer descriptions and sends depend on the failed reads, so each of them gives an
        // empty text.
        EXPECT_EQ(eth.eth_getTransferEthTx(kSender, kReceiver, 0.1), "");
        EXPECT_EQ(bnb.bsc_getTransferBNBTx(kSender, kReceiver, 0.1), "");
        EXPECT_EQ(eth.eth_sendEth(kSender, kKey, kReceiver, 0.1), "");
        EXPECT_EQ(bnb.bsc_sendTokens(kContract, kSender, kKey, kReceiver, 1), "");
    }
    // Nobody listening at all.
    TEtherClient closed(http, evm::TExplorerConfig{"http://127.0.0.1:1", kApiKey});
    EXPECT_EQ(closed.eth_getAccoutBalance(kSender), -1);
    EXPECT_EQ(closed.getNonceHexStr(kSender), "");
    EXPECT_EQ(closed.eth_gasPrice(), -1);
    EXPECT_FALSE(closed.eth_getTxStatus(kHash));
    EXPECT_EQ(closed.getTxOutcome(kHash), TTxStatus::NoAnswer);
}

TEST_F(ExplorerTest, ServiceErrorsInsideStatus200) {
    TEtherClient eth(http, Config());
    TBscClient bnb(http, Config());
    const std::string notOk = "{\"status\":\"0\",\"message\":\"NOTOK\",\"result\":\"Max rate limit reached\"}";
    const std::string rpcError =
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"code\":-32000,\"message\":\"nonce too low\"}}";

    // Balance: an error text in "result" raises the conversion error; no "result" reads "-1".
    fake.Reply("balance", notOk);
    // A non-numeric text in "result" reaches the amount parser, which throws instead of giving -1.
    EXPECT_THROW(eth.eth_getAccoutBalance(kSender), evm::EBigAmountConvertError);
    EXPECT_THROW(bnb.bsc_getAccoutBalance(kSender), evm::EBigAmountConvertError);
    fake.Reply("balance", "{\"status\":\"1\",\"message\":\"OK\"}");
    // With no "result", the balance reads as "-1" wei, so the value is -1 * 1e-18 and not the -1
    // failure value.
    EXPECT_DOUBLE_EQ(eth.eth_getAccoutBalance(kSender), -1e-18);
    EXPECT_DOUBLE_EQ(bnb.bsc_getAccoutBalance(kSender), -1e-18);

    // Nonce: an error object gives "-1", which stops a transfer description.
    fake.Reply("eth_getTransactionCount", rpcError);
    EXPECT_EQ(eth.getNonceHexStr(kSender), "-1");
    EXPECT_EQ(bnb.getNonceHexStr(kSender), "-1");
    EXPECT_EQ(eth.eth_getTransferEthTx(kSender, kReceiver, 0.1), "");
    EXPECT_EQ(bnb.bsc_getTransferBNBTx(kSender, kReceiver, 0.1), "");
    fake.Reply("eth_getTransactionCount", notOk);
    // The Ethereum nonce passes the service's text on unchanged; the transfer description still
    // refuses it.
    EXPECT_EQ(eth.getNonceHexStr(kSender), "Max rate limit reached");
    EXPECT_EQ(eth.eth_getTransferEthTx(kSender, kReceiver, 0.1), "");

    // Gas price: Ethereum fails to read the text; BNB Smart Chain passes it on, and the
    // description stops at the missing "0x".
    fake.Reply("eth_gasPrice", notOk);
    EXPECT_EQ(eth.gasPriceHexStr(), "");
    EXPECT_EQ(eth.eth_gasPrice(), -1);
    EXPECT_EQ(bnb.gasPriceHexStr(), "Max rate limit reached");
    EXPECT_EQ(bnb.bsc_getTransferBNBTx(kSender, kReceiver, 0.1), "");
    fake.Reply("eth_gasPrice", rpcError);
    EXPECT_EQ(eth.gasPriceHexStr(), "");
    EXPECT_EQ(bnb.gasPriceHexStr(), "");
    // A negative hex gas price is refused as well.
    fake.Reply("eth_gasPrice", "{\"result\":\"-0x10\"}");
    EXPECT_EQ(eth.gasPriceHexStr(), "");

    // Send: only a transaction hash in "result" counts.
    for (const std::string& answer :
         {rpcError, notOk, std::string("{\"result\":\"0x1234\"}"), "{\"result\":\"0x" + std::string(63, 'a') + "g\"}",
          "{\"result\":\"0x" + std::string(66, 'a') + "\"}", std::string("{\"result\":null}")}) {
        fake.Reply("eth_sendRawTransaction", answer);
        EXPECT_EQ(eth.eth_sendRawTransaction("0x02AA"), "") << answer;
        EXPECT_EQ(bnb.bsc_sendRawTransaction("0xAA"), "") << answer;
    }
    fake.Reply("eth_sendRawTransaction",
               "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"0x" + std::string(64, 'F') + "\"}");
    // Exactly 64 hex digits are accepted and returned as received, in upper case here.
    EXPECT_EQ(eth.eth_sendRawTransaction("0x02AA"), "0x" + std::string(64, 'F'));

    // Receipt: only "0x1" is success, only "0x0" failure, only a null "result" no receipt
    // (yet); the service's error, even beside a null "result" or a receipt, a receipt of
    // another form and one naming another transaction are no answer.
    const std::string named = R"({"result":{"status":"0x1","transactionHash":)";
    const struct {
        std::string answer;
        TTxStatus outcome;
    } receipts[] = {
        {named + "\"" + kHash + "\"}}", TTxStatus::Succeeded},
        {named + "\"0x" + std::string(64, 'A') + "\"}}", TTxStatus::Succeeded},
        {named + "\"0x" + std::string(64, 'b') + "\"}}", TTxStatus::NoAnswer},
        {"{\"result\":{\"status\":\"0x0\",\"transactionHash\":\"0x" + std::string(64, 'b') + "\"}}",
         TTxStatus::NoAnswer},
        {named + "\"" + kHash + "0\"}}", TTxStatus::NoAnswer},
        {named + "\"" + kHash.substr(2) + "\"}}", TTxStatus::NoAnswer},
        {named + "null}}", TTxStatus::NoAnswer},
        {"{\"status\":\"0\",\"message\":\"NOTOK\",\"result\":{\"status\":\"0x1\"}}", TTxStatus::NoAnswer},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"status\":\"0x1\"},\"error\":{\"code\":-32000}}",
         TTxStatus::NoAnswer},
        {"{\"result\":{\"status\":\"0x0\"}}", TTxStatus::Failed},
        {"{\"result\":null}", TTxStatus::NotIncluded},
        {rpcError, TTxStatus::NoAnswer},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":null,\"error\":{\"code\":-32000}}", TTxStatus::NoAnswer},
        {notOk, TTxStatus::NoAnswer},
        {"{\"status\":\"0\",\"message\":\"NOTOK\",\"result\":null}", TTxStatus::NoAnswer},
        {"{\"result\":{\"status\":1}}", TTxStatus::NoAnswer},
        {"{\"result\":{\"status\":\"0x01\"}}", TTxStatus::NoAnswer},
        {"{\"result\":{\"status\":\"0x00\"}}", TTxStatus::NoAnswer},
        {"{\"result\":{\"blockNumber\":\"0x10\"}}", TTxStatus::NoAnswer},
        {"{\"result\":\"0x0\"}", TTxStatus::NoAnswer},
        {"{\"jsonrpc\":\"2.0\",\"id\":1}", TTxStatus::NoAnswer},
        {"[null]", TTxStatus::NoAnswer},
        {"{\"result\":{\"status\":\"0x1\",\"blockNumber\":\"0x10\"}}", TTxStatus::Succeeded},
    };
    for (const auto& r : receipts) {
        fake.Reply("eth_getTransactionReceipt", r.answer);
        EXPECT_EQ(eth.getTxOutcome(kHash), r.outcome) << r.answer;
        EXPECT_EQ(bnb.getTxOutcome(kHash), r.outcome) << r.answer;
        // The boolean status is true only for Succeeded; Failed, NotIncluded and NoAnswer all give
        // false.
        EXPECT_EQ(eth.eth_getTxStatus(kHash), r.outcome == TTxStatus::Succeeded) << r.answer;
        EXPECT_EQ(bnb.bsc_getTxStatus(kHash), r.outcome == TTxStatus::Succeeded) << r.answer;
    }

    // Contract calls: an error object leaves "result" absent.
    fake.Reply("eth_call", rpcError);
    // With no "result", the call text is empty, and both reads built on it give -1.
    EXPECT_EQ(eth.callContract(kContract, "0x313ce567"), "");
    EXPECT_EQ(eth.tokenDecimals(kContract), -1);
    EXPECT_EQ(eth.eth_balanceOfToken(kContract, kSender), -1);
}

TEST_F(ExplorerTest, BalancesInWholeCoins) {
    TEtherClient eth(http, Config());
    TBscClient bnb(http, Config());
    fake.Balance = "1234567890123456789";
    // The balance is decimal wei, multiplied by 1e-18 for whole coins.
    EXPECT_EQ(eth.eth_getAccoutBalance(kSender), 1234567890123456789.0 * 1e-18);
    EXPECT_EQ(bnb.bsc_getAccoutBalance(kSender), 1234567890123456789.0 * 1e-18);
    fake.Balance = "0";
    EXPECT_EQ(eth.eth_getAccoutBalance(kSender), 0);
    // Values beyond 2^64 are exact integers until the double conversion.
    fake.Balance = "340282366920938463463374607431768211456";  // 2^128
    // 2^128 wei is parsed exactly, so the result equals 2^128 * 1e-18 computed in doubles.
    EXPECT_EQ(eth.eth_getAccoutBalance(kSender), std::ldexp(1.0, 128) * 1e-18);
    // Bad addresses are refused before any request.
    fake.Clear();
    // These are an upper-case X prefix, 39 digits, a non-hex digit, 41 digits and empty text.
    for (const std::string& bad : {std::string("0X9d8A62f656a8d1615C1294fd71e9CFb3E4855A4F"),
                                   std::string("0x9d8A62f656a8d1615C1294fd71e9CFb3E4855A4"),
                                   std::string("0x9d8A62f656a8d1615C1294fd71e9CFb3E4855A4G"),
                                   std::string("0x9d8A62f656a8d1615C1294fd71e9CFb3E4855A4F0"), std::string("")}) {
        EXPECT_EQ(eth.eth_getAccoutBalance(bad), -1) << bad;
        EXPECT_EQ(bnb.bsc_getAccoutBalance(bad), -1) << bad;
        EXPECT_EQ(eth.getNonceHexStr(bad), "") << bad;
        EXPECT_EQ(eth.eth_balanceOfToken(kContract, bad), -1) << bad;
        EXPECT_EQ(eth.eth_balanceOfToken(bad, kSender), -1) << bad;
        EXPECT_FALSE(ether_no_node::isCorrectEtherAddress(bad)) << bad;
        EXPECT_FALSE(bsc::isCorrect_BSC_Address(bad)) << bad;
    }
    // No bad address reached the fake: every one was refused before any request.
    EXPECT_TRUE(fake.Targets().empty());
    EXPECT_TRUE(ether_no_node::isCorrectEtherAddress(kSender));
    // An all-lower-case address passes, so mixed-case checksums are not enforced.
    EXPECT_TRUE(bsc::isCorrect_BSC_Address(Lower(kSender)));
}

TEST_F(ExplorerTest, TokenDecimalsAndBalance) {
    TEtherClient eth(http, Config());
    struct {
        std::string answer;
        int decimals;
    } cases[] = {
        {"0x0000000000000000000000000000000000000000000000000000000000000012", 18},
        {"0x0000000000000000000000000000000000000000000000000000000000000006", 6},
        {"0x0000000000000000000000000000000000000000000000000000000000000000", 0},
        {"0x", 0},
        {"0x00000000000000000000000000000000000000000000000000000000000000FF", 255},
        {"0x0000000000000000000000000000000000000000000000000000000000000100", -1},  // above uint8
        {"0x0000000000000000000000000000000000000000000000000000000080000000", -1},
        {"0x00000000000000000000000000000000000000000000000000000000000000zz", -1},
        {"0x0x12", -1},
        {"12", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        fake.Decimals = c.answer;
        EXPECT_EQ(eth.tokenDecimals(kContract), c.decimals) << c.answer;
    }

    fake.Decimals = "0x0000000000000000000000000000000000000000000000000000000000000006";
    fake.TokenBalance = "0x00000000000000000000000000000000000000000000000000000000075BCD15";  // 123456789
    // 123456789 with 6 decimals is 123456789 * 10^-6 = 123.456789.
    EXPECT_EQ(eth.eth_balanceOfToken(kContract, kSender), 123456789.0 * std::pow(10.0, -6));
    fake.TokenBalance = "0x";
    EXPECT_EQ(eth.eth_balanceOfToken(kContract, kSender), 0);
    fake.TokenBalance = "Invalid";
    EXPECT_EQ(eth.eth_balanceOfToken(kContract, kSender), -1);
    fake.TokenBalance = "0x0000000000000000000000000000000000000000000000000de0b6b3a7640000";  // 10^18
    fake.Decimals = "0x0000000000000000000000000000000000000000000000000000000000000012";
    // 10^18 with 18 decimals is exactly 1; with "0x" as decimals, 0 places apply and the raw 1e18
    // is returned.
    EXPECT_EQ(eth.eth_balanceOfToken(kContract, kSender), 1);
    fake.Decimals = "0x";
    EXPECT_EQ(eth.eth_balanceOfToken(kContract, kSender), 1e18);
    fake.Decimals = "garbage";
    // Unreadable decimals make the whole balance fail, even with a valid balance word.
    EXPECT_EQ(eth.eth_balanceOfToken(kContract, kSender), -1);
    // The full 256-bit word.
    fake.Decimals = "0x0000000000000000000000000000000000000000000000000000000000000000";
    fake.TokenBalance = "0x" + std::string(64, 'f');
    // 2^256 - 1 rounds to 2^256 as a double, so the full word is parsed without overflow.
    EXPECT_EQ(eth.eth_balanceOfToken(kContract, kSender), std::ldexp(1.0, 256));
}

TEST_F(ExplorerTest, GasPriceIsRaisedByHalfAndFeesFollowIt) {
    TEtherClient eth(http, Config());
    TBscClient bnb(http, Config());
    struct {
        std::string network, raised;
    } cases[] = {
        {"0x3", "0x4"},                  // 4.5 gives 4 in both rounding modes
        {"0x3B9ACA00", "0x59682F00"},    // 1 gwei gives 1.5 gwei
        {"0x4a817c800", "0x6FC23AC00"},  // lower-case input, upper-case output
        {"0x0", "0x0"},
        {"123", "0xB8"},  // decimal text: 184.5 gives 184
        {"0x", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        fake.GasPrice = c.network;
        EXPECT_EQ(eth.gasPriceHexStr(), c.raised) << c.network;
        // BNB Smart Chain returns the network's text unchanged, even "0x" or an empty string.
        EXPECT_EQ(bnb.gasPriceHexStr(), c.network) << c.network;
    }
    evm::TBigAmount::SetRoundingMode(evm::TRoundingMode::Round);
    fake.GasPrice = "0x3";
    EXPECT_EQ(eth.gasPriceHexStr(), "0x4");

    fake.GasPrice = "0x3B9ACA00";
    // The raised price, 1.5e9 wei, becomes whole coins by multiplying by 1e-18.
    EXPECT_EQ(eth.eth_gasPrice(), 1500000000.0 * 1e-18);
    double fee = 0, first = 0, second = 0;
    ASSERT_TRUE(eth.eth_getFeeEstimates(fee, first, second));
    double price = 1500000000.0 * 1e-18;
    // Each estimate is the raised price times a fixed gas amount: 1.5e-9 * 21000 = 3.15e-5.
    EXPECT_EQ(fee, price * 21000);
    EXPECT_EQ(first, price * 63200);
    EXPECT_EQ(second, price * 46100);
    EXPECT_NEAR(fee, 0.0000315, 1e-15);

    fake.GasPrice = "0x0";
    EXPECT_EQ(eth.eth_gasPrice(), 0);
    fee = first = second = 5;
    // A zero price makes the estimates fail and leaves the three values at 5.
    EXPECT_FALSE(eth.eth_getFeeEstimates(fee, first, second));
    EXPECT_EQ(fee + first + second, 15);
}

TEST_F(ExplorerTest, SettingsGiveTheConfigurations) {
    auto eth = evm::EthExplorerConfigFromSettings();
    auto bnb = evm::BscExplorerConfigFromSettings();
    EXPECT_EQ(eth.ApiKey, "W7NKD3JQ5ZB9XM2LPC8YGV4HT6RF1ESA0U");
    EXPECT_EQ(bnb.ApiKey, "K4TQW8PL2MZ6VJ9BNC3YHX7DG5RAS0FE1U");
    // With no settings stored, each chain gets its own default URL and key, and the send lock
    // waits 10000 ms.
    EXPECT_EQ(eth.BaseUrl, evm::kDefaultEthExplorerUrl);
    EXPECT_EQ(bnb.BaseUrl, evm::kDefaultBscExplorerUrl);
    EXPECT_EQ(eth.SendLockTimeoutMs, 10000);
    zd::Settings::Instance().Set("eth_explorer_url", "http://127.0.0.1:9");
    zd::Settings::Instance().Set("bsc_explorer_api_key", "MINE");
    // Each setting overrides only its own field; the Eth URL and the BSC key are set separately.
    EXPECT_EQ(evm::EthExplorerConfigFromSettings().BaseUrl, "http://127.0.0.1:9");
    EXPECT_EQ(evm::BscExplorerConfigFromSettings().ApiKey, "MINE");
    // The keys are removed again so that later tests see the defaults.
    zd::Settings::Instance().Remove("eth_explorer_url");
    zd::Settings::Instance().Remove("bsc_explorer_api_key");
}

// A field that fills the whole answer cap is refused by its length before anything parses
// it: every read gives its failure value at once (parsing such fields took seconds to
// minutes, and a 4 MiB balance read as infinity).
TEST_F(ExplorerTest, FieldsFillingTheAnswerCapGiveTheFailureValues) {
    // A JSON answer of exactly the cap whose only text is head, then the fill, then tail.
    auto atCap = [](const std::string& head, char fill, const std::string& tail) {
        // The fill is sized so that head, fill and tail together are exactly
        // kHttpJsonAnswerMaxBytes.
        return head + std::string(zd::kHttpJsonAnswerMaxBytes - head.size() - tail.size(), fill) + tail;
    };
    TEtherClient eth(http, Config());
    TBscClient bnb(http, Config());
    struct {
        const char* action;
        std::string body;
    } answers[] = {
        {"balance", atCap(R"({"status":"1","message":"OK","result":")", '9', R"("})")},
        {"eth_getTransactionCount", atCap(R"({"result":"0x)", 'f', R"("})")},
        {"eth_gasPrice", atCap(R"({"result":"0x1)", '0', R"("})")},
        {"eth_call", atCap(R"({"result":"0x)", '0', R"(12"})")},
        {"eth_sendRawTransaction", atCap(R"({"result":"0x)", 'a', R"("})")},
        {"eth_getTransactionReceipt", atCap(R"({"result":{"status":"0x1)", ' ', R"("}})")},
    };
    for (const auto& a : answers) {
        // Each body must sit at the cap itself, not over it, so these answers pass the size limit
        // and reach field parsing.
        ASSERT_EQ(a.body.size(), zd::kHttpJsonAnswerMaxBytes);
        fake.Reply(a.action, a.body);
    }
    EXPECT_EQ(eth.eth_getAccoutBalance(kSender), -1);
    EXPECT_EQ(bnb.bsc_getAccoutBalance(kSender), -1);
    EXPECT_EQ(eth.getNonceHexStr(kSender), "");
    EXPECT_EQ(bnb.getNonceHexStr(kSender), "");
    EXPECT_EQ(eth.gasPriceHexStr(), "");
    EXPECT_EQ(bnb.gasPriceHexStr(), "");
    EXPECT_EQ(eth.eth_gasPrice(), -1);
    EXPECT_EQ(eth.tokenDecimals(kContract), -1);
    EXPECT_EQ(eth.eth_balanceOfToken(kContract, kSender), -1);
    EXPECT_EQ(bnb.bsc_balanceOfToken(kContract, kSender), -1);
    EXPECT_EQ(eth.eth_sendRawTransaction("0x02AA"), "");
    EXPECT_EQ(bnb.bsc_sendRawTransaction("0xAA"), "");
    EXPECT_FALSE(eth.eth_getTxStatus(kHash));
    EXPECT_FALSE(bnb.bsc_getTxStatus(kHash));
    EXPECT_EQ(eth.getTxOutcome(kHash), TTxStatus::NoAnswer);

    // A long text without "0x" is no nonce or gas price either; the longest real fields pass.
    fake.Reply("eth_getTransactionCount", atCap(R"({"result":")", 'a', R"("})"));
    // A nonce field must start with "0x", so a long text of hex letters alone is refused.
    EXPECT_EQ(eth.getNonceHexStr(kSender), "");
    fake.Reply("eth_getTransactionCount", "{\"result\":\"0x" + std::string(64, 'f') + "\"}");
    // 64 hex digits is the longest nonce accepted; 65 digits is refused, even as zeros.
    EXPECT_EQ(eth.getNonceHexStr(kSender), "0x" + std::string(64, 'f'));
    fake.Reply("eth_getTransactionCount", "{\"result\":\"0x" + std::string(65, '0') + "\"}");
    EXPECT_EQ(eth.getNonceHexStr(kSender), "");
    fake.Reply("balance", "{\"result\":\"" + std::string(78, '9') + "\"}");
    // 78 nines, about 1e78 wei, still parse, giving about 1e60 coins; 80 nines are refused.
    EXPECT_DOUBLE_EQ(eth.eth_getAccoutBalance(kSender), 1e78 * 1e-18);
    fake.Reply("balance", "{\"result\":\"" + std::string(80, '9') + "\"}");
    EXPECT_EQ(eth.eth_getAccoutBalance(kSender), -1);
    fake.Reply("eth_call", "{\"result\":\"0x" + std::string(64, '0') + "12\"}");  // 33 bytes: not a word
    // The word has 66 digits, 33 bytes, so it is not a single 32-byte word and the decimals read
    // fails.
    EXPECT_EQ(eth.tokenDecimals(kContract), -1);
}
