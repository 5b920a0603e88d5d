// A second start of the application ends at once, silently, while another instance
// holds the single-instance lock.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/NamedLock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv lockDir{"ZAVIRUDUZA_LOCK_DIR", (dir.path() / "locks").string()};
};

}  // namespace

TEST_F(SingleInstanceTest, SecondApplicationStartEndsSilently) {
    zd::NamedLock lock(zd::kSingleInstanceLockName);
    ASSERT_TRUE(lock.TryLock());  // this process plays the running instance
    TempDir home;
    ScopedEnv homeDir("ZAVIRUDUZA_HOME", home.path().string());
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    // Were the lock ignored, the program would sit in its message loop until the
    // time-out ends it (exit code 124).
    const auto start = std::chrono::steady_clock::now();
    int code = WaitExit(Spawn({"/usr/bin/timeout", "-s", "KILL", "60", ZD_APP_EXE}));
    EXPECT_EQ(code, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}
