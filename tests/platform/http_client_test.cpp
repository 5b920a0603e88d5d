// The libcurl client against a local fake server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/Http.h"
#include "platform/Settings.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TempDir.h"

using zd::HttpClient;
using zd::HttpError;
using zd::HttpResponse;

TEST(HttpClient, GetReturnsStatusBodyAndHeadersAndSendsRequestHeaders) {
    FakeHttpServer server;
    server.On("GET", "/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Answer", "42");
        res.set_content(std::string("a\0b", 3), "application/octet-stream");
    });
    server.On("GET", "/echo", FakeHttpServer::Echo());

    HttpClient client;
    HttpResponse hello = client.Get(server.BaseUrl() + "/hello");
    EXPECT_EQ(hello.status, 200);
    EXPECT_TRUE(hello.IsSuccess());
    EXPECT_EQ(hello.body, std::string("a\0b", 3));  // binary-safe
    EXPECT_EQ(hello.Header("x-answer"), "42");
    EXPECT_EQ(hello.Header("X-ANSWER"), "42");
    EXPECT_EQ(hello.Header("content-type"), "application/octet-stream");
    EXPECT_EQ(hello.Header("missing"), "");

    HttpResponse echo = client.Get(server.BaseUrl() + "/echo?apikey=K1&module=account",
                                   {{"X-Custom", "one"}, {"Accept", "application/json"}});
    EXPECT_NE(echo.body.find("method GET"), std::string::npos);
    EXPECT_NE(echo.body.find("header X-Custom: one"), std::string::npos);
    EXPECT_NE(echo.body.find("header Accept: application/json"), std::string::npos);
    EXPECT_NE(echo.body.find("header User-Agent: ZaviruDuza/1.0"), std::string::npos);
    HttpResponse ownAgent = client.Get(server.BaseUrl() + "/echo", {{"User-Agent", "probe"}});
    EXPECT_NE(ownAgent.body.find("header User-Agent: probe"), std::string::npos);
    EXPECT_EQ(ownAgent.body.find("ZaviruDuza"), std::string::npos);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, "/echo");
    EXPECT_EQ(requests[1].params["apikey"], "K1");
    EXPECT_EQ(requests[1].params["module"], "account");
}

TEST(HttpClient, PostSendsBodyAndContentType) {
    FakeHttpServer server;
    server.On("POST", "/rpc", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 201;
        res.set_content("got " + req.get_header_value("Content-Type") + " " + req.body, "text/plain");
    });
    HttpClient client;
    const std::string json = R"({"jsonrpc":"2.0","id":1,"method":"getBalance"})";
    HttpResponse r = client.Post(server.BaseUrl() + "/rpc", json, {{"Content-Type", "application/json"}});
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, "got application/json " + json);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, json);

    // An empty body is still a POST.
    HttpResponse empty = client.Post(server.BaseUrl() + "/rpc", "", {{"Content-Type", "application/json"}});
    EXPECT_EQ(empty.body, "got application/json ");
}

TEST(HttpClient, ErrorStatusesAreReturnedNotThrown) {
    FakeHttpServer server;
    server.On("GET", "/s/204", FakeHttpServer::Status(204));
    server.On("GET", "/s/404", FakeHttpServer::Status(404, "nothing here"));
    server.On("GET", "/s/500", FakeHttpServer::Status(500, "{\"error\":1}", "application/json"));
    HttpClient client;
    struct Case {
        const char* path;
        long status;
        const char* body;
        bool success;
    } cases[] = {{"/s/204", 204, "", true},
                 {"/s/404", 404, "nothing here", false},
                 {"/s/500", 500, "{\"error\":1}", false},
                 {"/unknown", 404, "not found", false}};
    for (const auto& c : cases) {
        HttpResponse r = client.Get(server.BaseUrl() + c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
        EXPECT_EQ(r.IsSuccess(), c.success) << c.path;
    }
}

TEST(HttpClient, TransportFailuresRaiseWithoutNamingTheUrl) {
    FakeHttpServer server;
    server.On("GET", "/drop", FakeHttpServer::Drop(1000, 131072));
    server.On("GET", "/slow", server.Held(FakeHttpServer::Body("late")));  // answered when the server stops
    // Redirects are followed to https only: a redirect to plain http is refused.
    server.On("GET", "/moved", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.BaseUrl() + "/elsewhere", 301);
    });
    server.On("GET", "/elsewhere", FakeHttpServer::Body("downgraded"));
    const std::string secret = "?apikey=SECRET123";

    HttpClient client;
    // Only the held answer runs into its time-out; the others fail as they should long
    // before theirs.
    struct Case {
        std::string url;
        const char* what;
        long timeoutMs;
    } cases[] = {{server.BaseUrl() + "/drop" + secret, "dropped", 5000},
                 {server.BaseUrl() + "/slow" + secret, "time-out", 150},
                 {server.BaseUrl() + "/moved" + secret, "redirect to http", 5000}};
    for (const auto& c : cases) {
        client.SetTimeoutMs(c.timeoutMs);
        try {
            client.Get(c.url);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const HttpError& e) {
            EXPECT_EQ(std::string(e.what()).find("SECRET123"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
        }
    }

    // Nothing listens on the port any more.
    const std::string base = server.BaseUrl();
    server.Stop();
    EXPECT_THROW(client.Get(base + "/drop"), HttpError);
    EXPECT_THROW(client.Post(base + "/drop", "{}", {{"Content-Type", "application/json"}}), HttpError);
    // Not a protocol this client speaks.
    EXPECT_THROW(client.Get("file:///etc/hostname"), HttpError);
}

TEST(HttpClient, TimeOutsComeFromSettingsAndBodySizeIsCapped) {
    auto& settings = zd::Settings::Instance();
    {
        HttpClient defaults;
        EXPECT_EQ(defaults.ConnectTimeoutMs(), zd::kDefaultHttpConnectTimeoutMs);
        EXPECT_EQ(defaults.TimeoutMs(), zd::kDefaultHttpTimeoutMs);
    }
    settings.Set("http_connect_timeout_ms", "1234");
    settings.Set("http_timeout_ms", "150");
    HttpClient configured;
    settings.Remove("http_connect_timeout_ms");
    settings.Remove("http_timeout_ms");
    EXPECT_EQ(configured.ConnectTimeoutMs(), 1234);
    EXPECT_EQ(configured.TimeoutMs(), 150);

    FakeHttpServer server;
    server.On("GET", "/slow", server.Held(FakeHttpServer::Body("late")));  // answered when the server stops
    server.On("GET", "/big", FakeHttpServer::Body(std::string(5000, 'x')));
    EXPECT_THROW(configured.Get(server.BaseUrl() + "/slow"), HttpError);

    HttpClient capped;
    capped.SetMaxBodyBytes(4999);
    EXPECT_THROW(capped.Get(server.BaseUrl() + "/big"), zd::HttpBodyTooLargeError);
    capped.SetMaxBodyBytes(5000);
    EXPECT_EQ(capped.Get(server.BaseUrl() + "/big").body.size(), 5000u);
    // A call's own cap holds for that call only.
    server.On("POST", "/big", FakeHttpServer::Body(std::string(5000, 'x')));
    EXPECT_THROW(capped.Get(server.BaseUrl() + "/big", {}, 4999), zd::HttpBodyTooLargeError);
    EXPECT_THROW(capped.Post(server.BaseUrl() + "/big", "{}", {}, 4999), zd::HttpBodyTooLargeError);
    EXPECT_EQ(capped.Post(server.BaseUrl() + "/big", "{}", {}, 5000).body.size(), 5000u);
    EXPECT_EQ(capped.Get(server.BaseUrl() + "/big").body.size(), 5000u);
}

TEST(HttpClient, LoopbackIsNeverProxied) {
    FakeHttpServer server;
    server.On("GET", "/direct", FakeHttpServer::Body("direct"));
    ScopedEnv httpProxy("http_proxy", "http://127.0.0.1:1");
    ScopedEnv httpsProxy("HTTPS_PROXY", "http://127.0.0.1:1");
    ScopedEnv noProxy("no_proxy", "example.test");
    HttpClient client;
    EXPECT_EQ(client.Get(server.BaseUrl() + "/direct").body, "direct");
}

// A TLS server with a self-signed certificate: the client must refuse it.
TEST(HttpClient, HttpsVerifiesThePeer) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl is not installed";
    TempDir dir;
    const std::string cert = (dir.path() / "cert.pem").string();
    const std::string key = (dir.path() / "key.pem").string();
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    HttpClient client;
    client.SetTimeoutMs(5000);
    try {
        client.Get("https://127.0.0.1:" + std::to_string(port) + "/");
        ADD_FAILURE() << "a self-signed certificate was accepted";
    } catch (const HttpError& e) {
        EXPECT_NE(std::string(e.what()).find("verification"), std::string::npos) << e.what();
    }
    server.stop();
    thread.join();
}

// Bodies without a Content-Length (chunked) grow in steps; every byte must arrive in
// order, whatever the chunk sizes, up to the size cap.
TEST(HttpClient, ChunkedBodiesArriveWhole) {
    std::string expected(131072 + 77, '\0');
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>((i * 131) ^ (i >> 8));
    FakeHttpServer server;
    for (size_t chunk : {1000u, 4096u, 65536u}) {
        server.On("GET", "/chunked/" + std::to_string(chunk),
                  [expected, chunk](const httplib::Request&, httplib::Response& res) {
                      res.set_chunked_content_provider("application/octet-stream",
                                                       [expected, chunk](size_t offset, httplib::DataSink& sink) {
                                                           if (offset >= expected.size()) {
                                                               sink.done();
                                                               return true;
                                                           }
                                                           const size_t n = std::min(chunk, expected.size() - offset);
                                                           sink.write(expected.data() + offset, n);
                                                           return true;
                                                       });
                  });
    }
    HttpClient client;
    for (size_t chunk : {1000u, 4096u, 65536u}) {
        HttpResponse r = client.Get(server.BaseUrl() + "/chunked/" + std::to_string(chunk));
        EXPECT_EQ(r.status, 200) << chunk;
        EXPECT_TRUE(r.Header("content-length").empty()) << chunk;
        EXPECT_TRUE(r.body == expected) << chunk << ": " << r.body.size() << " bytes";
    }
    HttpClient capped;
    capped.SetMaxBodyBytes(expected.size() - 1);
    EXPECT_THROW(capped.Get(server.BaseUrl() + "/chunked/4096"), HttpError);
    capped.SetMaxBodyBytes(expected.size());
    EXPECT_EQ(capped.Get(server.BaseUrl() + "/chunked/4096").body.size(), expected.size());
}

TEST(HttpClient, RequestTextMethodsStatusesAndFailures) {
    FakeHttpServer server;
    server.On("GET", "/echo", FakeHttpServer::Echo());
    server.On("POST", "/echo", FakeHttpServer::Echo());
    server.On("GET", "/refused", FakeHttpServer::Status(500, "busy"));
    HttpClient client;
    std::string answer = "stale";

    EXPECT_TRUE(zd::HttpRequestText(client, "gEt", server.BaseUrl() + "/echo", "ignored", answer));
    EXPECT_NE(answer.find("method GET"), std::string::npos);
    EXPECT_NE(answer.find("body \n"), std::string::npos) << "GET sends no body";
    EXPECT_NE(answer.find("header Content-Type: application/json"), std::string::npos);
    EXPECT_TRUE(zd::HttpRequestText(client, "post", server.BaseUrl() + "/echo", "{\"a\":1}", answer));
    EXPECT_NE(answer.find("method POST"), std::string::npos);
    EXPECT_NE(answer.find("body {\"a\":1}"), std::string::npos);

    EXPECT_FALSE(zd::HttpRequestText(client, "GET", server.BaseUrl() + "/refused", "", answer));
    EXPECT_EQ(answer, "busy") << "the body of a failed status is kept";
    size_t before = server.RequestCount();
    EXPECT_FALSE(zd::HttpRequestText(client, "DELETE", server.BaseUrl() + "/echo", "", answer));
    EXPECT_EQ(answer, "");
    EXPECT_EQ(server.RequestCount(), before) << "another method sends nothing";

    const std::string base = server.BaseUrl();
    server.Stop();
    answer = "stale";
    EXPECT_FALSE(zd::HttpRequestText(client, "GET", base + "/echo", "", answer)) << "no exception leaves it";
    EXPECT_EQ(answer, "");
}

// A request waiting for its answer is cut when its work's abandon flag is set from another
// thread, a later one of that work is refused before it connects, and requests without
// the flag (another thread, or after the scope) are untouched.
TEST(HttpClient, AbandonedRequestsAreCutAndLaterOnesRefused) {
    FakeHttpServer server;
    std::atomic<int> arrived{0};
    server.On("GET", "/held", server.Held(FakeHttpServer::Body("late")));
    server.On("GET", "/seen", [&](const httplib::Request&, httplib::Response& res) {
        ++arrived;
        res.set_content("ok", "text/plain");
    });
    zd::Settings::Instance().Set(zd::kHttpTimeoutKey, "600000");  // only the cut ends the wait
    HttpClient client;
    zd::Settings::Instance().Remove(zd::kHttpTimeoutKey);
    auto abandon = std::make_shared<zd::RequestAbandon>();
    std::string cut, refused;
    std::thread work([&] {
        zd::ScopedRequestAbandon scope(abandon);
        try {
            client.Get(server.BaseUrl() + "/held");
        } catch (const zd::HttpAbandonedError& error) {
            cut = error.what();
        }
        try {
            client.Get(server.BaseUrl() + "/seen");
        } catch (const zd::HttpAbandonedError& error) {
            refused = error.what();
        }
    });
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a fault's bound
    while (server.RequestCount() == 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server.RequestCount(), 1u) << "the held request never arrived";
    abandon->Set();
    work.join();  // returns while the held answer is still held
    EXPECT_EQ(cut, "HTTP request abandoned");
    EXPECT_EQ(refused, "HTTP request abandoned");
    EXPECT_EQ(arrived, 0);
    EXPECT_EQ(client.Get(server.BaseUrl() + "/seen").body, "ok");  // no flag on this thread
    EXPECT_EQ(arrived, 1);
}
