// The JSON-RPC client against a fake endpoint on 127.0.0.1 that parses every body,
// checks member order and id types, and verifies the signature of a sent transaction.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "SolanaTestSupport.h"
#include "chains/solana/Base58Utils.h"
#include "chains/solana/SolanaRpc.h"
#include "chains/solana/solana2.h"
#include "platform/Settings.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/DroppingProxy.h"
#include "tests/support/ExpectThrows.h"
#include "tests/support/FakeSolanaRpc.h"

namespace {

// TearDown turns every violation the fake recorded into a test failure, so each test also checks
// the bodies of the requests it made.
class SolanaRpc : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& violation : rpc.Violations()) ADD_FAILURE() << "fake endpoint: " << violation;
    }

    // Every client shares the fixture's http object and points at the fake's URL.
    TSolanaRpcClient Client() { return TSolanaRpcClient(http, TSolanaRpcConfig{rpc.Url()}); }

    // A client pointed at a port where nothing listens any more.
    TSolanaRpcClient DeadClient() {
        // A server is started only to take a free port and is then stopped, so requests to the URL
        // fail to connect instead of getting an answer.
        FakeHttpServer gone;
        std::string url = gone.BaseUrl() + "/rpc";
        gone.Stop();
        return TSolanaRpcClient(http, TSolanaRpcConfig{url});
    }

    // A signed transfer of lamports from a fixed key to another fixed account, in Base64.
    std::string SignedTransfer(uint64_t lamports, const std::string& blockhash) {
        // The sender comes from a fixed seed of 32 bytes 0x42, and the receiver is 32 bytes 0x07
        // in Base58. For the same amount and blockhash the signed transaction is always the same
        // bytes, since Ed25519 is deterministic.
        std::string pub, address, secretText;
        TBytes secret;
        EXPECT_EQ(GetPublicKeyAndAddressSolana(TBytes(32, 0x42), pub, address, secretText, secret), "1");
        TBytes message = CreateRawTransactionSolana3(address, EncodeBase58(TBytes(32, 0x07)), lamports, blockhash);
        return OpenSslBase64(SignRawTransactionSolana2(message, secret));
    }

    FakeSolanaRpc rpc;
    zd::HttpClient http;
};

const char* kSignature = "5VERv8NMvzbJMEkV8xnrLkEaWRtSz9CosKDYjCJjBRnbJLgp8uirBgmQpjKhoR4tjF3ZpRzrFmBV6UjKdiSZkQUW";

// The first signature of a Base64 transaction in Base58, by python3 (base64, python3-base58).
std::string PythonFirstSignature(const std::string& base64Tx) {
    // Bytes 1 to 64 are the first signature, after the one-byte count. python3 decodes and encodes
    // them without the product's Base58 code. Base64 text holds no character the shell treats
    // specially, so it is passed unquoted.
    const std::string command =
        "/usr/bin/python3 -c \"import base64, base58, sys; b = base64.b64decode(sys.argv[1]); "
        "print(base58.b58encode(b[1:65]).decode(), end='')\" " +
        base64Tx;
    return CommandOutput(command);
}

}  // namespace

TEST(SolanaRpcBodies, ExactRequestTexts) {
    // The blockhash request carries its id as the string "1", while every other request uses the
    // number 1. Since the fake checks id types, both forms are pinned here.
    EXPECT_EQ(SolanaBlockhashRequestBody(), R"({"jsonrpc":"2.0","id":"1","method":"getLatestBlockhash"})");
    EXPECT_EQ(SolanaSendRequestBody("AQID+/=="),
              R"({"jsonrpc":"2.0","id":1,"method":"sendTransaction","params":["AQID+/==",{"encoding":"base64"}]})");
    EXPECT_EQ(
        SolanaBalanceRequestBody("9C6hybhQ6Aycep9jaUnP6uL9ZYvDjUp1aSkFWPUFJtpj"),
        R"({"jsonrpc":"2.0","id":1,"method":"getBalance","params":["9C6hybhQ6Aycep9jaUnP6uL9ZYvDjUp1aSkFWPUFJtpj"]})");
    EXPECT_EQ(SolanaTxStatusRequestBody(kSignature),
              std::string(R"({"jsonrpc":"2.0","id":1,"method":"getTransaction","params":[")") + kSignature + "\"]}");
    // A typed address cannot change the request: it stays one string.
    EXPECT_EQ(SolanaBalanceRequestBody(R"(a"],"x":["b)"),
              R"({"jsonrpc":"2.0","id":1,"method":"getBalance","params":["a\"],\"x\":[\"b"]})");
}

// With the key removed the mainnet URL is the default, and a stored value replaces it. The key is
// removed again at the end so other tests see the default.
TEST(SolanaRpcBodies, EndpointSetting) {
    zd::Settings& settings = zd::Settings::Instance();
    settings.Remove(kSolanaRpcUrlKey);
    EXPECT_EQ(SolanaRpcConfigFromSettings(settings).Url, "https://api.mainnet-beta.solana.com");
    settings.Set(kSolanaRpcUrlKey, "http://127.0.0.1:8899");
    EXPECT_EQ(SolanaRpcConfigFromSettings(settings).Url, "http://127.0.0.1:8899");
    settings.Remove(kSolanaRpcUrlKey);
}

TEST_F(SolanaRpc, EveryCallPostsAWellFormedBody) {
    TSolanaRpcClient client = Client();
    EXPECT_EQ(client.GetRecentBlockhash(), FakeSolanaRpc::kBlockhash);
    // 1500000000 lamports come back as 1.5, one SOL being 10^9 lamports.
    rpc.SetBalance(1500000000);
    EXPECT_EQ(client.GetSolanaBalanceUsingAPISolana("9C6hybhQ6Aycep9jaUnP6uL9ZYvDjUp1aSkFWPUFJtpj"), 1.5);
    EXPECT_TRUE(client.GetSolanaTxStatusUsingAPISolana(kSignature));
    std::string hash, message;
    EXPECT_TRUE(client.SendSolanaTransaction_3(SignedTransfer(1, FakeSolanaRpc::kBlockhash), hash, message));

    // The fake records bodies in call order, so the four calls give four bodies.
    auto bodies = rpc.Bodies();
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[0]["method"], "getLatestBlockhash");
    EXPECT_EQ(bodies[1]["params"][0], "9C6hybhQ6Aycep9jaUnP6uL9ZYvDjUp1aSkFWPUFJtpj");
    EXPECT_EQ(bodies[2]["params"][0], kSignature);
    EXPECT_EQ(bodies[3]["method"], "sendTransaction");
}

// The blockhash starts at byte 165. Before it come the count byte and signature (65 bytes), a
// 3-byte header, one key-count byte and three 32-byte keys (sender, receiver, program).
TEST_F(SolanaRpc, TransferIsSignedOverTheBlockhashAndSent) {
    TSolanaRpcClient client = Client();
    std::string blockhash = client.GetRecentBlockhash();
    std::string signedTx = SignedTransfer(1500000000, blockhash);
    EXPECT_EQ(signedTx.size(), 288u);
    // message starts as "stale", so success is shown to write an empty message.
    std::string hash, message = "stale";
    ASSERT_TRUE(client.SendSolanaTransaction_3(signedTx, hash, message));
    EXPECT_EQ(message, "");
    ASSERT_EQ(rpc.Transactions().size(), 1u);
    TBytes tx = rpc.Transactions()[0];
    // The hash is the Base58 of bytes 1 to 64 of what the fake received.
    EXPECT_EQ(hash, EncodeBase58(TBytes(tx.begin() + 1, tx.begin() + 65))) << "the hash is the signature";
    EXPECT_EQ(TBytes(tx.begin() + 165, tx.begin() + 197), Base58ToBytes(blockhash));
}

// Changing the last byte alters signed content, so the fake's signature check refuses the
// transaction and records none. The client clears the hash and passes the server's message on
// behind "Error from server: ".
TEST_F(SolanaRpc, TamperedTransactionIsRefusedWithTheServersMessage) {
    TBytes tx = *OpenSslUnbase64(SignedTransfer(1, FakeSolanaRpc::kBlockhash));
    tx.back() ^= 0x01;  // one more lamport than was signed
    std::string hash = "stale", message;
    EXPECT_FALSE(Client().SendSolanaTransaction_3(OpenSslBase64(tx), hash, message));
    EXPECT_EQ(hash, "");
    EXPECT_EQ(message, "Error from server: Transaction signature verification failure");
    EXPECT_TRUE(rpc.Transactions().empty());
}

// Each failure throws with "Error getting blockhash: " and its cause. A non-200 status is an HTTP
// failure even with a valid body, and a JSON-RPC error gives "No result". A missing, null or
// non-string blockhash gives the "No value.blockhash text" cause, and text that is not a 32-byte
// Base58 value is invalid.
TEST_F(SolanaRpc, BlockhashFailuresRaiseWithTheirCause) {
    const struct {
        int status;
        const char* body;
        const char* message;
    } cases[] = {
        {500, R"({"jsonrpc":"2.0","result":{"value":{"blockhash":"x"}},"id":"1"})",
         "Error getting blockhash: HTTP request to Solana RPC failed"},
        {429, "Too many requests", "Error getting blockhash: HTTP request to Solana RPC failed"},
        {200, R"({"jsonrpc":"2.0","error":{"code":-32005,"message":"Node is behind"},"id":"1"})",
         "Error getting blockhash: Error: No result in response"},
        {200, R"({"jsonrpc":"2.0","result":{"context":{"slot":1}},"id":"1"})",
         "Error getting blockhash: No value.blockhash text in result"},
        {200, R"({"jsonrpc":"2.0","result":null,"id":"1"})",
         "Error getting blockhash: No value.blockhash text in result"},
        {200, R"({"jsonrpc":"2.0","result":{"value":{"blockhash":7}},"id":"1"})",
         "Error getting blockhash: No value.blockhash text in result"},
        {200, R"({"jsonrpc":"2.0","result":{"value":{"blockhash":"Node is behind: slot 5"}},"id":"1"})",
         "Error getting blockhash: Invalid blockhash in result"},
        {200,
         R"({"jsonrpc":"2.0","result":{"value":)"
         R"({"blockhash":"EkSnNWid2cvwEVnVx9aBqawnmiCNiDgp3gUdkDPTKN1NN"}},"id":"1"})",
         "Error getting blockhash: Invalid blockhash in result"},
        {200, "[1,2]", "Error getting blockhash: The answer is not a JSON object"},
        {200, "<html>busy</html>", "Error getting blockhash: The answer is not a JSON object"},
    };
    TSolanaRpcClient client = Client();
    for (const auto& c : cases) {
        rpc.Answer("getLatestBlockhash", c.status, c.body);
        ExpectThrows<ESolanaError>([&] { client.GetRecentBlockhash(); }, c.message);
    }
    // An unreachable endpoint fails like a non-200 status.
    ExpectThrows<ESolanaError>([&] { DeadClient().GetRecentBlockhash(); },
                               "Error getting blockhash: HTTP request to Solana RPC failed");
}

// Every failed send gives false and the message to show; when the request went out and
// nothing refused it (no JSON-RPC "error"), the transaction's own signature is kept as its
// id, for a status check.
TEST_F(SolanaRpc, SendFailuresGiveFalseAndTheMessageToShow) {
    // Besides the message, each case says whether the signature is kept as UnconfirmedSendHash. A
    // non-200 status gives "HTTP request failed: " with the body. An error object with a message
    // gives "Error from server: ", and one without a message gives an empty message; neither keeps
    // the signature. A result that is not a 64-byte Base58 signature, or no usable JSON, gives an
    // empty message but keeps the signature.
    const struct {
        int status;
        const char* body;
        const char* message;
        bool unknown;
    } cases[] = {
        {500, "internal failure", "HTTP request failed: internal failure", true},
        {503, "", "HTTP request failed: ", true},
        {200, R"({"jsonrpc":"2.0","error":{"code":-32002,"message":"Blockhash not found"},"id":1})",
         "Error from server: Blockhash not found", false},
        {500, R"({"jsonrpc":"2.0","error":{"code":-32005,"message":"Node is behind"},"id":1})",
         R"(HTTP request failed: {"jsonrpc":"2.0","error":{"code":-32005,"message":"Node is behind"},"id":1})", false},
        {200, R"({"jsonrpc":"2.0","error":{"code":-32002},"id":1})", "", false},
        {200, R"({"jsonrpc":"2.0","result":null,"id":1})", "", true},
        {200, R"({"jsonrpc":"2.0","error":null,"id":1})", "", true},  // a null "error" refuses nothing
        {500, R"({"jsonrpc":"2.0","error":null,"id":1})",
         R"(HTTP request failed: {"jsonrpc":"2.0","error":null,"id":1})", true},
        {200, R"({"jsonrpc":"2.0","result":"","id":1})", "", true},
        {200, R"({"jsonrpc":"2.0","result":"not a signature","id":1})", "", true},
        {200, R"({"jsonrpc":"2.0","result":"9C6hybhQ6Aycep9jaUnP6uL9ZYvDjUp1aSkFWPUFJtpj","id":1})", "", true},
        {200, R"({"jsonrpc":"2.0","result":12345,"id":1})", "", true},
        {200, R"({"jsonrpc":"2.0","id":1})", "", true},
        {200, R"("5VERv8NMvzbJ")", "", true},
        {200, "not json", "", true},
    };
    TSolanaRpcClient client = Client();
    const std::string signedTx = SignedTransfer(1, FakeSolanaRpc::kBlockhash);
    // The expected kept signature comes from python3, not from the product's Base58 code.
    const std::string signature = PythonFirstSignature(signedTx);
    ASSERT_EQ(Base58ToBytes(signature).size(), 64u);
    for (const auto& c : cases) {
        rpc.Answer("sendTransaction", c.status, c.body);
        // Both outputs start as "stale", so each case shows the call overwrites them.
        std::string hash = "stale", message = "stale";
        EXPECT_FALSE(client.SendSolanaTransaction_3(signedTx, hash, message)) << c.body;
        EXPECT_EQ(hash, "") << c.body;
        EXPECT_EQ(message, c.message) << c.body;
        // The kept signature is reset on each send: a refused case leaves it empty even right
        // after a case that kept one.
        EXPECT_EQ(client.UnconfirmedSendHash(), c.unknown ? signature : "") << c.body;
    }
    std::string hash = "stale", message;
    TSolanaRpcClient dead = DeadClient();
    // A connection failure keeps the signature too, and the message is the prefix with an empty
    // body.
    EXPECT_FALSE(dead.SendSolanaTransaction_3(signedTx, hash, message));
    EXPECT_EQ(hash, "");
    EXPECT_EQ(message, "HTTP request failed: ");
    EXPECT_EQ(dead.UnconfirmedSendHash(), signature);
}

// The endpoint takes the transaction and the connection closes without an answer: the
// transaction's signature is kept, and the status check asks for exactly it.
TEST_F(SolanaRpc, SendWhoseAnswerIsLostKeepsTheSignature) {
    // The filter chooses the requests to drop by their body, so the later getTransaction request
    // passes through the proxy.
    DroppingProxy proxy(rpc.Server().BaseUrl(), [](const DroppingProxy::Request& request) {
        return request.body.find("\"sendTransaction\"") != std::string::npos;
    });
    TSolanaRpcClient client(http, TSolanaRpcConfig{proxy.BaseUrl() + "/rpc"});
    const std::string signedTx = SignedTransfer(7, FakeSolanaRpc::kBlockhash);
    std::string hash = "stale", message;
    EXPECT_FALSE(client.SendSolanaTransaction_3(signedTx, hash, message));
    EXPECT_EQ(proxy.Dropped(), 1);
    EXPECT_EQ(rpc.Transactions().size(), 1u);  // the endpoint took it
    EXPECT_EQ(hash, "");
    EXPECT_EQ(message, "HTTP request failed: ");
    EXPECT_EQ(client.UnconfirmedSendHash(), PythonFirstSignature(signedTx));
    // The status check uses the kept hash, and the fake's last body shows exactly that signature
    // was asked for.
    client.GetSolanaTxStatusUsingAPISolana(client.UnconfirmedSendHash());
    EXPECT_EQ(rpc.Bodies().back()["params"][0], PythonFirstSignature(signedTx));
    // A sent transaction keeps none.
    TSolanaRpcClient direct = Client();
    // The same transaction sent directly succeeds, and success leaves no kept signature.
    EXPECT_TRUE(direct.SendSolanaTransaction_3(signedTx, hash, message));
    EXPECT_EQ(direct.UnconfirmedSendHash(), "");
}

TEST_F(SolanaRpc, BalanceInSolAndMinusOneOnEveryFailure) {
    TSolanaRpcClient client = Client();
    const std::string address = "9C6hybhQ6Aycep9jaUnP6uL9ZYvDjUp1aSkFWPUFJtpj";
    // Balances are lamports divided by 10^9: 1 lamport gives 1e-9, and UINT64_MAX gives
    // 18446744073.709551615, compared exactly as doubles.
    for (auto [lamports, sol] :
         {std::pair<uint64_t, double>{0, 0.0}, {1, 1e-9}, {1500000000, 1.5}, {UINT64_MAX, 18446744073.709551615}}) {
        rpc.SetBalance(lamports);
        EXPECT_EQ(client.GetSolanaBalanceUsingAPISolana(address), sol) << lamports;
    }
    const struct {
        int status;
        const char* body;
    } failures[] = {
        {500, R"({"jsonrpc":"2.0","result":{"value":5},"id":1})"},
        {200, R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid param"},"id":1})"},
        {200, R"({"jsonrpc":"2.0","result":null,"id":1})"},
        {200, R"({"jsonrpc":"2.0","result":{"context":{"slot":1}},"id":1})"},
        {200, R"({"jsonrpc":"2.0","result":{"value":"5"},"id":1})"},
        {200, R"({"jsonrpc":"2.0","result":{"value":-5},"id":1})"},
        {200, R"({"jsonrpc":"2.0","result":{"value":1.5},"id":1})"},
        {200, R"({"jsonrpc":"2.0","result":5,"id":1})"},
        {200, "[{\"result\":{\"value\":5}}]"},
        {200, "not json"},
    };
    // Each failure gives -1: a non-200 status, an error, a missing or null result, a value that is
    // a string, negative or fractional, a bare-number result, an array, or text that is not JSON.
    for (const auto& f : failures) {
        rpc.Answer("getBalance", f.status, f.body);
        EXPECT_EQ(client.GetSolanaBalanceUsingAPISolana(address), -1) << f.body;
    }
    // A valid answer padded beyond the cap of a service answer is cut off, not taken in.
    const std::string padded = R"({"jsonrpc":"2.0","result":{"value":5},"id":1,"pad":")" +
                               std::string(zd::kHttpJsonAnswerMaxBytes, ' ') + "\"}";
    // The padding alone fills kHttpJsonAnswerMaxBytes, so the answer is over the cap by the JSON
    // around it, and even its valid value is not used.
    rpc.Answer("getBalance", 200, padded);
    EXPECT_EQ(client.GetSolanaBalanceUsingAPISolana(address), -1);
    EXPECT_EQ(DeadClient().GetSolanaBalanceUsingAPISolana(address), -1);
}

// True only for a known transaction without an error. Its outcome: succeeded or failed by
// "meta.err" for a known transaction, not included for a null "result", and no answer for
// everything else (an error even beside a record, a record without "meta" or naming
// another transaction, an "err" that is neither null nor an error, a "status" that does
// not agree with "err", another "result", a failed request).
TEST_F(SolanaRpc, StatusIsTrueOnlyForAKnownTransactionWithoutError) {
    // A record in the JSON encoding, whose transaction names its signatures.
    auto naming = [](const std::string& signatures) {
        // The raw JSON given becomes transaction.signatures, so one table can try arrays,
        // non-arrays and wrong entries.
        return R"({"jsonrpc":"2.0","result":{"slot":5,"meta":{"err":null},"transaction":{"signatures":)" + signatures +
               R"(,"message":{}}},"id":1})";
    };
    // A record with the members of its "meta".
    auto meta = [](const std::string& members) {
        // "fee" always closes the meta object, so err and status are tested beside another member.
        return R"({"jsonrpc":"2.0","result":{"slot":5,"meta":{)" + members + R"(,"fee":5000}},"id":1})";
    };
    const std::string instruction = R"({"InstructionError":[0,{"Custom":1}]})";
    // other differs from kSignature only in its last character. The cases show ours must be the
    // first entry: a record naming other first gives NoAnswer even when ours follows.
    std::string other = kSignature;
    other.back() = 'V';
    const std::string ours = std::string("\"") + kSignature + "\"";
    // A transaction given as a Base64 array is taken without the signature check. An "error"
    // member beside a result always gives NoAnswer, and a "status" counts only when Ok stands
    // beside a null err, or Err beside an equal err.
    const struct {
        int status;
        std::string body;
        TTxStatus outcome;
    } cases[] = {
        {200, R"({"jsonrpc":"2.0","result":{"slot":5,"meta":{"err":null}},"id":1})", TTxStatus::Succeeded},
        {200, naming("[" + ours + "]"), TTxStatus::Succeeded},
        {200, naming("[" + ours + ",\"" + other + "\"]"), TTxStatus::Succeeded},
        {200, R"({"jsonrpc":"2.0","result":{"meta":{"err":null},"transaction":["AQ==","base64"]},"id":1})",
         TTxStatus::Succeeded},
        {200, naming("[\"" + other + "\"]"), TTxStatus::NoAnswer},
        {200, naming("[\"" + other + "\"," + ours + "]"), TTxStatus::NoAnswer},
        {200, naming("[]"), TTxStatus::NoAnswer},
        {200, naming("[5]"), TTxStatus::NoAnswer},
        {200, naming(ours), TTxStatus::NoAnswer},
        {200, R"({"jsonrpc":"2.0","result":{"slot":5},"id":1})", TTxStatus::NoAnswer},
        {200, R"({"jsonrpc":"2.0","result":{"slot":5,"meta":null},"id":1})", TTxStatus::NoAnswer},
        {200, R"({"jsonrpc":"2.0","result":{"slot":5,"meta":"ok"},"id":1})", TTxStatus::NoAnswer},
        {200, R"({"jsonrpc":"2.0","result":{"slot":5,"meta":{"err":null}},"error":{"code":-32005},"id":1})",
         TTxStatus::NoAnswer},
        {200, R"({"jsonrpc":"2.0","result":{"slot":5,"meta":{"err":{"InstructionError":[0,{"Custom":1}]}}},"id":1})",
         TTxStatus::Failed},
        {200, R"({"jsonrpc":"2.0","result":{"meta":{"err":"AccountNotFound"}},"id":1})", TTxStatus::Failed},
        // "err" is null or an error: a name, or one member naming the error with its data.
        // The service always sends it; anything else says nothing.
        {200, R"({"jsonrpc":"2.0","result":{"slot":5,"meta":{"fee":5000}},"id":1})", TTxStatus::NoAnswer},
        {200, meta(R"("err":false)"), TTxStatus::NoAnswer},
        {200, meta(R"("err":true)"), TTxStatus::NoAnswer},
        {200, meta(R"("err":0)"), TTxStatus::NoAnswer},
        {200, meta(R"("err":[])"), TTxStatus::NoAnswer},
        {200, meta(R"("err":["InstructionError",0])"), TTxStatus::NoAnswer},
        {200, meta(R"("err":"")"), TTxStatus::NoAnswer},
        {200, meta(R"("err":{})"), TTxStatus::NoAnswer},
        {200, meta(R"("err":{"":0})"), TTxStatus::NoAnswer},
        {200, meta(R"("err":{"InstructionError":[0,"InvalidArgument"],"AccountInUse":null})"), TTxStatus::NoAnswer},
        // "status", when sent, agrees with "err": {"Ok": null} beside null, {"Err": err}
        // beside an error.
        {200, meta(R"("err":null,"status":{"Ok":null})"), TTxStatus::Succeeded},
        {200, meta(R"("err":"InvalidAccountIndex","status":{"Err":"InvalidAccountIndex"})"), TTxStatus::Failed},
        {200, meta(R"("err":)" + instruction + R"(,"status":{"Err":)" + instruction + "}"), TTxStatus::Failed},
        {200, meta(R"("err":null,"status":{"Err":)" + instruction + "}"), TTxStatus::NoAnswer},
        {200, meta(R"("err":null,"status":{"Err":null})"), TTxStatus::NoAnswer},
        {200, meta(R"("err":null,"status":{"Ok":null,"Err":"InvalidAccountIndex"})"), TTxStatus::NoAnswer},
        {200, meta(R"("err":null,"status":{})"), TTxStatus::NoAnswer},
        {200, meta(R"("err":null,"status":{"Ok":{}})"), TTxStatus::NoAnswer},
        {200, meta(R"("err":null,"status":null)"), TTxStatus::NoAnswer},
        {200, meta(R"("err":null,"status":"Ok")"), TTxStatus::NoAnswer},
        {200, meta(R"("err":)" + instruction + R"(,"status":{"Ok":null})"), TTxStatus::NoAnswer},
        {200, meta(R"("err":)" + instruction + R"(,"status":{"Ok":null,"Err":)" + instruction + "}"),
         TTxStatus::NoAnswer},
        {200, meta(R"("err":)" + instruction + R"(,"status":{"Err":{"InstructionError":[0,{"Custom":2}]}})"),
         TTxStatus::NoAnswer},
        {200, meta(R"("err":"InvalidAccountIndex","status":{"Err":"AccountInUse"})"), TTxStatus::NoAnswer},
        {200, R"({"jsonrpc":"2.0","result":null,"id":1})", TTxStatus::NotIncluded},
        {200, R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid param"},"id":1})", TTxStatus::NoAnswer},
        {200, R"({"jsonrpc":"2.0","result":null,"error":{"code":-32005},"id":1})", TTxStatus::NoAnswer},
        {200, R"({"jsonrpc":"2.0","result":"null","id":1})", TTxStatus::NoAnswer},
        {200, R"({"jsonrpc":"2.0","id":1})", TTxStatus::NoAnswer},
        {500, R"({"jsonrpc":"2.0","result":{"slot":5},"id":1})", TTxStatus::NoAnswer},
        {500, R"({"jsonrpc":"2.0","result":null,"id":1})", TTxStatus::NoAnswer},
        {200, "[1]", TTxStatus::NoAnswer},
        {200, "null", TTxStatus::NoAnswer},
        {200, "not json", TTxStatus::NoAnswer},
    };
    // Each case is asked twice: the outcome, and the status, which must be true exactly when the
    // outcome is Succeeded.
    TSolanaRpcClient client = Client();
    for (const auto& c : cases) {
        rpc.Answer("getTransaction", c.status, c.body);
        EXPECT_EQ(client.GetSolanaTxOutcome(kSignature), c.outcome) << c.body;
        EXPECT_EQ(client.GetSolanaTxStatusUsingAPISolana(kSignature), c.outcome == TTxStatus::Succeeded) << c.body;
    }
    // A fresh unreachable client gives false and NoAnswer.
    EXPECT_FALSE(DeadClient().GetSolanaTxStatusUsingAPISolana(kSignature));
    EXPECT_EQ(DeadClient().GetSolanaTxOutcome(kSignature), TTxStatus::NoAnswer);
}

// The method name matches without regard to case ("get", "Post"). GET sends no body even when one
// is given, but keeps the JSON Content-Type. A failed status gives false with the failure body as
// the answer. A method other than GET or POST gives false and an empty answer, and sends no
// request.
TEST_F(SolanaRpc, HttpRequest2MethodsAndStatus) {
    TSolanaRpcClient client = Client();
    rpc.Server().On("GET", "/plain", FakeHttpServer::Echo());
    rpc.Server().On("POST", "/created", FakeHttpServer::Status(201, "made"));
    std::string answer = "stale";
    EXPECT_TRUE(client.HTTPRequest2("get", rpc.Server().BaseUrl() + "/plain", "ignored", answer));
    EXPECT_NE(answer.find("method GET"), std::string::npos);
    EXPECT_NE(answer.find("body \n"), std::string::npos) << "GET sends no body";
    EXPECT_NE(answer.find("header Content-Type: application/json"), std::string::npos);
    EXPECT_TRUE(client.HTTPRequest2("Post", rpc.Server().BaseUrl() + "/created", "{}", answer));
    EXPECT_EQ(answer, "made");
    EXPECT_FALSE(client.HTTPRequest2("POST", rpc.Server().BaseUrl() + "/missing", "{}", answer));
    EXPECT_EQ(answer, "not found") << "the body of a failed status is kept";
    size_t before = rpc.Server().RequestCount();
    EXPECT_FALSE(client.HTTPRequest2("PUT", rpc.Server().BaseUrl() + "/created", "{}", answer));
    EXPECT_EQ(answer, "");
    EXPECT_EQ(rpc.Server().RequestCount(), before) << "another method sends nothing";
}

// A field that fills the whole answer cap is refused by its length before it is decoded:
// every call gives its failure value at once (decoding such a signature or blockhash took
// minutes and held the window).
TEST_F(SolanaRpc, FieldsFillingTheAnswerCapGiveTheFailureValues) {
    // Builds a body exactly kHttpJsonAnswerMaxBytes long: the head, then as many fill characters
    // as head and tail leave, then the tail. With a cap of 100, a 20-character head and a
    // 10-character tail get 70 fill characters.
    auto atCap = [](const std::string& head, char fill, const std::string& tail) {
        return head + std::string(zd::kHttpJsonAnswerMaxBytes - head.size() - tail.size(), fill) + tail;
    };
    TSolanaRpcClient client = Client();
    rpc.Answer("getLatestBlockhash", 200,
               atCap(R"({"jsonrpc":"2.0","result":{"value":{"blockhash":")", 'z', R"("}},"id":"1"})"));
    // A cap-sized blockhash is reported like any other invalid blockhash text.
    ExpectThrows<ESolanaError>([&] { client.GetRecentBlockhash(); },
                               "Error getting blockhash: Invalid blockhash in result");
    // A cap-sized send result gives false with an empty hash and message, like any other result
    // that is not a signature.
    rpc.Answer("sendTransaction", 200, atCap(R"({"jsonrpc":"2.0","result":")", 'z', R"(","id":1})"));
    std::string hash = "stale", message = "stale";
    EXPECT_FALSE(client.SendSolanaTransaction_3("AQID", hash, message));
    EXPECT_EQ(hash, "");
    EXPECT_EQ(message, "");
    // Cap-sized balance digits give -1, and a cap-sized getTransaction result gives false and
    // NoAnswer.
    rpc.Answer("getBalance", 200, atCap(R"({"jsonrpc":"2.0","result":{"value":)", '9', R"(},"id":1})"));
    EXPECT_EQ(client.GetSolanaBalanceUsingAPISolana("9C6hybhQ6Aycep9jaUnP6uL9ZYvDjUp1aSkFWPUFJtpj"), -1);
    rpc.Answer("getTransaction", 200, atCap(R"({"jsonrpc":"2.0","result":")", 'z', R"(","id":1})"));
    EXPECT_FALSE(client.GetSolanaTxStatusUsingAPISolana(kSignature));
    EXPECT_EQ(client.GetSolanaTxOutcome(kSignature), TTxStatus::NoAnswer);

    // The longest real signature still passes: 88 characters of 64 0xFF bytes.
    const std::string longest = EncodeBase58(TBytes(64, 0xFF));
    ASSERT_EQ(longest.size(), 88u);
    rpc.Answer("sendTransaction", 200, R"({"jsonrpc":"2.0","result":")" + longest + R"(","id":1})");
    // An 88-character result is taken as the signature and returned as the hash.
    EXPECT_TRUE(client.SendSolanaTransaction_3("AQID", hash, message));
    EXPECT_EQ(hash, longest);
    // One character more, 89, is refused, since 64 bytes never encode to more than 88.
    rpc.Answer("sendTransaction", 200, R"({"jsonrpc":"2.0","result":")" + longest + R"(z","id":1})");
    EXPECT_FALSE(client.SendSolanaTransaction_3("AQID", hash, message));
}
