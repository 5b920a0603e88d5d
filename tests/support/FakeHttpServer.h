#pragma once
// A small HTTP server on 127.0.0.1 for network tests (header-only, cpp-httplib).
//
//   FakeHttpServer server;                       // listens on a free port at once
//   FakeHttpServer fixed(8090);                  // or on the port given
//   server.On("GET", "/dat/.*", FakeHttpServer::Body(std::string(131072, 'x')));
//   std::string base = server.BaseUrl();         // "http://127.0.0.1:PORT"
//   ... run the client against base ...
//   server.Requests();  server.Paths();          // what was asked for, in order
//
// Routes can be added or replaced at any time (also while requests run): the route added
// last that matches the method and the whole path wins; no match answers 404.
// Ready-made handlers cover the failure cases of client tests: a status with or without
// a body, a connection dropped in the middle of the answer, an answer held back until
// the test releases it (for a client's time-out, however slow the machine).
//
// Stop() (also at destruction) ends the server: held answers are released, then every
// handler has returned before it comes back. A fake whose handlers use its own members
// (FakeExplorer, FakeSolanaRpc, FakeBtcExplorer) calls it in its destructor, on its own
// server or a shared one, so that no handler runs on a fake that is being destroyed: a
// client that gave up on a request may leave its handler running, or still to start.
// cpp-httplib comes with its compile definitions from the target zd_test_httplib
// (tests/CMakeLists.txt): Debian's compiled library, whose ABI depends on them, or, in the
// ThreadSanitizer tree, the library's header-only form. Link it in the test's
// CMakeLists.txt:
//   zd_gtest(<area>_tests LIBS ... zd_test_httplib)
#if !defined(ZD_TEST_HTTPLIB) || !defined(CPPHTTPLIB_OPENSSL_SUPPORT)
#error "FakeHttpServer.h needs cpp-httplib's compile definitions: link zd_test_httplib (see the comment above)"
#endif
// GCC 12, at -O1 with sanitizers, warns that std::regex's compiler may copy an
// uninitialised std::function (-Wmaybe-uninitialized in std_function.h, from
// regex_automaton.h): a false positive in the standard library's own code, which
// cpp-httplib and the routes below instantiate. GCC honours a pragma where the template's
// code was read, so the warning is off for <httplib.h> and <regex> only, read first here
// (a test that includes <regex> before this header brings it back); the code below keeps
// every warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <httplib.h>
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Gate.h"

class FakeHttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    struct Request {
        std::string method;
        std::string path;                            // without the query
        std::map<std::string, std::string> params;   // query parameters
        std::map<std::string, std::string> headers;  // as sent (names as httplib gives them)
        std::string body;
    };

    // port 0 takes any free port.
    explicit FakeHttpServer(int port = 0) {
        Handler dispatch = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
        server_.Get(".*", dispatch);
        server_.Post(".*", dispatch);
        server_.Put(".*", dispatch);
        server_.Delete(".*", dispatch);
        if (port == 0) {
            port_ = server_.bind_to_any_port("127.0.0.1");
        } else if (server_.bind_to_port("127.0.0.1", port)) {
            port_ = port;
        }
        if (port_ <= 0) {
            throw std::runtime_error(port == 0 ? "FakeHttpServer: no free port on 127.0.0.1"
                                               : "FakeHttpServer: cannot listen on 127.0.0.1:" + std::to_string(port));
        }
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_.is_running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                Stop();
                throw std::runtime_error("FakeHttpServer: server did not start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~FakeHttpServer() { Stop(); }
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // Releases held answers, stops listening and waits until every handler has returned.
    // Calling it again does nothing.
    void Stop() {
        held_->Open();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // Called after each answer with the request and the response (set it before the
    // first request arrives).
    void SetLogger(httplib::Logger logger) { server_.set_logger(std::move(logger)); }

    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // method: "GET", "POST", "PUT", "DELETE"; pathRegex must match the whole path.
    void On(const std::string& method, const std::string& pathRegex, Handler handler) {
        std::lock_guard<std::mutex> guard(lock_);
        routes_.push_back(Route{method, std::regex(pathRegex), std::move(handler)});
    }
    void ClearRoutes() {
        std::lock_guard<std::mutex> guard(lock_);
        routes_.clear();
    }

    std::vector<Request> Requests() const {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }
    std::vector<std::string> Paths() const {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::string> paths;
        for (const auto& r : requests_) paths.push_back(r.path);
        return paths;
    }
    size_t RequestCount() const {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_.size();
    }
    void ClearRequests() {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.clear();
    }

    // ---- ready-made handlers ----

    // Status with a body (none for 204 and 304, which carry no body by definition).
    static Handler Status(int status, std::string body = std::string(), std::string contentType = "text/plain") {
        return [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            if (!body.empty()) res.set_content(body, contentType);
        };
    }

    // 200 with the body.
    static Handler Body(std::string body, std::string contentType = "application/octet-stream") {
        return Status(200, std::move(body), std::move(contentType));
    }

    // 200 announcing announcedLength bytes, sending only the first bytesBeforeDrop of
    // body (repeated as needed), then closing the connection.
    static Handler Drop(size_t bytesBeforeDrop, size_t announcedLength, char fill = 'r') {
        return [=](const httplib::Request&, httplib::Response& res) {
            res.status = 200;
            auto sent = std::make_shared<size_t>(0);
            res.set_content_provider(announcedLength, "application/octet-stream",
                                     [=](size_t, size_t, httplib::DataSink& sink) {
                                         if (*sent >= bytesBeforeDrop) return false;  // drop
                                         std::string chunk(bytesBeforeDrop - *sent, fill);
                                         sink.write(chunk.data(), chunk.size());
                                         *sent += chunk.size();
                                         return true;
                                     });
        };
    }

    // Answers as inner does once Release() is called or the server stops, and not before:
    // a request that must run into the client's time-out does so on any machine, and the
    // end of the test does not wait for it. Every other request of such a test runs with a
    // time-out of seconds. (After a minute, far beyond any time-out a test sets, it answers
    // anyway: a client that ignores its time-out then fails its test instead of hanging it.)
    Handler Held(Handler inner) {
        return [gate = held_, inner = std::move(inner)](const httplib::Request& req, httplib::Response& res) {
            gate->WaitFor(std::chrono::minutes(1));
            inner(req, res);
        };
    }
    // Lets held answers go (final: later held requests are answered at once).
    void Release() { held_->Open(); }

    // Answers with the request's method, path, body and headers echoed as plain text
    // lines ("method GET", "path /x", "body ...", "header Name: value"), status 200.
    static Handler Echo() {
        return [](const httplib::Request& req, httplib::Response& res) {
            std::string text = "method " + req.method + "\npath " + req.path + "\nbody " + req.body + "\n";
            for (const auto& [name, value] : req.headers) text += "header " + name + ": " + value + "\n";
            res.set_content(text, "text/plain");
        };
    }

private:
    struct Route {
        std::string method;
        std::regex path;
        Handler handler;
    };

    void Dispatch(const httplib::Request& req, httplib::Response& res) {
        Handler handler;
        {
            std::lock_guard<std::mutex> guard(lock_);
            Request record;
            record.method = req.method;
            record.path = req.path;
            for (const auto& [k, v] : req.params) record.params[k] = v;
            for (const auto& [k, v] : req.headers) record.headers[k] = v;
            record.body = req.body;
            requests_.push_back(std::move(record));
            for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
                if (it->method == req.method && std::regex_match(req.path, it->path)) {
                    handler = it->handler;
                    break;
                }
            }
        }
        if (handler) {
            handler(req, res);
        } else {
            res.status = 404;
            res.set_content("not found", "text/plain");
        }
    }

    // What the handlers use comes first, so it outlives the server and its threads.
    mutable std::mutex lock_;
    std::vector<Route> routes_;
    std::vector<Request> requests_;
    std::shared_ptr<Gate> held_ = std::make_shared<Gate>();
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};
