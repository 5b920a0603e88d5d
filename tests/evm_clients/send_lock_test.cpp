// The per-address send lock of Ethereum sends: another process holding it makes a send
// wait, and give up after 10 s with nothing sent; the same thread may hold it already.
#include <spawn.h>
#include <sys/wait.h>
#include <chrono>
#include <csignal>
#include <thread>

#include "ExplorerTestSupport.h"
#include "chains/evm/ether_no_node.h"
#include "tests/support/Gate.h"

extern char** environ;

using ether_no_node::TEtherClient;
using Clock = std::chrono::steady_clock;

namespace {

// A second process that takes the lock file and keeps it until it is killed (a single
// process: the shell opens the file, flock(1) locks the open file, then the shell becomes
// sleep).
pid_t HoldLockInAnotherProcess(const std::filesystem::path& path) {
    std::string script = "exec 9>'" + path.string() + "'; flock -x 9 || exit 1; exec sleep 3600";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    // Wait until the other process holds it (30 s: only a process that never starts takes
    // that long).
    zd::NamedLock probe(path.stem().string());
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        if (!probe.TryLock()) return pid;
        probe.Unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

TEST_F(ExplorerTest, LockNameIsTheLowerCaseAddressAndBadAddressesGetNone) {
    auto lock = ether_no_node::create_mutex(kSender);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->Name(), "mtx_send_" + Lower(kSender));
    EXPECT_FALSE(lock->Held());
    for (const std::string& bad : {std::string("0x../../etc/passwd"), std::string("0X") + kSender.substr(2),
                                   kSender.substr(0, 41), std::string("")}) {
        EXPECT_FALSE(ether_no_node::create_mutex(bad)) << bad;
    }
    TEtherClient eth(http, Config());
    EXPECT_EQ(eth.eth_sendEth("0x../../etc/passwd", kKey, kReceiver, 0.1), "");
    EXPECT_TRUE(fake.Targets().empty());
}

TEST_F(ExplorerTest, SendWaitsForAnotherProcessThenGivesUpAfterTenSeconds) {
    TEtherClient eth(http, Config());
    std::filesystem::path path = ether_no_node::create_mutex(kSender)->Path();

    // Held until a second after the send began (the holder is ended then): the send waits,
    // then goes through. It cannot end sooner, however the threads are scheduled.
    pid_t holder = HoldLockInAnotherProcess(path);
    ASSERT_GT(holder, 0);
    auto start = Clock::now();
    std::thread ender([holder] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    });
    EXPECT_EQ(eth.eth_sendEth(kSender, kKey, kReceiver, 0.1), fake.SendResult);
    EXPECT_GE(SecondsSince(start), 1.0);
    EXPECT_EQ(fake.SentTransactions().size(), 1u);
    ender.join();

    // Held for as long as the send may wait: after 10 s it gives up with nothing asked,
    // built or sent (far sooner than the holder would end).
    holder = HoldLockInAnotherProcess(path);
    ASSERT_GT(holder, 0);
    fake.Clear();
    start = Clock::now();
    EXPECT_EQ(eth.eth_sendTokens(kContract, kSender, kKey, kReceiver, 1, 0), "");
    double waited = SecondsSince(start);
    EXPECT_GE(waited, 9.9);
    EXPECT_LT(waited, 20);
    EXPECT_TRUE(fake.Targets().empty());
    ::kill(holder, SIGTERM);
    ::waitpid(holder, nullptr, 0);

    // Released by the holder's end: the next send goes through without waiting for the
    // lock (a wait would last 10 s and end with nothing sent).
    start = Clock::now();
    EXPECT_EQ(eth.eth_sendEth(kSender, kKey, kReceiver, 0.1), fake.SendResult);
    EXPECT_LT(SecondsSince(start), 9);
}

TEST_F(ExplorerTest, LockIsReentrantForItsThreadAndRefusesAnother) {
    evm::TExplorerConfig config = Config();
    config.SendLockTimeoutMs = 300;
    TEtherClient eth(http, config);
    {
        auto mine = ether_no_node::create_mutex(kSender);
        ASSERT_TRUE(mine->Lock(0));
        EXPECT_EQ(eth.eth_sendEth(kSender, kKey, kReceiver, 0.1), fake.SendResult);
        EXPECT_TRUE(mine->Held());  // the send's release leaves this hold in place
    }
    // Another thread holds the lock until the test is done: the send's 300 ms wait runs out.
    bool held = false;
    Gate tried, release;
    std::thread other([&] {
        auto lock = ether_no_node::create_mutex(Lower(kSender));
        held = lock->Lock(10000);
        tried.Open();
        release.Wait();
    });
    tried.Wait();
    EXPECT_TRUE(held) << "the other thread could not take the free lock";
    fake.Clear();
    auto start = Clock::now();
    EXPECT_EQ(eth.eth_sendEth(kSender, kKey, kReceiver, 0.1), "");
    EXPECT_GE(SecondsSince(start), 0.29);
    EXPECT_TRUE(fake.Targets().empty());
    release.Open();
    other.join();
    EXPECT_EQ(eth.eth_sendEth(kSender, kKey, kReceiver, 0.1), fake.SendResult);
}
