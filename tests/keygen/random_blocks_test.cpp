// Block downloads of a key-generation run against a local fake random-data server.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <string>

#include "keygen/RandomBlocks.h"
#include "platform/Bytes.h"
#include "platform/Hex.h"
#include "platform/Settings.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FakeRandom.h"

namespace {

// Body of block b: bytes derived from the path, so each block differs.
std::string BlockBody(const std::string& path, size_t size = kRandomBlockSize) {
    // The path is folded into a 32-bit seed, then each byte is the low 8 bits of the state after
    // three shift-and-XOR steps, so a body depends on its path alone and differs between paths.
    std::string body(size, '\0');
    uint32_t x = 2166136261u;
    for (char c : path) x = (x ^ static_cast<uint8_t>(c)) * 16777619u;
    for (auto& b : body) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    return body;
}

// Serves BlockBody for the requested path; a size other than kRandomBlockSize yields a
// wrong-length block.
FakeHttpServer::Handler Blocks(size_t size = kRandomBlockSize) {
    return [size](const httplib::Request& req, httplib::Response& res) {
        res.set_content(BlockBody(req.path, size), "application/octet-stream");
    };
}

class RandomBlocksTest : public ::testing::Test {
protected:
    // Every four-digit block path gets a full block by default, so a test that needs a failure
    // registers its own handler for one path.
    void SetUp() override { server.On("GET", "/dat/[0-9]{4}\\.dat", Blocks()); }
    void TearDown() override {}

    // A run whose block numbers are scripted (Next(1, 1000) draws, repeats included).
    std::unique_ptr<TNetKeyRun> ScriptedRun(std::vector<int32_t> draws) {
        // scriptedRange supplies the draws in order, and the factory hands out this one source
        // each time it is called.
        auto random = std::make_shared<TFakeRandom>(5);
        for (int32_t d : draws) random->scriptedRange.push_back(d);
        return std::make_unique<TNetKeyRun>(baseUrl, http, [random] { return random; });
    }

    // server must be declared before baseUrl: members are initialised in declaration order, and
    // baseUrl reads server.BaseUrl().
    FakeHttpServer server;
    // The trailing slash is dropped when URLs are built, as
    // MakeKeyRatesAndStretchesTheKeysMaterial checks.
    const std::string baseUrl = server.BaseUrl() + "/";
    zd::HttpClient http;
};

}  // namespace

// Numbers are zero-padded to four digits; 0 and 10000 raise out_of_range.
TEST(RandomBlockPath, FourDigitsWithLeadingZeros) {
    EXPECT_EQ(RandomBlockPath(7), "/dat/0007.dat");
    EXPECT_EQ(RandomBlockPath(1), "/dat/0001.dat");
    EXPECT_EQ(RandomBlockPath(999), "/dat/0999.dat");
    EXPECT_THROW(RandomBlockPath(0), std::out_of_range);
    EXPECT_THROW(RandomBlockPath(10000), std::out_of_range);
}

TEST(RandomBlockPath, DefaultServerAndMessages) {
    EXPECT_EQ(RandomBlockUrl(kDefaultRandomServerUrl, 42), std::string(kDefaultRandomServerUrl) + "/dat/0042.dat");
    // Ok has no message, so the empty string.
    EXPECT_EQ(BlockDownloadMessage(TBlockDownloadResult::Ok), "");
    EXPECT_EQ(BlockDownloadMessage(TBlockDownloadResult::DownloadFailed),
              "Failed to download file with basic random data.");
    EXPECT_EQ(BlockDownloadMessage(TBlockDownloadResult::WrongSize),
              "The size of the data received from the network does not match the expected size.");
    EXPECT_EQ(BlockDownloadMessage(TBlockDownloadResult::ReadFailed), "Failed to read file with basic random data");
}

TEST_F(RandomBlocksTest, FourDistinctBlocksFetchedInDrawOrder) {
    // Repeated draws are skipped: 7, 7, 999, 1, 999, 500 gives 7, 999, 1, 500.
    auto run = ScriptedRun({7, 7, 999, 1, 999, 500});
    run->ChooseBlockNumbers();
    EXPECT_EQ(run->BlockNumbers(), (std::array<int, 4>{7, 999, 1, 500}));
    // Blocks are fetched in index order; the count grows by one per block and the pool is complete
    // only after the fourth.
    for (int i = 0; i < kRandomBlockCount; ++i) {
        EXPECT_FALSE(run->PoolComplete());
        ASSERT_EQ(run->DownloadBlock(i), TBlockDownloadResult::Ok) << i;
        EXPECT_EQ(run->BlocksDownloaded(), i + 1);
    }
    EXPECT_TRUE(run->PoolComplete());
    const std::vector<std::string> paths = {"/dat/0007.dat", "/dat/0999.dat", "/dat/0001.dat", "/dat/0500.dat"};
    EXPECT_EQ(server.Paths(), paths);
    std::string joined;
    for (const auto& p : paths) joined += BlockBody(p);
    // The pool is the four bodies joined in draw order; the comparison matches char bytes of the
    // body against uint8_t bytes of the pool.
    ASSERT_EQ(run->Pool().size(), 4 * kRandomBlockSize);
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), run->Pool().begin(),
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
}

TEST_F(RandomBlocksTest, RealSourceDrawsFourDistinctNumbersInRange) {
    for (int round = 0; round < 20; ++round) {
        // Uses the run's own random source; only the chosen numbers are checked, with no download.
        TNetKeyRun run(baseUrl, http);
        run.ChooseBlockNumbers();
        auto numbers = run.BlockNumbers();
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(numbers[i], 1);
            EXPECT_LE(numbers[i], 999);
            for (int j = 0; j < i; ++j) EXPECT_NE(numbers[i], numbers[j]);
        }
    }
}

TEST_F(RandomBlocksTest, FailuresOfOneDownload) {
    // A status of 200 with the wrong length gives WrongSize, while any other status fails the
    // download even when the body is a full block.
    struct Case {
        const char* name;
        FakeHttpServer::Handler handler;
        TBlockDownloadResult expected;
    } cases[] = {
        {"one byte short", Blocks(kRandomBlockSize - 1), TBlockDownloadResult::WrongSize},
        {"one byte long", Blocks(kRandomBlockSize + 1), TBlockDownloadResult::WrongSize},
        {"empty 200", FakeHttpServer::Status(200), TBlockDownloadResult::WrongSize},
        {"201 with a full block", FakeHttpServer::Status(201, std::string(kRandomBlockSize, 'x')),
         TBlockDownloadResult::DownloadFailed},
        {"204", FakeHttpServer::Status(204), TBlockDownloadResult::DownloadFailed},
        {"404", FakeHttpServer::Status(404, "no"), TBlockDownloadResult::DownloadFailed},
        {"500 with a full block", FakeHttpServer::Status(500, std::string(kRandomBlockSize, 'x')),
         TBlockDownloadResult::DownloadFailed},
        {"dropped connection", FakeHttpServer::Drop(65536, kRandomBlockSize), TBlockDownloadResult::DownloadFailed},
    };
    for (auto& c : cases) {
        // Clearing recorded requests keeps Paths to the two requests of the current case.
        server.ClearRequests();
        // The second block fails; the first arrives.
        server.On("GET", "/dat/0002\\.dat", c.handler);
        auto run = ScriptedRun({1, 2, 3, 4});
        run->ChooseBlockNumbers();
        ASSERT_EQ(run->DownloadBlock(0), TBlockDownloadResult::Ok) << c.name;
        EXPECT_EQ(run->DownloadBlock(1), c.expected) << c.name;
        EXPECT_FALSE(run->PoolComplete()) << c.name;
        EXPECT_EQ(run->BlocksDownloaded(), 1) << c.name;
        EXPECT_EQ(run->Pool().size(), kRandomBlockSize) << c.name;
        EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/dat/0001.dat", "/dat/0002.dat"})) << c.name;
        // The failed block leaves the pool incomplete, so MakeKey refuses with logic_error.
        EXPECT_THROW(run->MakeKey(1, 1), std::logic_error) << c.name;
    }
}

TEST_F(RandomBlocksTest, AnEndlessBodyIsCutOffAfterOneBlock) {
    // A faulty server streams without end; the download stops soon after one block's
    // worth instead of taking up to the general cap (64 MiB) into memory.
    std::signal(SIGPIPE, SIG_IGN);  // the server writes on after the client hangs up
    // The counter is shared by the handler's copies and the test; the atomic covers its update
    // inside the server and its read by the test.
    auto sent = std::make_shared<std::atomic<size_t>>(0);
    constexpr size_t kServerLimit = 256u << 20;  // the server gives up by itself
    server.On("GET", "/dat/0002\\.dat", [sent](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [sent](size_t, httplib::DataSink& sink) {
            static const std::string chunk(65536, 'e');
            // The provider stops when the client has gone and the write fails, or after
            // kServerLimit bytes, so the server does not stream forever.
            if (*sent >= kServerLimit || !sink.write(chunk.data(), chunk.size())) return false;
            *sent += chunk.size();
            return true;
        });
    });
    auto run = ScriptedRun({2, 3, 4, 5});
    run->ChooseBlockNumbers();
    // An overlong body counts as WrongSize and the block is not added.
    EXPECT_EQ(run->DownloadBlock(0), TBlockDownloadResult::WrongSize);
    EXPECT_EQ(run->BlocksDownloaded(), 0);
    // 16 MiB leaves room for data in flight after the client stops, yet stays far below the 64 MiB
    // cap.
    EXPECT_LT(sent->load(), size_t{16} << 20);
}

TEST_F(RandomBlocksTest, SlowAnswerWithShortTimeOutFails) {
    // The block's answer comes only when the test ends: the download (the only request)
    // runs into its time-out on any machine.
    http.SetTimeoutMs(150);
    server.On("GET", "/dat/0003\\.dat", server.Held(Blocks()));
    auto run = ScriptedRun({3, 4, 5, 6});
    run->ChooseBlockNumbers();
    EXPECT_EQ(run->DownloadBlock(0), TBlockDownloadResult::DownloadFailed);
}

TEST_F(RandomBlocksTest, NoServerAndThrowingGetterFail) {
    // Nothing is expected to listen on loopback port 1, so the refused connection must map to
    // DownloadFailed.
    TNetKeyRun refused("http://127.0.0.1:1", http);
    refused.ChooseBlockNumbers();
    EXPECT_EQ(refused.DownloadBlock(0), TBlockDownloadResult::DownloadFailed);

    auto random = std::make_shared<TFakeRandom>(1);
    // The getter's exception must come back as DownloadFailed instead of leaving DownloadBlock.
    TNetKeyRun throwing(
        baseUrl, [](const std::string&) -> zd::HttpResponse { throw std::runtime_error("boom"); },
        [random] { return random; });
    throwing.ChooseBlockNumbers();
    EXPECT_EQ(throwing.DownloadBlock(0), TBlockDownloadResult::DownloadFailed);
}

TEST_F(RandomBlocksTest, StepsMustComeInOrder) {
    auto run = ScriptedRun({1, 2, 3, 4});
    EXPECT_THROW(run->DownloadBlock(0), std::logic_error);  // numbers not chosen
    run->ChooseBlockNumbers();
    EXPECT_THROW(run->DownloadBlock(1), std::logic_error);  // block 0 first
    EXPECT_THROW(run->MakeKey(1, 1), std::logic_error);     // pool incomplete
}

TEST_F(RandomBlocksTest, MakeKeyRatesAndStretchesTheKeysMaterial) {
    auto random = std::make_shared<TFakeRandom>(8);
    for (int32_t d : {10, 20, 30, 40}) random->scriptedRange.push_back(d);
    std::vector<std::string> urls;
    TNetKeyRun run(
        baseUrl,
        [&](const std::string& url) {
            urls.push_back(url);
            return http.Get(url);
        },
        [random] { return random; });
    run.ChooseBlockNumbers();
    for (int i = 0; i < kRandomBlockCount; ++i) ASSERT_EQ(run.DownloadBlock(i), TBlockDownloadResult::Ok);
    EXPECT_EQ(urls.front(), server.BaseUrl() + "/dat/0010.dat");  // trailing '/' of the base URL dropped

    int pumps = 0;
    // One pump means the key came from a single attempt.
    TGeneratedKey key = run.MakeKey(1, 1, [&] { ++pumps; });
    ASSERT_EQ(key.KeyHex.size(), 64u);
    for (char c : key.KeyHex) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    EXPECT_TRUE(InRangeSecp256k1(HexToBytes(key.KeyHex)));
    EXPECT_EQ(pumps, 1);
    // Key 1 uses the parts {0, 1, 2, 4} of the pool.
    TBytes material = CombinePartsByNumber(run.Pool(), 1);
    // MakeKey's rate must be that of the same combined material that is stretched into the key.
    EXPECT_EQ(key.Rate.MinPercent, RateMaterial(material).MinPercent);
    EXPECT_GT(key.Rate.MinPercent, 99.0);
    // Picks index the 131072-byte material.
    for (int32_t arg : random->nextMaxArgs) ASSERT_EQ(arg, static_cast<int32_t>(kRandomBlockSize));

    // Key 2 uses other parts and new draws, so its key differs.
    EXPECT_NE(run.MakeKey(2, 1).KeyHex, key.KeyHex);
    // Key numbers 0 and 1820 are rejected with out_of_range.
    EXPECT_THROW(run.MakeKey(0, 1), std::out_of_range);
    EXPECT_THROW(run.MakeKey(1820, 1), std::out_of_range);
}

TEST_F(RandomBlocksTest, FaultyNumberSourcesRaiseInsteadOfHanging) {
    // Draws 0 and 1000 lie outside 1 to 999 and raise out_of_range; a source that always draws 9
    // can never give four distinct numbers and must stop with runtime_error rather than loop.
    struct Case {
        const char* name;
        std::vector<int32_t> draws;
        bool outOfRange;
    } cases[] = {
        {"zero", {5, 0}, true}, {"1000", {1000}, true}, {"always the same", std::vector<int32_t>(10001, 9), false}};
    for (const auto& c : cases) {
        auto run = ScriptedRun(c.draws);
        if (c.outOfRange) {
            EXPECT_THROW(run->ChooseBlockNumbers(), std::out_of_range) << c.name;
        } else {
            EXPECT_THROW(run->ChooseBlockNumbers(), std::runtime_error) << c.name;
        }
        // After a failed choice, downloads stay refused and no request ever reaches the server.
        EXPECT_THROW(run->DownloadBlock(0), std::logic_error) << c.name;
        EXPECT_EQ(server.RequestCount(), 0u) << c.name;
    }
}
