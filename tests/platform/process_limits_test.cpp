// Process limits set at start-up: no core file of a process that holds keys.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ProcessSignals.h"

TEST(ProcessLimits, StartUpTurnsCoreDumpsOffForGood) {
    // In a child process, as the application starts; the limits are the child's own.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Give the soft limit room first, so that the call has something to lower.
        rlimit before{};
        ::getrlimit(RLIMIT_CORE, &before);
        before.rlim_cur = before.rlim_max;
        ::setrlimit(RLIMIT_CORE, &before);
        zd::DisableCoreDumps();
        rlimit after{};
        if (::getrlimit(RLIMIT_CORE, &after) != 0) ::_exit(2);
        if (after.rlim_cur != 0) ::_exit(3);
        if (after.rlim_max != 0) ::_exit(4);
        // Nothing later in the process can raise it again.
        rlimit raise{1 << 20, 1 << 20};
        ::_exit(::setrlimit(RLIMIT_CORE, &raise) == 0 && ::geteuid() != 0 ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no limits, 3: soft limit not 0, 4: hard limit not 0, 5: raised again";
}
