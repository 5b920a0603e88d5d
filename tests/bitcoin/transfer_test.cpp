// Whole transfers: the sender's unspent outputs come from a fake explorer over two
// pages, the signed transaction is pushed to it, and the fake explorer accepts it only
// when an independent implementation (python3-bitcoinlib's BIP143 signature hash with
// python3-ecdsa, data/verify_tx.py) verifies every input's signature.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "chains/bitcoin/BTC_not_Node.h"
#include "chains/bitcoin/Unit3.h"
#include "platform/Hex.h"
#include "platform/Json.h"
#include "tests/support/BtcTxVerifier.h"
#include "tests/support/FakeHttpServer.h"

namespace {

const std::string kKey = "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721";
const std::string kReceiver = "bc1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3qccfmv3";
const std::string kReceiverScript = "00201863143c14c5166804bd19203356da136c985678cd4d27a1b8c6329604903262";

std::string Txid(char c) { return std::string(62, c) + "0" + c; }

struct TUtxo {
    std::string txid;
    int n;
    int64_t satoshi;  // what the output really holds
    int height;
    int64_t reported = -1;  // what the explorer says, when it differs
};

class BtcTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        bool ok = false;
        GetBitcoinPublicKey(kKey, pub, ok);
        ASSERT_TRUE(ok);
        GetBitcoinP2SHAddress(pub, sender, ok);
        ASSERT_TRUE(ok);
        senderScript = AddressToScriptPubKeyHex(sender);
        // Two pages, newest first.
        pages = {{{Txid('a'), 0, 50000, 900}, {Txid('b'), 2, 120000, 890}}, {{Txid('c'), 1, 300000, 880}}};
        server.On("GET", "/v1/btc/main/addrs/" + sender, [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(lock);
            size_t page = req.has_param("before") ? 1 : 0;
            zd::Json refs = zd::Json::array();
            for (const TUtxo& u : pages[page])
                refs.push_back({{"tx_hash", u.txid},
                                {"tx_output_n", u.n},
                                {"value", u.reported >= 0 ? u.reported : u.satoshi},
                                {"spent", false},
                                {"block_height", u.height}});
            zd::Json body{{"address", sender}, {"txrefs", refs}};
            if (page == 0) body["hasMore"] = true;
            res.set_content(body.dump(), "application/json");
        });
        server.On("POST", "/v1/btc/main/txs/push", [this](const httplib::Request& req, httplib::Response& res) {
            zd::Json request{{"pubkey", pub}, {"prevouts", zd::Json::object()}};
            {
                std::lock_guard<std::mutex> guard(lock);
                for (const auto& page : pages)
                    for (const TUtxo& u : page) request["prevouts"][u.txid + ":" + std::to_string(u.n)] = u.satoshi;
            }
            auto body = zd::JsonParse(req.body);
            request["tx"] = body ? zd::JsonGet(*body, "tx", "") : "";
            zd::Json result = RunBtcTxVerifier(request);
            std::lock_guard<std::mutex> guard(lock);
            verified = result;
            AnswerVerifiedPush(res, result, zd::Json{{"error", result.value("error", "")}}.dump());
        });
    }

    std::string Sign(const std::string& receiver, double amount, double fee, const std::string& pubKey) {
        return GetSignedBTCTransaction(explorer, sender, receiver, amount, fee, pubKey, kKey,
                                       [this](const std::string& m) { messages.push_back(m); });
    }

    // What the server's handlers use comes first, so it outlives the server's threads.
    std::mutex lock;
    std::vector<std::vector<TUtxo>> pages;
    zd::Json verified;
    std::string pub, sender, senderScript;
    std::vector<std::string> messages;
    FakeHttpServer server;
    zd::HttpClient http;
    TBtcExplorer explorer{http, TBtcExplorerConfig{server.BaseUrl(), "t0ken"}};
};

// The list is [c, b, a]: 0.003 + 0.0002 takes c and b and returns 0.001 to the sender.
TEST_F(BtcTransferTest, SignedTransferVerifiesIndependently) {
    std::string signedTx = Sign(kReceiver, 0.003, 0.0002, "0x" + pub);
    ASSERT_FALSE(signedTx.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(signedTx, NewBytesToHex(NewHexToBytes(signedTx)));  // lower case
    EXPECT_EQ(signedTx.substr(0, 12), "020000000001");            // version 2, marker and flag
    std::string hash = explorer.btc_sendRawTransaction(signedTx);
    ASSERT_TRUE(zd::JsonGet(verified, "ok", false)) << verified.dump();
    EXPECT_EQ(hash, verified["txid"].get<std::string>());
    EXPECT_EQ(verified["inputs"], 2);
    EXPECT_EQ(verified["fee"], 20000);
    EXPECT_EQ(verified["outputs"], (zd::Json{{300000, kReceiverScript}, {100000, senderScript}}));
    auto paths = server.Paths();
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(server.Requests()[1].params.at("before"), "890");
}

TEST_F(BtcTransferTest, OtherShapesVerifyToo) {
    // To itself, with a public key without "0x": one output, only the fee leaves.
    std::string toSelf = Sign(sender, 0.0001, 0.00001, pub);
    ASSERT_FALSE(toSelf.empty());
    EXPECT_EQ(explorer.btc_sendRawTransaction(toSelf).size(), 64u) << verified.dump();
    EXPECT_EQ(verified["outputs"], (zd::Json{{299000, senderScript}}));
    EXPECT_EQ(verified["fee"], 1000);

    // All three outputs spent, exactly, to a legacy address.
    std::string all = Sign("1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2", 0.0046, 0.00010, "0x" + pub);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(explorer.btc_sendRawTransaction(all).size(), 64u) << verified.dump();
    EXPECT_EQ(verified["inputs"], 3);
    EXPECT_EQ(verified["outputs"], (zd::Json{{460000, "76a91477bff20c60e522dfaa3350c39b030a5d004e839a88ac"}}));
    EXPECT_TRUE(messages.empty());
}

// The verifier is independent: an explorer that reports another amount than the output
// holds makes us sign the wrong BIP143 digest, and the push is refused.
TEST_F(BtcTransferTest, WrongAmountFromTheExplorerIsCaughtByTheVerifier) {
    pages[1][0].reported = 300001;
    std::string signedTx = Sign(kReceiver, 0.003, 0.0002, "0x" + pub);
    ASSERT_FALSE(signedTx.empty());
    EXPECT_EQ(explorer.btc_sendRawTransaction(signedTx), "");
    EXPECT_FALSE(zd::JsonGet(verified, "ok", true));
    EXPECT_NE(zd::JsonGet(verified, "error", "").find("does not verify"), std::string::npos) << verified.dump();
}

TEST_F(BtcTransferTest, NothingToBuildShowsItsMessage) {
    EXPECT_EQ(Sign(kReceiver, 0.0047, 0.0001, "0x" + pub), "");
    EXPECT_EQ(messages, (std::vector<std::string>{"Length(RawTxStrBTC) < 2"}));

    // A failed second page empties the list.
    messages.clear();
    server.On("GET", "/v1/btc/main/addrs/.*", [](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("before")) {
            res.status = 429;
        } else {
            res.set_content(R"({"txrefs":[{"tx_hash":"aa","tx_output_n":0,"value":900000,"spent":false,
                                "block_height":5}],"hasMore":true})",
                            "application/json");
        }
    });
    EXPECT_EQ(Sign(kReceiver, 0.001, 0.0001, "0x" + pub), "");
    EXPECT_EQ(messages, (std::vector<std::string>{"Length(RawTxStrBTC) < 2"}));

    // A listing refused at its page bound says so, and what to check.
    messages.clear();
    server.On("GET", "/v1/btc/main/addrs/.*", [](const httplib::Request& req, httplib::Response& res) {
        const long before = req.has_param("before") ? std::stol(req.get_param_value("before")) : 1000000;
        res.set_content(R"({"txrefs":[{"tx_hash":"aa","tx_output_n":0,"value":900000,"spent":false,"block_height":)" +
                            std::to_string(before - 1) + R"(}],"hasMore":true})",
                        "application/json");
    });
    EXPECT_EQ(Sign(kReceiver, 0.001, 0.0001, "0x" + pub), "");
    EXPECT_EQ(messages, (std::vector<std::string>{kBtcTooManyUnspentMessage}));
}

TEST_F(BtcTransferTest, ErrorsOnTheWayShowOneMessage) {
    // Bad receiver checksum: refused before anything is signed.
    EXPECT_EQ(Sign("bc1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3qccfmv4", 0.001, 0.0001, pub), "");
    EXPECT_EQ(messages, (std::vector<std::string>{"Error GetSignedBTCTransaction"}));
    messages.clear();
    // A public key that is not hex.
    EXPECT_EQ(Sign(kReceiver, 0.001, 0.0001, "0x" + std::string(66, 'g')), "");
    EXPECT_EQ(messages, (std::vector<std::string>{"Error GetSignedBTCTransaction"}));
    messages.clear();
    // An unspent entry whose hash is not 64 hex digits.
    pages[1][0].txid = "abc";
    EXPECT_EQ(Sign(kReceiver, 0.001, 0.0001, pub), "");
    EXPECT_EQ(messages, (std::vector<std::string>{"Error GetSignedBTCTransaction"}));
    for (const auto& r : server.Requests()) EXPECT_EQ(r.method, "GET");
}

TEST_F(BtcTransferTest, InvalidArgumentsGiveNothingSilently) {
    const std::string key = kKey;
    struct Case {
        std::string senderAddr, receiver;
        double amount, fee;
        std::string pubKey, privKey;
    } cases[] = {
        {sender.substr(0, 24), kReceiver, 0.001, 0.0001, pub, key},
        {sender, "bc1qrp33g0q5c5txsp9arysr", 0.001, 0.0001, pub, key},
        {sender, kReceiver, 0, 0.0001, pub, key},
        {sender, kReceiver, 0.001, -0.0001, pub, key},
        {sender, kReceiver, std::nan(""), 0.0001, pub, key},
        {sender, kReceiver, 0.001, 0.0001, pub.substr(0, 64), key},
        {sender, kReceiver, 0.001, 0.0001, pub, key.substr(1)},
        {sender, kReceiver, 0.001, 0.0001, pub, key + "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetSignedBTCTransaction(explorer, c.senderAddr, c.receiver, c.amount, c.fee, c.pubKey, c.privKey,
                                          [this](const std::string& m) { messages.push_back(m); }),
                  "");
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
