// getaddrinfo() of the test program: holds the names of the reserved domain (see
// HeldLookup.h) and hands every other lookup to the next definition.
#include "tests/support/HeldLookup.h"

#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// A held lookup ends by itself after this long, so that a test whose release never comes
// (a fault) still ends.
constexpr std::chrono::seconds kFaultBound{60};

using GetAddrInfo = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

struct State {
    std::mutex lock;
    std::condition_variable changed;  // a lookup was held or ended, or a release came
    std::map<std::string, size_t> asked;
    std::map<std::string, size_t> held;
    std::map<std::string, size_t> ended;
    unsigned long long releases = 0;  // ReleaseAll calls so far
    unsigned long long names = 0;     // NewName calls so far
};

// Made once and never destroyed: a resolver thread may still come back to it while the
// program's static objects are being destroyed.
State& TheState() {
    static State* const state = new State;
    return *state;
}

std::string Lower(const char* text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsHeldName(const std::string& name) {
    const std::string domain = HeldLookup::kDomain;
    if (name == domain) return true;
    return name.size() > domain.size() + 1 && name.compare(name.size() - domain.size(), domain.size(), domain) == 0 &&
           name[name.size() - domain.size() - 1] == '.';
}

// Blocks until the next ReleaseAll (or the fault bound).
void Hold(const std::string& name) {
    State& state = TheState();
    std::unique_lock<std::mutex> guard(state.lock);
    ++state.asked[name];
    ++state.held[name];
    state.changed.notify_all();
    const unsigned long long releases = state.releases;
    state.changed.wait_for(guard, kFaultBound, [&] { return state.releases != releases; });
    --state.held[name];
    ++state.ended[name];
    state.changed.notify_all();
}

// 127.0.0.1 in the C library's layout: the entry and its address in one malloc'd block
// and the canonical name in another, so that the C library's freeaddrinfo frees it.
int Loopback(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result) {
    if (hints && hints->ai_family != AF_UNSPEC && hints->ai_family != AF_INET) return EAI_NONAME;
    long port = 0;
    if (service) {
        char* end = nullptr;
        port = std::strtol(service, &end, 10);
        if (*service == '\0' || *end != '\0' || port < 0 || port > 65535) return EAI_SERVICE;
    }
    struct Block {
        struct addrinfo info;
        struct sockaddr_in address;
    };
    auto* block = static_cast<Block*>(std::calloc(1, sizeof(Block)));
    if (!block) return EAI_MEMORY;
    block->address.sin_family = AF_INET;
    block->address.sin_port = htons(static_cast<uint16_t>(port));
    block->address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct addrinfo& info = block->info;
    info.ai_family = AF_INET;
    info.ai_socktype = hints && hints->ai_socktype ? hints->ai_socktype : SOCK_STREAM;
    info.ai_protocol =
        hints && hints->ai_protocol ? hints->ai_protocol : (info.ai_socktype == SOCK_DGRAM ? IPPROTO_UDP : IPPROTO_TCP);
    info.ai_addrlen = sizeof(block->address);
    info.ai_addr = reinterpret_cast<struct sockaddr*>(&block->address);
    if (hints && (hints->ai_flags & AI_CANONNAME)) {
        info.ai_canonname = strdup(node);
        if (!info.ai_canonname) {
            std::free(block);
            return EAI_MEMORY;
        }
    }
    *result = &info;
    return 0;
}

size_t Count(std::map<std::string, size_t> State::*counts, const std::string& name) {
    State& state = TheState();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto& map = state.*counts;
    auto found = map.find(Lower(name.c_str()));
    return found == map.end() ? 0 : found->second;
}

}  // namespace

// Takes the place of the C library's getaddrinfo in the whole program. The next
// definition is found once; under AddressSanitizer or ThreadSanitizer it is the
// runtime's, which hands the lookup on to the C library.
extern "C" int getaddrinfo(const char* __restrict node, const char* __restrict service,
                           const struct addrinfo* __restrict hints, struct addrinfo** __restrict result) {
    if (node) {
        const std::string name = Lower(node);
        if (IsHeldName(name)) {
            Hold(name);
            return Loopback(node, service, hints, result);
        }
    }
    static const auto next = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!next) return EAI_SYSTEM;
    return next(node, service, hints, result);
}

namespace HeldLookup {

std::string NewName(const std::string& label) {
    State& state = TheState();
    std::lock_guard<std::mutex> guard(state.lock);
    return label + "-" + std::to_string(++state.names) + "." + kDomain;
}

size_t Asked(const std::string& name) { return Count(&State::asked, name); }
size_t Held(const std::string& name) { return Count(&State::held, name); }
size_t Ended(const std::string& name) { return Count(&State::ended, name); }

bool WaitUntilHeld(const std::string& name, size_t count, std::chrono::milliseconds limit) {
    State& state = TheState();
    const std::string key = Lower(name.c_str());
    std::unique_lock<std::mutex> guard(state.lock);
    return state.changed.wait_for(guard, limit, [&] { return state.held[key] >= count; });
}

void ReleaseAll() {
    State& state = TheState();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        ++state.releases;
    }
    state.changed.notify_all();
}

}  // namespace HeldLookup
