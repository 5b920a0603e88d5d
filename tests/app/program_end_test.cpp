// Closing the main window ends the program at once, also while a service holds the answer
// of the timed commission refresh or of "Check Balance", while the service's host name
// cannot be looked up, or while "Generate" waits for the hardware generator or reads its
// stream: the window goes at the close, the message loop ends and the single-instance lock
// is let go without waiting for the answer, the lookup or the device, no request is made
// after the close, and a second start right after it takes the lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "chains/evm/EvmExplorer.h"
#include "device/ui/MstGen.h"
#include "platform/Http.h"
#include "platform/NamedLock.h"
#include "platform/SerialPorts.h"
#include "tests/device/FakeGenerator.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeExplorer.h"
#include "tests/support/HeldLookup.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTestSupport.h"
#include "ui/BackgroundCall.h"

namespace {

// True when process pid holds a lock on file, as /proc/locks lists it (read only: a probe
// that took the lock itself could make a starting program believe another one runs).
bool HoldsLock(pid_t pid, const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return false;
    std::ifstream locks("/proc/locks");
    const std::string inode = std::string(":").append(std::to_string(info.st_ino));
    for (std::string line; std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
        std::istringstream fields(line);
        std::string number, kind, mode, access, owner, device;
        fields >> number >> kind >> mode >> access >> owner >> device;
        if (owner == std::to_string(pid) && device.size() > inode.size() &&
            device.compare(device.size() - inode.size(), inode.size(), inode) == 0)
            return true;
    }
    return false;
}

// The markers "M" that a test wrote to the device's line, in what the device got.
size_t Markers(const std::string& received) {
    return static_cast<size_t>(std::count(received.begin(), received.end(), 'M'));
}

class ProgramEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        zd::Settings::Instance().Reload();
        QLocale::setDefault(QLocale::c());
        SetDialogs(dialogs);
        previousPump_ = zd::SetMessagePump(pump);
        // Only a cut ends a held request: the client's own time-out lies beyond the test.
        zd::Settings::Instance().Set(zd::kHttpTimeoutKey, "600000");
        zd::Settings::Instance().Set(evm::kEthExplorerUrlKey, explorer.BaseUrl());
    }
    void TearDown() override {
        explorer.Server().Release();
        zd::SetMessagePump(previousPump_);
        SetDialogs(nullptr);
        zd::Settings::Instance().Reload();
    }

    // Runs the main window as the program does, with the single-instance lock taken;
    // inside its message loop: a key, Ethereum, a balance of 1 ETH and its commission from
    // the service; then the service holds its answers to heldAction (answering heldBody only
    // when the test lets them go) and start() asks for one. Once that request has reached
    // the service (and, with a click given, once click() runs and waits), the window is
    // closed as the user closes it. Returns when the program's run has ended.
    void RunAndClose(const std::string& heldAction, const std::string& heldBody, const std::function<void()>& start,
                     const std::function<void()>& click = nullptr) {
        std::unique_ptr<zd::NamedLock> instance;
        std::string reason;
        ASSERT_EQ(TakeSingleInstance(instance, reason), TInstanceStart::First) << reason;
        int heldBefore = 0;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (closed || Count(heldAction) <= heldBefore) return;
            if (click && !clicked) {
                clicked = true;
                QTimer::singleShot(0, click);
                return;
            }
            if (click && !BackgroundCallRunning()) return;
            closed = true;
            requestsAtClose = explorer.Server().RequestCount();
            CloseAsTheUser(*DIruru);
            goneAtOnce = !DIruru->isVisible();
            // A fault's bound: a close that did not end the run ends it here, failing the test.
            QTimer::singleShot(60000, &watch, [this] {
                closeIgnored = true;
                explorer.Server().Release();
                QCoreApplication::exit(1);
            });
        });
        QTimer::singleShot(0, [&] {
            TDIruru& w = *DIruru;
            w.ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
            w.ComboBox1->setCurrentIndex(1);
            emit w.ComboBox1->activated(1);
            w.Button3->click();
            EXPECT_EQ(w.Label7->text(), "Amount:    1.000000000000000000");
            EXPECT_TRUE(w.TimerGetFee->isActive());
            explorer.On(heldAction,
                        explorer.Server().Held([this, heldBody](const httplib::Request&, httplib::Response& res) {
                            answered = true;
                            res.set_content(heldBody, "application/json");
                        }));
            heldBefore = Count(heldAction);
            watch.start();
            start();
        });
        result = RunMainWindow(*instance);
        watch.stop();
        requestsAfter = explorer.Server().RequestCount();
    }
    int Count(const std::string& action) const {
        int n = 0;
        for (const std::string& a : explorer.Actions()) n += a == action;
        return n;
    }
    // The window went at the close and the run ended there: without the held answer, with
    // no request after the close and nothing shown.
    void ExpectTheRunEndedAtTheClose() {
        EXPECT_TRUE(closed);
        EXPECT_TRUE(goneAtOnce) << "the window stayed after the close";
        EXPECT_FALSE(closeIgnored) << "the close did not end the run";
        EXPECT_FALSE(answered) << "the run waited for the held answer";
        EXPECT_EQ(requestsAfter, requestsAtClose) << "a request was made after the close";
        EXPECT_EQ(result, 0);
        EXPECT_EQ(DIruru, nullptr);
        EXPECT_TRUE(dialogs->messages.empty());
    }
    // A second start of the program takes the single-instance lock (it then waits for its
    // access password, and is ended here).
    void ExpectASecondStartTakesTheLock() {
        TempDir home;
        ScopedEnv homeDir("ZAVIRUDUZA_HOME", home.path().string());
        ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
        const pid_t child = Spawn({ZD_APP_EXE});
        ASSERT_GT(child, 0);
        const std::filesystem::path lockFile = locks.path() / (std::string(zd::kSingleInstanceLockName) + ".lock");
        bool held = false;
        bool ended = false;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!held && !ended && std::chrono::steady_clock::now() < deadline) {
            ended = ::waitpid(child, &status, WNOHANG) == child;
            if (!ended) held = HoldsLock(child, lockFile);
            if (!held && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            WaitExit(child);
        }
        EXPECT_TRUE(held) << (ended ? "the second start ended at once, status " + std::to_string(status)
                                    : std::string("the second start never took the lock"));
    }

    TempDir home, locks;
    ScopedEnv homeDir{"ZAVIRUDUZA_HOME", home.path().string()};
    ScopedEnv lockDir{"ZAVIRUDUZA_LOCK_DIR", locks.path().string()};
    std::shared_ptr<TFakeDialogs> dialogs = std::make_shared<TFakeDialogs>();
    std::shared_ptr<TCountingPump> pump = std::make_shared<TCountingPump>();
    FakeExplorer explorer;
    std::atomic<bool> answered{false};
    bool clicked = false, closed = false, goneAtOnce = false, closeIgnored = false;
    size_t requestsAtClose = 0, requestsAfter = 0;
    int result = -1;

private:
    std::shared_ptr<zd::IMessagePump> previousPump_;
};

}  // namespace

// The commission refresh runs beside the window when the window is closed.
TEST_F(ProgramEndTest, ClosingDuringTheCommissionRefreshEndsTheProgram) {
    RunAndClose("eth_gasPrice", R"({"jsonrpc":"2.0","id":1,"result":"0x4A817C800"})",
                [] { DIruru->TimerGetFee->start(0); });
    ExpectTheRunEndedAtTheClose();
    ExpectASecondStartTakesTheLock();
}

// "Check Balance" waits for the service when the window is closed: the close is not
// dropped with the rest of the input during the call.
TEST_F(ProgramEndTest, ClosingDuringABalanceQueryEndsTheProgram) {
    RunAndClose("balance", R"({"status":"1","message":"OK","result":"1000000000000000000"})",
                [] { DIruru->Button3->click(); });
    ExpectTheRunEndedAtTheClose();
    ExpectASecondStartTakesTheLock();
}

// "Check status" waits for the service when the window is closed.
TEST_F(ProgramEndTest, ClosingDuringAStatusQueryEndsTheProgram) {
    RunAndClose("eth_getTransactionReceipt", R"({"jsonrpc":"2.0","id":1,"result":null})", [] {
        const QString hash = QString("0x") + QString(64, 'e');
        DIruru->Edit8->setText(hash);
        emit DIruru->Edit8->textEdited(hash);
        DIruru->ButtonCheckStatus->click();
    });
    ExpectTheRunEndedAtTheClose();
}

// A click on "Check Balance" waits for the commission refresh when the window is closed:
// the click is not carried out.
TEST_F(ProgramEndTest, ClosingWhileAClickWaitsForTheCommissionRefreshEndsTheProgram) {
    RunAndClose(
        "eth_gasPrice", R"({"jsonrpc":"2.0","id":1,"result":"0x4A817C800"})", [] { DIruru->TimerGetFee->start(0); },
        [] { DIruru->Button3->click(); });
    EXPECT_TRUE(clicked);
    ExpectTheRunEndedAtTheClose();
}

// The explorer's host name cannot be looked up (its name server does not answer) when the
// window is closed during "Check Balance": the run ends without waiting for the lookup.
TEST_F(ProgramEndTest, ClosingWhileTheServicesNameLookupHangsEndsTheProgram) {
    const std::string name = HeldLookup::NewName("explorer");
    ScopedEnv noProxy("no_proxy", HeldLookup::kDomain);
    std::string url = explorer.BaseUrl();
    url.replace(url.find("127.0.0.1"), 9, name);
    zd::Settings::Instance().Set(evm::kEthExplorerUrlKey, url);
    std::unique_ptr<zd::NamedLock> instance;
    std::string reason;
    ASSERT_EQ(TakeSingleInstance(instance, reason), TInstanceStart::First) << reason;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (closed || HeldLookup::Held(name) == 0) return;
        closed = true;
        CloseAsTheUser(*DIruru);
        goneAtOnce = !DIruru->isVisible();
        // A fault's bound: a run that waits for the lookup ends when it is let go, and one
        // whose close was ignored is ended here, failing the test.
        QTimer::singleShot(60000, &watch, [this] {
            closeIgnored = true;
            HeldLookup::ReleaseAll();
            QCoreApplication::exit(1);
        });
    });
    QTimer::singleShot(0, [&] {
        TDIruru& w = *DIruru;
        w.ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
        w.ComboBox1->setCurrentIndex(1);
        emit w.ComboBox1->activated(1);
        watch.start();
        w.Button3->click();
    });
    result = RunMainWindow(*instance);
    watch.stop();
    const size_t lookupsEnded = HeldLookup::Ended(name);
    instance.reset();
    HeldLookup::ReleaseAll();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(goneAtOnce) << "the window stayed after the close";
    EXPECT_FALSE(closeIgnored) << "the run waited for the name lookup";
    EXPECT_EQ(lookupsEnded, 0u) << "the run waited for the name lookup";
    EXPECT_EQ(explorer.Server().RequestCount(), 0u);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(DIruru, nullptr);
    EXPECT_TRUE(dialogs->messages.empty());
    ExpectASecondStartTakesTheLock();
}

// "Generate" with the hardware generator, closed by the user during its port probes, its
// pause after connecting, its stream, the read that completes the stream and the stream
// key's derivation: the program ends at once (long before the pause would have ended),
// nothing that starts a stream goes to the device after the close, a stream that was
// started is stopped, no key is shown after the close, and the next start's "Generate"
// makes a key.
TEST_F(ProgramEndTest, ClosingDuringGenerateEndsTheProgramAndStopsTheDevice) {
    auto& settings = zd::Settings::Instance();
    settings.Set("device_stream_timeout_ms", "20000");
    FakeGenerator fake;
    zd::ScopedSerialPortOverride ports(zd::TSerialPortOverride{{fake.SlavePath()}, false});
    // Generate's queue runs once the stream has all its bytes: the first is the completing
    // read's, the second the derivation's.
    int runsAfterTheStream = 0;
    const auto afterTheStream = [&runsAfterTheStream](int which) {
        return [&runsAfterTheStream, which] {
            if (!MasterGen || !MasterGen->KeyRunActive() || MasterGen->Receiver.StreamMode) return false;
            return ++runsAfterTheStream == which;
        };
    };
    const struct {
        const char* name;
        const char* pauseMs;             // the pause after connecting
        std::function<bool()> closeNow;  // looked at as each queue run of Generate begins
        std::string received;            // what the device got in all
    } rows[] = {
        {"the port probes", "120000",
         [] { return !DIruru->Button1->isEnabled() && MasterGen && !MasterGen->BComPort1.Connected(); }, ""},
        {"the pause after connecting", "120000",
         [] { return MasterGen && MasterGen->BComPort1.Connected() && !MasterGen->Receiver.StreamMode; }, ""},
        {"the stream", "30",
         [] { return MasterGen && MasterGen->Receiver.StreamMode && !MasterGen->Receiver.MS.empty(); }, "SS"},
        {"the read that completes the stream", "30", afterTheStream(1), "SS"},
        {"the stream key's derivation", "30", afterTheStream(2), "SS"},
    };
    // Runs the program until its main window closes; start() runs in its message loop.
    auto runProgram = [&](const std::function<void()>& start) {
        std::unique_ptr<zd::NamedLock> instance;
        std::string reason;
        EXPECT_EQ(TakeSingleInstance(instance, reason), TInstanceStart::First) << reason;
        if (!instance) return -1;
        QTimer::singleShot(0, start);
        const int ended = RunMainWindow(*instance);
        pump->onProcess = nullptr;
        return ended;
    };
    // What the device has got, once a marker written to the line now has come in behind
    // everything the program sent before.
    const auto Marked = [&fake] {
        const size_t markers = Markers(fake.Received());
        const int line = ::open(fake.SlavePath().c_str(), O_WRONLY | O_NOCTTY);
        EXPECT_GE(line, 0);
        EXPECT_EQ(::write(line, "M", 1), 1);
        ::close(line);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Markers(fake.Received()) == markers && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return fake.Received();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        settings.Set("device_connect_pause_ms", row.pauseMs);
        const std::string before = Marked();
        runsAfterTheStream = 0;
        bool closedAtOnce = false, boundHit = false, keyShownAfterTheClose = false;
        std::optional<std::chrono::steady_clock::time_point> closedAt;
        QTimer bound;  // a fault's bound: a run that goes on after the close is ended here
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [&] {
            boundHit = true;
            QCoreApplication::exit(1);
        });
        pump->onProcess = [&] {
            if (closedAt || pump->depth > 0 || !DIruru || !row.closeNow()) return;
            closedAt = std::chrono::steady_clock::now();
            // The title bar's close, taken while Generate lets the queue run.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    QObject::connect(DIruru->ButtonedEditPrivateKey, &QLineEdit::textChanged,
                                     [&](const QString& key) { keyShownAfterTheClose |= key.size() == 64; });
                    CloseAsTheUser(*DIruru);
                    closedAtOnce = !DIruru->isVisible();
                    bound.start(60000);
                },
                Qt::QueuedConnection);
        };
        const int result = runProgram([] { ClickAsTheUser(DIruru->Button1); });
        ASSERT_TRUE(closedAt) << "Generate never reached the point of the close";
        EXPECT_TRUE(closedAtOnce) << "the window stayed after the close";
        EXPECT_FALSE(boundHit) << "the program went on after the close";
        EXPECT_FALSE(keyShownAfterTheClose) << "the run went on to show its key";
        EXPECT_EQ(result, 0);
        EXPECT_EQ(DIruru, nullptr);
        EXPECT_TRUE(dialogs->messages.empty());
        EXPECT_EQ(Marked(), before + row.received + "M");
        EXPECT_FALSE(fake.Streaming()) << "the device was left streaming";

        // The next start: "Generate" makes a key from the device's stream.
        settings.Set("device_connect_pause_ms", "30");
        bool keyMade = false;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!DIruru || !DIruru->isVisible() || !DIruru->Button1->isEnabled()) return;
            if (!MasterGen || MasterGen->KeyRunActive()) return;
            keyMade = DIruru->ButtonedEditPrivateKey->text().size() == 64;
            CloseAsTheUser(*DIruru);
        });
        bound.start(60000);
        EXPECT_EQ(runProgram([&] {
                      ClickAsTheUser(DIruru->Button1);
                      watch.start();
                  }),
                  0);
        watch.stop();
        bound.stop();
        EXPECT_FALSE(boundHit);
        EXPECT_TRUE(keyMade) << "the next start's Generate made no key";
        EXPECT_TRUE(dialogs->messages.empty());
        EXPECT_FALSE(fake.Streaming());
        dialogs->messages.clear();
    }
    SetGeneratorLink(nullptr);
}
