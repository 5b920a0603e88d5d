#include "platform/Http.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include <curl/curl.h>

#include "platform/Bytes.h"
#include "platform/Settings.h"
#include "platform/Strings.h"

namespace zd {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Hosts never reached through a proxy: the loopback addresses (local test servers and
// tools), plus whatever the environment's no_proxy lists.
std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value && *value) {
            list += ",";
            list += value;
            break;
        }
    }
    return list;
}

void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The abandon flag of the calling thread's work, if any (ScopedRequestAbandon).
thread_local const RequestAbandon* t_abandon = nullptr;

// libcurl's progress callback, called at least about once a second while a request waits
// (for its name lookup, its connection, its TLS handshake or its answer) and more often
// while data flows: a set flag ends the transfer (CURLE_ABORTED_BY_CALLBACK).
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const RequestAbandon*>(user)->IsSet() ? 1 : 0;
}

struct Transfer {
    HttpResponse* response;
    size_t maxBody;
    bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    if (transfer->response->body.size() + bytes > transfer->maxBody) {
        transfer->tooLarge = true;
        return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
    }
    std::string& body = transfer->response->body;
    if (body.size() + bytes > body.capacity()) {
        // Grow by hand and wipe the old buffer: bodies may carry secret material (random
        // blocks), and a plain append would leave unwiped copies behind in freed memory.
        std::string grown;
        grown.reserve(std::min(transfer->maxBody, std::max(body.size() + bytes, 2 * body.capacity())));
        grown.append(body);
        SecureZero(body.data(), body.size());
        body.swap(grown);
    }
    body.append(data, bytes);
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    std::string line(data, bytes);
    // A new status line (after a redirect or a 100 Continue) starts a new header set.
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->response->headers.clear();
        return bytes;
    }
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = Lower(Trim(line.substr(0, colon)));
        std::string value = Trim(line.substr(colon + 1));
        // Room for the announced body at once: bodies may carry secret material (random
        // blocks), and a growing buffer would leave unwiped copies behind in freed memory.
        if (name == "content-length") {
            char* end = nullptr;
            unsigned long long length = std::strtoull(value.c_str(), &end, 10);
            if (end && *end == '\0' && !value.empty() && length <= transfer->maxBody)
                transfer->response->body.reserve(static_cast<size_t>(length));
        }
        transfer->response->headers[name] = value;
    }
    return bytes;
}

// A message that names the failure but never the URL (it may carry an API key).
std::string DescribeFailure(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return "HTTP request timed out";
        case CURLE_COULDNT_CONNECT: return "HTTP connection refused or unreachable";
        case CURLE_COULDNT_RESOLVE_HOST: return "HTTP host could not be resolved";
        case CURLE_PEER_FAILED_VERIFICATION: return "HTTPS certificate verification failed";
        case CURLE_SSL_CONNECT_ERROR: return "HTTPS handshake failed";
        case CURLE_GOT_NOTHING: return "HTTP server closed the connection without an answer";
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR: return "HTTP connection dropped during the answer";
        default: return std::string("HTTP request failed: ") + curl_easy_strerror(code);
    }
}

}  // namespace

ScopedRequestAbandon::ScopedRequestAbandon(std::shared_ptr<const RequestAbandon> flag)
    : flag_(std::move(flag)), previous_(t_abandon) {
    t_abandon = flag_.get();
}

ScopedRequestAbandon::~ScopedRequestAbandon() { t_abandon = previous_; }

std::string HttpResponse::Header(const std::string& name) const {
    auto found = headers.find(Lower(name));
    return found == headers.end() ? std::string() : found->second;
}

HttpClient::HttpClient()
    : connectTimeoutMs_(
          static_cast<long>(Settings::Instance().GetInt(kHttpConnectTimeoutKey, kDefaultHttpConnectTimeoutMs))),
      timeoutMs_(static_cast<long>(Settings::Instance().GetInt(kHttpTimeoutKey, kDefaultHttpTimeoutMs))),
      userAgent_(Settings::Instance().GetString(kHttpUserAgentKey, kDefaultHttpUserAgent)) {
    GlobalInitOnce();
}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::Get(const std::string& url, const HttpHeaders& headers, size_t maxBodyBytes) {
    return Perform(url, nullptr, headers, maxBodyBytes);
}

HttpResponse HttpClient::Post(const std::string& url, const std::string& body, const HttpHeaders& headers,
                              size_t maxBodyBytes) {
    return Perform(url, &body, headers, maxBodyBytes);
}

HttpResponse HttpClient::Perform(const std::string& url, const std::string* postBody, const HttpHeaders& headers,
                                 size_t maxBodyBytes) {
    const RequestAbandon* abandon = t_abandon;
    // Checked before anything goes out: the request of abandoned work asks no name server
    // and opens no connection.
    if (abandon && abandon->IsSet()) throw HttpAbandonedError("HTTP request abandoned");
    CURL* curl = curl_easy_init();
    if (!curl) throw HttpError("HTTP client could not be created");

    HttpResponse response;
    Transfer transfer{&response, maxBodyBytes != 0 ? maxBodyBytes : maxBodyBytes_};
    struct curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) {
        std::string line = name + ": " + value;
        struct curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown) {
            curl_slist_free_all(list);
            curl_easy_cleanup(curl);
            throw HttpError("HTTP client could not set a header");
        }
        list = grown;
    }

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The host name is looked up on a resolver thread of libcurl's. A request that ends
    // while the lookup still waits for a silent name server (cut by its abandon flag, or
    // at its time-out) would otherwise wait for that thread, which only the system
    // resolver's own time-outs end (many seconds); with this set, libcurl leaves the
    // thread to finish alone and free what it holds. Set for every request, not only the
    // abandonable ones: without it a time-out during such a lookup would come late too.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.c_str());  // a "User-Agent" header overrides it
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can decode
    const std::string noProxy = NoProxyList();
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs_);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    if (abandon) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<RequestAbandon*>(abandon));
    }
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);

    if (transfer.tooLarge || code != CURLE_OK) {
        // A partial answer is dropped; wipe it like a complete one would be by its user.
        SecureZero(response.body.data(), response.body.size());
        if (transfer.tooLarge) throw HttpBodyTooLargeError("HTTP answer is larger than allowed");
        if (code == CURLE_ABORTED_BY_CALLBACK) throw HttpAbandonedError("HTTP request abandoned");
        throw HttpError(DescribeFailure(code));
    }
    response.status = status;
    return response;
}

bool HttpRequestText(HttpClient& http, const std::string& method, const std::string& url, const std::string& body,
                     std::string& rawAnswer, long* status) {
    rawAnswer.clear();
    if (status) *status = 0;
    std::string upper = method;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const HttpHeaders headers = {{"Content-Type", "application/json"}};
    try {
        HttpResponse response;
        if (upper == "POST") response = http.Post(url, body, headers, kHttpJsonAnswerMaxBytes);
        else if (upper == "GET") response = http.Get(url, headers, kHttpJsonAnswerMaxBytes);
        else return false;
        rawAnswer = std::move(response.body);
        if (status) *status = response.status;
        return response.IsSuccess();
    } catch (...) {
        // No connection, name resolution, TLS, time-out, dropped or oversized answer.
        return false;
    }
}

}  // namespace zd
