// A local random-data server for trying the application without the real one.
//
//   fake_random_server [--port N] [--mode ok|short|404|201|drop|slow]
//
// Listens on 127.0.0.1 (port 8080 by default) and answers GET /dat/NNNN.dat (four
// digits) with 131072 bytes from the operating system's random source. The modes
// imitate a faulty server: "short" sends 131071 bytes, "404" and "201" answer with that
// status, "drop" closes the connection half-way, "slow" waits 60 s before answering.
// Point the application at it with the setting
//   random_server_url = http://127.0.0.1:8080
// in settings.ini of the application's data folder. Stop it with Ctrl+C.
#include <httplib.h>

#include <sys/random.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr size_t kBlockSize = 131072;
httplib::Server* g_server = nullptr;

std::string RandomBytes(size_t n) {
    std::string bytes(n, '\0');
    size_t filled = 0;
    while (filled < n) {
        ssize_t got = getrandom(bytes.data() + filled, n - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        filled += static_cast<size_t>(got);
    }
    return bytes;
}

void Usage() { std::cerr << "usage: fake_random_server [--port N] [--mode ok|short|404|201|drop|slow]\n"; }

}  // namespace

int main(int argc, char** argv) {
    int port = 8080;
    std::string mode = "ok";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--mode" && i + 1 < argc) {
            mode = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }
    if (port <= 0 || port > 65535 ||
        (mode != "ok" && mode != "short" && mode != "404" && mode != "201" && mode != "drop" && mode != "slow")) {
        Usage();
        return 2;
    }

    httplib::Server server;
    server.Get("/dat/[0-9]{4}\\.dat", [&mode](const httplib::Request& req, httplib::Response& res) {
        std::cout << "GET " << req.path << " (" << mode << ")" << std::endl;
        if (mode == "404" || mode == "201") {
            res.status = std::atoi(mode.c_str());
            res.set_content(RandomBytes(kBlockSize), "application/octet-stream");
        } else if (mode == "short") {
            res.set_content(RandomBytes(kBlockSize - 1), "application/octet-stream");
        } else if (mode == "drop") {
            auto sent = std::make_shared<bool>(false);
            res.set_content_provider(kBlockSize, "application/octet-stream",
                                     [sent](size_t, size_t, httplib::DataSink& sink) {
                                         if (*sent) return false;  // close half-way
                                         std::string half = RandomBytes(kBlockSize / 2);
                                         sink.write(half.data(), half.size());
                                         *sent = true;
                                         return true;
                                     });
        } else {
            if (mode == "slow") std::this_thread::sleep_for(std::chrono::seconds(60));
            res.set_content(RandomBytes(kBlockSize), "application/octet-stream");
        }
    });

    g_server = &server;
    std::signal(SIGINT, [](int) {
        if (g_server) g_server->stop();
    });
    std::signal(SIGTERM, [](int) {
        if (g_server) g_server->stop();
    });
    std::cout << "random-data server on http://127.0.0.1:" << port << " (mode " << mode << ")" << std::endl;
    if (!server.listen("127.0.0.1", port)) {
        std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    return 0;
}
