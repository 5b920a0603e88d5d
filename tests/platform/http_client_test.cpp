// The libcurl client against a local fake server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Http.h"
#include "platform/Settings.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/HeldLookup.h"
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

// ---- abandoned work ----

namespace {

constexpr int kFaultBoundMs = 60000;  // a bound that only a fault reaches

// Until ready() holds, at most the fault bound; true when it held.
bool WaitUntil(const std::function<bool()>& ready) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFaultBoundMs);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > bound) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Lookups of the held names still waiting when a test ends go on to 127.0.0.1.
struct ReleaseHeldLookups {
    ~ReleaseHeldLookups() { HeldLookup::ReleaseAll(); }
};

int PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket listening on 127.0.0.1 at a free port, with room for backlog connections
// that wait to be accepted (the kernel keeps one more than backlog).
int ListenOnLoopback(int backlog) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(fd, backlog) == 0)
        return fd;
    if (fd >= 0) close(fd);
    throw std::runtime_error("no listening socket on 127.0.0.1");
}

// A port whose connections are never made: connections never accepted fill the listening
// socket's accept queue (one place; the spare ones cover a kernel that keeps a few more),
// so the kernel drops every further SYN and a client waits, sending its SYN again now and
// then.
class FullBacklog {
public:
    FullBacklog() : listener_(ListenOnLoopback(0)), port_(PortOf(listener_)) {
        for (int i = 0; i < 3; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in address = Loopback(port_);
            if (fd < 0) throw std::runtime_error("no socket");
            fillers_.push_back(fd);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 && errno != EINPROGRESS)
                throw std::runtime_error("connect failed");
            fillerPorts_.insert(PortOf(fd));
            if (i == 0) {
                // The first is in the accept queue (the listener is readable): the queue is full.
                pollfd queued{listener_, POLLIN, 0};
                if (poll(&queued, 1, kFaultBoundMs) != 1) throw std::runtime_error("the accept queue stayed empty");
            }
        }
    }
    ~FullBacklog() {
        for (int fd : fillers_) close(fd);
        close(listener_);
    }
    FullBacklog(const FullBacklog&) = delete;
    FullBacklog& operator=(const FullBacklog&) = delete;

    int Port() const { return port_; }
    // A socket other than the fillers waits for the answer to its SYN to the port (state
    // 02, SYN_SENT, in the kernel's table of IPv4 TCP sockets).
    bool SomeoneConnecting() const {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);  // the column names
        auto portOf = [](const std::string& address) {
            return std::stoi(address.substr(address.find(':') + 1), nullptr, 16);
        };
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "02" && portOf(remote) == port_ && !fillerPorts_.count(portOf(local))) return true;
        }
        return false;
    }

private:
    int listener_;
    int port_;
    std::vector<int> fillers_;
    std::set<int> fillerPorts_;
};

// A TCP server on 127.0.0.1 that takes one connection, reads what the client sends (a
// TLS client's first handshake message) and never answers; it lets go when the client
// closes the connection or the server is destroyed.
class SilentServer {
public:
    SilentServer() : listener_(ListenOnLoopback(1)), port_(PortOf(listener_)) {
        if (pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        thread_ = std::thread([this] { Serve(); });
    }
    ~SilentServer() {
        close(stop_[1]);  // wakes the server
        thread_.join();
        close(stop_[0]);
        close(listener_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int Port() const { return port_; }
    bool HeardFromClient() const { return heard_; }

private:
    // Until fd is readable (true) or the server is destroyed (false).
    bool Readable(int fd) {
        pollfd waits[] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        return poll(waits, 2, -1) > 0 && waits[1].revents == 0;
    }
    void Serve() {
        if (!Readable(listener_)) return;
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        char buffer[4096];
        while (Readable(fd) && recv(fd, buffer, sizeof(buffer), 0) > 0) heard_ = true;
        close(fd);
    }

    int listener_;
    int port_;
    int stop_[2];
    std::atomic<bool> heard_{false};
    std::thread thread_;
};

}  // namespace

// A piece of work abandoned while its request waits is cut whatever the request waits
// for: a name server that does not answer, a connection never accepted, a TLS handshake
// never answered, an answer held back. The client's own time-outs (60 s) and the held
// lookup's release are bounds that only a fault reaches: a request the cut missed ends
// "timed out", or only once its lookup ended.
TEST(HttpClient, AbandonedRequestsAreCutWhateverTheyWaitFor) {
    ReleaseHeldLookups release;
    ScopedEnv noProxy("no_proxy", HeldLookup::kDomain);  // the held name itself is looked up
    FakeHttpServer server;
    server.On("GET", "/held", server.Held(FakeHttpServer::Body("late")));
    FullBacklog backlog;
    SilentServer silent;
    const std::string heldName = HeldLookup::NewName("cut");
    struct Stage {
        const char* what;
        std::string url;
        std::function<bool()> waiting;  // the request waits there
    } stages[] = {
        {"name lookup", "http://" + heldName + ":" + std::to_string(server.Port()) + "/held",
         [&] { return HeldLookup::Held(heldName) == 1; }},
        {"connection", "http://127.0.0.1:" + std::to_string(backlog.Port()) + "/",
         [&] { return backlog.SomeoneConnecting(); }},
        {"TLS handshake", "https://127.0.0.1:" + std::to_string(silent.Port()) + "/",
         [&] { return silent.HeardFromClient(); }},
        {"answer", server.BaseUrl() + "/held", [&] { return server.RequestCount() == 1; }},
    };
    HttpClient client;
    client.SetConnectTimeoutMs(kFaultBoundMs);
    client.SetTimeoutMs(kFaultBoundMs);
    for (const auto& stage : stages) {
        auto abandon = std::make_shared<zd::RequestAbandon>();
        std::string outcome = "no error";
        std::thread work([&] {
            zd::ScopedRequestAbandon scope(abandon);
            try {
                client.Get(stage.url);
            } catch (const HttpError& error) {
                outcome = error.what();
            }
        });
        EXPECT_TRUE(WaitUntil(stage.waiting)) << stage.what << ": the request never got there";
        abandon->Set();
        work.join();
        EXPECT_EQ(outcome, "HTTP request abandoned") << stage.what;
    }
    EXPECT_EQ(HeldLookup::Ended(heldName), 0u) << "the cut request waited for its name lookup to end";
}

// A request that runs into its time-out while its name lookup is held returns then, not
// when the lookup ends: no flag is needed for that.
TEST(HttpClient, TimeOutDoesNotWaitForTheNameLookup) {
    ReleaseHeldLookups release;
    ScopedEnv noProxy("no_proxy", HeldLookup::kDomain);
    HttpClient client;
    client.SetTimeoutMs(150);
    const std::string name = HeldLookup::NewName("timeout");
    try {
        client.Get("http://" + name + ":1/");
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        EXPECT_STREQ(error.what(), "HTTP request timed out");
    }
    EXPECT_EQ(HeldLookup::Ended(name), 0u) << "the request waited for its name lookup to end";
}

// Once the flag is set, the work's next request is refused before it starts: no name is
// looked up, no connection made. Requests without the flag (another thread, or the same
// thread after the scope) are untouched.
TEST(HttpClient, RequestsOfAbandonedWorkAreRefusedBeforeTheyStart) {
    ReleaseHeldLookups release;
    ScopedEnv noProxy("no_proxy", HeldLookup::kDomain);
    FakeHttpServer server;
    std::atomic<int> arrived{0};
    server.On("GET", "/seen", [&](const httplib::Request&, httplib::Response& res) {
        ++arrived;
        res.set_content("ok", "text/plain");
    });
    const std::string name = HeldLookup::NewName("refused");
    HttpClient client;
    auto abandon = std::make_shared<zd::RequestAbandon>();
    abandon->Set();
    std::string byName, byAddress, afterScope;
    std::thread work([&] {
        {
            zd::ScopedRequestAbandon scope(abandon);
            try {
                client.Get("http://" + name + ":" + std::to_string(server.Port()) + "/seen");
            } catch (const zd::HttpAbandonedError& error) {
                byName = error.what();
            }
            try {
                client.Get(server.BaseUrl() + "/seen");
            } catch (const zd::HttpAbandonedError& error) {
                byAddress = error.what();
            }
        }
        try {
            afterScope = client.Get(server.BaseUrl() + "/seen").body;
        } catch (const HttpError& error) {
            afterScope = error.what();
        }
    });
    work.join();
    EXPECT_EQ(byName, "HTTP request abandoned");
    EXPECT_EQ(HeldLookup::Asked(name), 0u) << "the refused request looked its name up";
    EXPECT_EQ(byAddress, "HTTP request abandoned");
    EXPECT_EQ(afterScope, "ok");
    EXPECT_EQ(client.Get(server.BaseUrl() + "/seen").body, "ok");  // no flag on this thread
    EXPECT_EQ(arrived, 2);
}
