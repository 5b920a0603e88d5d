#include "platform/ProcessSignals.h"

#include <sys/resource.h>

#include <csignal>

namespace zd {

void IgnoreFileSizeSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

void DisableCoreDumps() {
    // Lowering a limit needs no privilege, so this cannot fail for a valid argument.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

}  // namespace zd
