#pragma once
// A proxy on 127.0.0.1 in front of a fake server, for sends whose answer never arrives.
//
//   FakeExplorer fake;
//   DroppingProxy proxy(fake.BaseUrl(), [](const DroppingProxy::Request& r) {
//       return r.target.find("action=eth_sendRawTransaction") != std::string::npos; });
//   ... point the client at proxy.BaseUrl() ...
//
// Every request is read whole and passed on to the fake, which handles and records it as
// usual. Its answer goes back to the client, except for the requests the rule selects:
// their connection is closed without a byte of answer, after the fake has taken them (the
// service received the request and the answer was lost). One request per connection.
// Needs cpp-httplib's pkg-config flags like FakeHttpServer.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/FakeHttpServer.h"

class DroppingProxy {
public:
    struct Request {
        std::string method;
        std::string target;  // path and query as sent
        std::string body;
    };
    using Rule = std::function<bool(const Request&)>;

    DroppingProxy(const std::string& backendBaseUrl, Rule drop) : backend_(backendBaseUrl), drop_(std::move(drop)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listen_ < 0) throw std::runtime_error("DroppingProxy: no socket");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listen_, 8) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listen_);
            throw std::runtime_error("DroppingProxy: cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~DroppingProxy() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listen_);
    }
    DroppingProxy(const DroppingProxy&) = delete;
    DroppingProxy& operator=(const DroppingProxy&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Requests whose answer was dropped so far.
    int Dropped() const { return dropped_; }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            Handle(fd);
            ::close(fd);
        }
    }

    static std::string Lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // Reads into data until done() holds; false when the peer stops sending first (or
    // sends nothing for 30 s: a client in the middle of a request never pauses that long,
    // however loaded the machine).
    static bool ReadUntil(int fd, std::string& data, const std::function<bool()>& done) {
        char buffer[4096];
        while (!done()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0) return false;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            data.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    static void SendAll(int fd, const std::string& text) {
        size_t sent = 0;
        while (sent < text.size()) {
            ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    void Handle(int fd) {
        std::string data;
        if (!ReadUntil(fd, data, [&] { return data.find("\r\n\r\n") != std::string::npos; })) return;
        const size_t headEnd = data.find("\r\n\r\n");
        Request request;
        httplib::Headers headers;
        std::string contentType;
        size_t contentLength = 0;
        bool expectContinue = false;
        size_t lineStart = 0;
        for (bool first = true; lineStart < headEnd; first = false) {
            size_t lineEnd = data.find("\r\n", lineStart);
            const std::string line = data.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 2;
            if (first) {
                const size_t a = line.find(' '), b = line.rfind(' ');
                request.method = line.substr(0, a);
                request.target = line.substr(a + 1, b - a - 1);
                continue;
            }
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            const std::string key = Lower(name);
            if (key == "content-length") contentLength = std::stoul(value);
            else if (key == "content-type") contentType = value;
            else if (key == "expect") expectContinue = Lower(value) == "100-continue";
            else if (key != "host" && key != "connection" && key != "accept-encoding") headers.emplace(name, value);
        }
        if (expectContinue) SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        const size_t bodyStart = headEnd + 4;
        if (!ReadUntil(fd, data, [&] { return data.size() >= bodyStart + contentLength; })) return;
        request.body = data.substr(bodyStart, contentLength);

        httplib::Client client(backend_);
        if (request.method != "POST" && !contentType.empty()) headers.emplace("Content-Type", contentType);
        httplib::Result result = request.method == "POST"
                                     ? client.Post(request.target, headers, request.body, contentType)
                                     : client.Get(request.target, headers);
        if (drop_(request)) {
            ++dropped_;
            return;  // the connection closes without an answer
        }
        if (!result) return;
        const std::string answerType = result->get_header_value("Content-Type");
        SendAll(fd, "HTTP/1.1 " + std::to_string(result->status) + " X\r\nContent-Type: " + answerType +
                        "\r\nContent-Length: " + std::to_string(result->body.size()) + "\r\nConnection: close\r\n\r\n" +
                        result->body);
    }

    std::string backend_;
    Rule drop_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> dropped_{0};
    std::thread thread_;
};
