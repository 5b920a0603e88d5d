#pragma once
// A small synchronous HTTP(S) client over libcurl.
//
// - TLS peer and host verification are always on; there is no switch to turn them off.
//   Tests talk plain http:// to servers on 127.0.0.1.
// - Connect and total time-outs come from the settings "http_connect_timeout_ms"
//   (default 10000) and "http_timeout_ms" (default 30000), read when the client is
//   made; a caller may change them afterwards. They hold while the host name is looked
//   up too: a request does not wait past them for a name server that does not answer.
// - The User-Agent is the setting "http_user_agent" (default "ZaviruDuza/1.0").
// - Every answer that arrives is returned with its status code, headers and body,
//   whatever the status; transport failures (no connection, time-out, TLS failure,
//   connection dropped mid-answer, body above the size cap, an abandoned request) raise
//   zd::HttpError.
// - URLs and header values are never logged or put into error messages: they may carry
//   API keys.
// - A piece of work may be abandoned (its window closed) while its requests wait: see
//   RequestAbandon below.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zd {

// Request headers, sent in this order ("Name", "value").
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    long status = 0;                             // HTTP status code of the final answer
    std::string body;                            // raw body bytes
    std::map<std::string, std::string> headers;  // response headers, names in lower case
                                                 // (a repeated name keeps the last value)

    bool IsSuccess() const { return status >= 200 && status <= 299; }
    // Value of a response header by name (any case), or "" when absent.
    std::string Header(const std::string& name) const;
};

// Transport failure: the request did not produce a complete HTTP answer.
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer's body grew beyond the client's cap (SetMaxBodyBytes); the transfer was
// stopped there.
class HttpBodyTooLargeError : public HttpError {
public:
    using HttpError::HttpError;
};

// The answer of the work that made the request is no longer wanted (its window closed):
// the request was cut, or not made.
class HttpAbandonedError : public HttpError {
public:
    using HttpError::HttpError;
};

// A flag that abandons the requests of one piece of work. The work runs on a thread of its
// own with the flag installed (ScopedRequestAbandon); any thread may set it. From then on
// every request that thread makes raises HttpAbandonedError: one under way returns within
// about a second, whether it waits for its host-name lookup, its connection, its TLS
// handshake or its answer (libcurl asks at least about once a second while it waits, and
// the request never waits for a lookup that it gave up); a later one is refused before
// it starts, so it looks up no name and opens no connection. Work that must not be cut (a
// transaction being sent) runs without a flag.
class RequestAbandon {
public:
    void Set() { set_.store(true); }
    bool IsSet() const { return set_.load(); }

private:
    std::atomic<bool> set_{false};
};

// Installs flag (null: none) for the requests of the calling thread while it lives (the
// one before is restored after).
class ScopedRequestAbandon {
public:
    explicit ScopedRequestAbandon(std::shared_ptr<const RequestAbandon> flag);
    ~ScopedRequestAbandon();
    ScopedRequestAbandon(const ScopedRequestAbandon&) = delete;
    ScopedRequestAbandon& operator=(const ScopedRequestAbandon&) = delete;

private:
    std::shared_ptr<const RequestAbandon> flag_;
    const RequestAbandon* previous_;
};

// Settings keys and built-in defaults of the time-outs.
inline constexpr const char* kHttpConnectTimeoutKey = "http_connect_timeout_ms";
inline constexpr const char* kHttpTimeoutKey = "http_timeout_ms";
inline constexpr long kDefaultHttpConnectTimeoutMs = 10000;
inline constexpr long kDefaultHttpTimeoutMs = 30000;
// User-Agent sent with every request unless the caller's headers set one
// (some public APIs refuse requests without it).
inline constexpr const char* kHttpUserAgentKey = "http_user_agent";
inline constexpr const char* kDefaultHttpUserAgent = "ZaviruDuza/1.0";
// Answers larger than this are refused (HttpBodyTooLargeError), so a faulty server cannot
// exhaust memory. Each call may set the cap its answer needs (Get, Post).
inline constexpr size_t kDefaultHttpMaxBodyBytes = 64u * 1024u * 1024u;
// The cap for the JSON answers of the blockchain services: far above any answer the
// wallet asks for (balances, pages of outputs, transactions), far below the default.
inline constexpr size_t kHttpJsonAnswerMaxBytes = 4u * 1024u * 1024u;

class HttpClient {
public:
    HttpClient();  // time-outs from the settings
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void SetConnectTimeoutMs(long ms) { connectTimeoutMs_ = ms; }
    void SetTimeoutMs(long ms) { timeoutMs_ = ms; }
    // Largest body accepted; a longer one stops the transfer there (HttpBodyTooLargeError).
    void SetMaxBodyBytes(size_t bytes) { maxBodyBytes_ = bytes; }
    long ConnectTimeoutMs() const { return connectTimeoutMs_; }
    long TimeoutMs() const { return timeoutMs_; }

    // maxBodyBytes: the largest body this call accepts (0: the client's cap); a longer
    // one stops the transfer there (HttpBodyTooLargeError).
    HttpResponse Get(const std::string& url, const HttpHeaders& headers = {}, size_t maxBodyBytes = 0);
    // POST of a text body; set "Content-Type" in headers (e.g. application/json).
    HttpResponse Post(const std::string& url, const std::string& body, const HttpHeaders& headers = {},
                      size_t maxBodyBytes = 0);

private:
    HttpResponse Perform(const std::string& url, const std::string* postBody, const HttpHeaders& headers,
                         size_t maxBodyBytes);

    long connectTimeoutMs_;
    long timeoutMs_;
    std::string userAgent_;
    size_t maxBodyBytes_ = kDefaultHttpMaxBodyBytes;
};

// One JSON-typed request of the chain clients: method "get" or "post" in any letter case
// ("POST" sends body, "GET" sends none; any other method sends nothing and gives false),
// with the header "Content-Type: application/json" and an answer capped at
// kHttpJsonAnswerMaxBytes (a longer one is a failure). rawAnswer is cleared, then holds the
// answer text whenever an answer came (also for error statuses); it stays empty after a
// transport failure or an unknown method. True exactly for a status of 200 to 299. No
// exception leaves it. status, when given, gets the answer's status code (0 when no
// answer came).
bool HttpRequestText(HttpClient& http, const std::string& method, const std::string& url, const std::string& body,
                     std::string& rawAnswer, long* status = nullptr);

}  // namespace zd
