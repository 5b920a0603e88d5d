// The single-instance lock: flock(2) on a lock file in a private folder, cross-checked
// with util-linux's flock(1) as an independent holder; a killed holder does not block;
// and the application itself ends silently when another instance holds the lock.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "UiTestSupport.h"
#include "platform/NamedLock.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

// Runs argv as a child process; returns its pid.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int WaitExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until the file is locked by someone else (an outside holder has started).
bool WaitUntilLocked(zd::NamedLock& probe) {
    for (int i = 0; i < 500; ++i) {
        if (!probe.TryLock()) return true;
        probe.Unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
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
    // An independent holder in one process (Python's fcntl.flock), killed later.
    pid_t holder = Spawn({"/usr/bin/python3", "-c",
                          "import fcntl, sys, time\n"
                          "f = open(sys.argv[1], 'a')\n"
                          "fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                          "time.sleep(30)\n",
                          path});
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

TEST_F(NamedLockTest, SecondApplicationStartEndsSilently) {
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

TEST_F(NamedLockTest, LockWaitsForTheHolderToLetGo) {
    zd::NamedLock lock("mtx_send_0xdef");
    const std::string path = lock.Path().string();
    pid_t holder = Spawn({"/usr/bin/python3", "-c",
                          "import fcntl, sys, time\n"
                          "f = open(sys.argv[1], 'a')\n"
                          "fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                          "time.sleep(0.3)\n",
                          path});
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(WaitUntilLocked(lock));
    EXPECT_TRUE(lock.Lock(10000));
    WaitExit(holder);
}

TEST_F(NamedLockTest, UnusableLockFolderIsExplainedAndEndsWithAFailureStatus) {
    TestApp();
    auto dialogs = std::make_shared<TFakeDialogs>();
    SetDialogs(dialogs);
    const auto root = dir.path();
    std::filesystem::create_directory(root / "private");
    ::chmod((root / "private").c_str(), 0700);
    std::filesystem::create_directory(root / "open");
    ::chmod((root / "open").c_str(), 0755);
    std::filesystem::create_directory_symlink(root / "private", root / "link");
    { std::ofstream(root / "plain") << "x"; }
    struct {
        std::string folder;
        const char* why;
    } cases[] = {
        {(root / "open").string(), "is open to other users"},
        {(root / "link").string(), "is a symbolic link"},
        {(root / "plain").string(), "is not a folder"},
        {(root / "plain" / "below").string(), "Cannot create the lock folder"},
    };
    if (::geteuid() == 0) {
        std::filesystem::create_directory(root / "foreign");
        ::chmod((root / "foreign").c_str(), 0700);
        ASSERT_EQ(::chown((root / "foreign").c_str(), 65534, 65534), 0);
    }
    static char name[] = "zaviruduza";
    static char* argv[] = {name, nullptr};
    auto check = [&](const std::string& folder, const char* why) {
        dialogs->messages.clear();
        ScopedEnv lockAt("ZAVIRUDUZA_LOCK_DIR", folder);
        EXPECT_EQ(RunApplication(1, argv), 1) << folder;
        ASSERT_EQ(dialogs->messages.size(), 1u) << folder;
        const std::string text = dialogs->messages[0].toStdString();
        EXPECT_EQ(text.rfind(kMsgStartRefused, 0), 0u) << text;
        EXPECT_NE(text.find("\"" + folder + "\""), std::string::npos) << text;
        EXPECT_NE(text.find(why), std::string::npos) << text;
    };
    for (const auto& c : cases) check(c.folder, c.why);
    if (::geteuid() == 0) check((root / "foreign").string(), "belongs to another user");
    SetDialogs(nullptr);

    // A usable folder whose lock another holder has is no failure: the second start of
    // the real program above ends silently with 0. (Another thread stands in for the
    // other process: the lock is re-entrant for its own thread.)
    zd::NamedLock lock(zd::kSingleInstanceLockName);
    ASSERT_TRUE(lock.TryLock());
    std::unique_ptr<zd::NamedLock> second;
    std::string reason = "old";
    TInstanceStart start = TInstanceStart::First;
    std::thread([&] { start = TakeSingleInstance(second, reason); }).join();
    EXPECT_EQ(start, TInstanceStart::AlreadyRunning);
    EXPECT_EQ(reason, "");
}
