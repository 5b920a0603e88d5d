// A second start of the application ends at once, silently, while another instance
// holds the single-instance lock; a lock folder that cannot be used ends it with a
// message and a failure status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/UiTestSupport.h"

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

TEST_F(SingleInstanceTest, UnusableLockFolderIsExplainedAndEndsWithAFailureStatus) {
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
