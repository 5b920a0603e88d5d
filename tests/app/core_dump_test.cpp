// The application turns core dumps off as it starts: the running program has a core
// file limit of 0, soft and hard, whatever limits it was started with.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/NamedLock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

// The "Max core file size" line of /proc/<pid>/limits as "<soft> <hard>", or "" when the
// process has no such file.
std::string CoreLimits(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.rfind("Max core file size", 0) != 0) continue;
        std::istringstream fields(line.substr(std::string("Max core file size").size()));
        std::string soft, hard;
        fields >> soft >> hard;
        return soft + " " + hard;
    }
    return {};
}

// Ends the child when the test leaves, however it leaves.
struct KillOnExit {
    pid_t pid;
    ~KillOnExit() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            WaitExit(pid);
        }
    }
};

}  // namespace

TEST(CoreDumps, TheRunningProgramHasNoCoreFileLimitLeft) {
    // Started with core files allowed as far as this process may allow them; with a hard
    // limit of 0 already, the program's own call would make no visible difference.
    rlimit inherited{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &inherited), 0);
    if (inherited.rlim_max == 0) GTEST_SKIP() << "the hard core file limit is 0 already";
    rlimit allowed = inherited;
    allowed.rlim_cur = allowed.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &allowed), 0);

    TempDir home, locks;
    ScopedEnv homeDir("ZAVIRUDUZA_HOME", home.path().string());
    ScopedEnv lockDir("ZAVIRUDUZA_LOCK_DIR", locks.path().string());
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    KillOnExit child{Spawn({ZD_APP_EXE})};
    ::setrlimit(RLIMIT_CORE, &inherited);
    ASSERT_GT(child.pid, 0);

    // The single-instance lock file appears once main has handed over to the application
    // (after the limits are set); the first start then waits for a new access password.
    const std::filesystem::path lockFile = locks.path() / (std::string(zd::kSingleInstanceLockName) + ".lock");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(lockFile)) {
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, WNOHANG), 0) << "the program ended early";
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never took its lock";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(CoreLimits(child.pid), "0 0");
}
