// The single-instance lock: flock(2) on a lock file in a private folder, cross-checked
// with util-linux's flock(1) as an independent holder; a killed holder does not block.
// (That a second start of the application ends silently is tested with the windows.)
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/NamedLock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

// Waits until the file is locked by someone else (an outside holder has started); false
// after 30 s, a bound only a holder that never starts reaches.
bool WaitUntilLocked(zd::NamedLock& probe) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!probe.TryLock()) return true;
        probe.Unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// An independent holder in another process (Python's fcntl.flock): it takes the lock on
// path and keeps it until the file release appears (or it is killed), then ends. It waits
// for the lock rather than giving up, as the test's probe may hold it for an instant.
pid_t SpawnHolder(const std::string& path, const std::string& release) {
    return Spawn({"/usr/bin/python3", "-c",
                  "import fcntl, os, sys, time\n"
                  "f = open(sys.argv[1], 'a')\n"
                  "fcntl.flock(f, fcntl.LOCK_EX)\n"
                  "while not os.path.exists(sys.argv[2]): time.sleep(0.01)\n"
                  "time.sleep(0.2)\n",
                  path, release});
}

class NamedLockTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv lockDir{"ZAVIRUDUZA_LOCK_DIR", (dir.path() / "locks").string()};
};

}  // namespace

TEST_F(NamedLockTest, FolderIsPrivateAndNamesStayInside) {
    zd::NamedLock lock(zd::kSingleInstanceLockName);
    EXPECT_TRUE(lock.TryLock());
    EXPECT_EQ(lock.Path(), dir.path() / "locks" / "MutexZaviruDuza75134.lock");
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / "locks").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    for (const char* bad : {"", "../x", "a/b", ".hidden", "with space"})
        EXPECT_THROW(zd::NamedLock{bad}, zd::NamedLockError) << bad;
    EXPECT_NO_THROW(zd::NamedLock{"mtx_send_0x52908400098527886E0F7030069857D2E4169EE7"});

    // A folder that others may enter is refused.
    ScopedEnv openDir("ZAVIRUDUZA_LOCK_DIR", (dir.path() / "open").string());
    std::filesystem::create_directory(dir.path() / "open");
    ::chmod((dir.path() / "open").c_str(), 0755);
    zd::NamedLock open("x");
    EXPECT_THROW(open.TryLock(), zd::NamedLockError);
}

TEST_F(NamedLockTest, OutsideHolderRefusesUsAndKillingItFreesTheLock) {
    zd::NamedLock lock(zd::kSingleInstanceLockName);
    const std::string path = lock.Path().string();
    // Held until it is killed.
    pid_t holder = SpawnHolder(path, (dir.path() / "never").string());
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(WaitUntilLocked(lock));
    EXPECT_FALSE(lock.TryLock());
    EXPECT_FALSE(lock.Lock(50));

    ::kill(holder, SIGKILL);  // a stale lock of a killed process
    WaitExit(holder);
    EXPECT_TRUE(std::filesystem::exists(path));  // the file stays behind, harmless
    EXPECT_TRUE(lock.TryLock());
}

TEST_F(NamedLockTest, OurLockRefusesAnOutsideHolder) {
    zd::NamedLock lock(zd::kSingleInstanceLockName);
    ASSERT_TRUE(lock.TryLock());
    EXPECT_EQ(WaitExit(Spawn({"/usr/bin/flock", "-n", lock.Path().string(), "/bin/true"})), 1);
    lock.Unlock();
    EXPECT_EQ(WaitExit(Spawn({"/usr/bin/flock", "-n", lock.Path().string(), "/bin/true"})), 0);
}

TEST_F(NamedLockTest, ReentrantForTheHoldingThreadOnly) {
    zd::NamedLock first("mtx_send_0xabc");
    zd::NamedLock second("mtx_send_0xabc");
    ASSERT_TRUE(first.TryLock());
    EXPECT_TRUE(second.TryLock());  // same thread: re-entrant
    bool otherThread = true;
    std::thread([&] {
        zd::NamedLock third("mtx_send_0xabc");
        otherThread = third.TryLock();
    }).join();
    EXPECT_FALSE(otherThread);
    first.Unlock();
    EXPECT_EQ(WaitExit(Spawn({"/usr/bin/flock", "-n", first.Path().string(), "/bin/true"})), 1);  // still held
    second.Unlock();
    EXPECT_EQ(WaitExit(Spawn({"/usr/bin/flock", "-n", first.Path().string(), "/bin/true"})), 0);
}

TEST_F(NamedLockTest, LockWaitsForTheHolderToLetGo) {
    zd::NamedLock lock("mtx_send_0xdef");
    const std::string path = lock.Path().string();
    const std::filesystem::path release = dir.path() / "release";
    pid_t holder = SpawnHolder(path, release.string());
    ASSERT_GT(holder, 0);
    // The holder keeps the lock until told, so the wait below cannot miss it; told just
    // before, it lets go while Lock waits (or, on a machine that stalls this thread, before
    // Lock begins: the lock is taken all the same).
    ASSERT_TRUE(WaitUntilLocked(lock));
    std::ofstream(release).put('x');
    EXPECT_TRUE(lock.Lock(30000));
    EXPECT_EQ(WaitExit(holder), 0);
}
