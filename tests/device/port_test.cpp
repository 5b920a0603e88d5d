// TBComPort over a pseudo-terminal: opening and its errors, line settings, reads and
// writes, events handed to a "user-interface" thread, closing from inside a handler.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "FakeGenerator.h"
#include "QueueDispatcher.h"
#include "device/core/BCPort.h"
#include "platform/SerialPorts.h"
#include "tests/support/TempDir.h"

namespace {

// Runs f and tells whether it raised EComPort with the message of index.
template <typename F>
::testing::AssertionResult RaisesMessage(int index, F&& f) {
    try {
        f();
    } catch (const EComPort& e) {
        if (e.Index() == index && e.what() == EComPort::Message(index)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "raised message " << e.Index() << ": " << e.what();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "raised another exception: " << e.what();
    }
    return ::testing::AssertionFailure() << "raised nothing";
}

class PortTest : public ::testing::Test {
protected:
    void SetUp() override {
        port.SetPort(fake.SlavePath());
        port.SetDispatcher(dispatcher);
    }
    FakeGenerator fake;
    std::shared_ptr<TQueueDispatcher> dispatcher = std::make_shared<TQueueDispatcher>();
    TBComPort port;
};

}  // namespace

TEST(ComPortMessages, FifteenFixedTexts) {
    const char* const expected[15] = {
        "Попытка открыть несуществующий COM-порт",
        "Порт занят другой программой",
        "Ошибка записи в порт",
        "Ошибка чтения из порта",
        "Недопустимый параметр Async",
        "Ошибка функции PurgeComm",
        "Не удалось получить статус асинхронной операции",
        "Ошибка функции SetCommState",
        "Ошибка функции SetCommTimeouts",
        "Ошибка функции SetupComm",
        "Ошибка функции ClearCommError",
        "Ошибка функции GetCommModemStatus",
        "Ошибка функции EscapeCommFunction",
        "Нельзя менять свойство, пока порт открыт",
        "Ошибка обращения к системному реестру",
    };
    for (int i = 1; i <= 15; ++i) {
        EXPECT_EQ(EComPort::Message(i), expected[i - 1]) << i;
        EComPort e(i);
        EXPECT_STREQ(e.what(), expected[i - 1]) << i;
        EXPECT_EQ(e.Index(), i);
    }
    EXPECT_TRUE(EComPort::Message(0).empty());
    EXPECT_TRUE(EComPort::Message(16).empty());
}

// Operations on a closed port fail with the message of the call that stands behind them.
TEST(ComPortMessages, ClosedPortOperations) {
    TBComPort port;
    uint8_t buffer[4] = {};
    std::string text;
    const struct {
        const char* name;
        int index;
        std::function<void()> call;
    } table[] = {
        {"Write", 3, [&] { port.Write(buffer, 1); }},
        {"WriteStr", 3, [&] { port.WriteStr("P"); }},
        {"Read", 4, [&] { port.Read(buffer, 1); }},
        {"ReadStr", 4, [&] { port.ReadStr(text, 4); }},
        {"ClearBuffer", 6, [&] { port.ClearBuffer(true, true); }},
        {"AbortAllAsync", 6, [&] { port.AbortAllAsync(); }},
        {"InBufCount", 11, [&] { port.InBufCount(); }},
        {"OutBufCount", 11, [&] { port.OutBufCount(); }},
        {"Signals", 12, [&] { port.Signals(); }},
        {"SetDTR", 13, [&] { port.SetDTR(true); }},
        {"SetRTS", 13, [&] { port.SetRTS(false); }},
    };
    for (const auto& row : table) EXPECT_TRUE(RaisesMessage(row.index, row.call)) << row.name;
}

TEST(ComPortEvents, MaskBitsBothWays) {
    const struct {
        TComEvent event;
        uint32_t bit;
    } table[] = {{evRxChar, 0x1}, {evTxEmpty, 0x4}, {evRing, 0x100}, {evCTS, 0x8},
                 {evDSR, 0x10},   {evRLSD, 0x20},   {evError, 0x80}, {evRx80Full, 0x400}};
    for (const auto& row : table) {
        EXPECT_EQ(EventsToInt(TComEvents{row.event}), row.bit);
        EXPECT_TRUE(IntToEvents(row.bit) == TComEvents{row.event});
    }
    EXPECT_EQ(EventsToInt(kAllComEvents), 0x5BDu);
    EXPECT_TRUE(IntToEvents(0xFFFFFFFF) == kAllComEvents);  // other bits ignored
    EXPECT_TRUE(IntToEvents(0x2 | 0x40 | 0x200).Empty());
}

TEST(ComPortList, SortedTextOrderAndFailureKeepsTheList) {
    {
        zd::ScopedSerialPortOverride ports({{"COM3", "COM10", "/dev/ttyUSB0"}, false});
        std::vector<std::string> listed = {"old"};
        EnumComPorts(listed);
        EXPECT_EQ(listed, (std::vector<std::string>{"/dev/ttyUSB0", "COM10", "COM3"}));
    }
    zd::ScopedSerialPortOverride failing({{}, true});
    std::vector<std::string> listed = {"kept"};
    EXPECT_TRUE(RaisesMessage(15, [&] { EnumComPorts(listed); }));
    EXPECT_EQ(listed, std::vector<std::string>{"kept"});
}

TEST(ComPortList, MachineListHoldsOnlyDeviceBackedPorts) {
    // Pseudo-terminals have no device behind them and never appear.
    FakeGenerator fake;
    std::vector<std::string> ports = zd::ListSerialPorts();
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
    for (const std::string& p : ports) {
        EXPECT_EQ(p.rfind("/dev/", 0), 0u) << p;
        EXPECT_NE(p, fake.SlavePath());
        EXPECT_EQ(p.find("pts"), std::string::npos) << p;
    }
}

// The listing over a folder tree laid out like the kernel's: entries without a device
// (virtual terminals, pseudo-terminals), without a device node, and 8250 slots whose
// type attribute says "no UART" are left out, without any port being opened.
TEST(ComPortList, ClassFolderRules) {
    namespace fs = std::filesystem;
    TempDir root;
    const fs::path classDir = root.path() / "class";
    const fs::path devDir = root.path() / "dev";
    fs::create_directories(devDir);
    const struct {
        const char* name;
        bool device;
        const char* driver;  // null: no driver link
        const char* type;    // null: no type attribute
        bool node;
        bool listed;
    } entries[] = {
        {"ttyS0", true, "serial8250", "4", true, true},
        {"ttyS1", true, "serial8250", "0", true, false},  // slot without a UART
        {"ttyS10", true, "serial8250", "4", true, true},
        {"ttyS2", true, "serial8250", nullptr, true, true},  // no attribute: kept (the node is no tty)
        {"ttyS3", true, "port", "0", true, false},           // newer kernels: generic port driver
        {"ttyS4", true, "port", "4", true, true},
        {"ttyUSB0", true, nullptr, nullptr, true, true},
        {"ttyACM0", true, "cdc_acm", nullptr, false, false},  // no device node
        {"tty1", false, nullptr, nullptr, true, false},       // no device behind it
        {"ptmx", false, nullptr, nullptr, true, false},
    };
    std::vector<std::string> expected;
    for (const auto& e : entries) {
        const fs::path entry = classDir / e.name;
        fs::create_directories(entry);
        if (e.device) fs::create_directories(entry / "device");
        if (e.driver) fs::create_symlink(fs::path("../../bus/drivers") / e.driver, entry / "device" / "driver");
        if (e.type) std::ofstream(entry / "type") << e.type << "\n";
        if (e.node) std::ofstream(devDir / e.name) << "";
        if (e.listed) expected.push_back((devDir / e.name).string());
    }
    std::sort(expected.begin(), expected.end());
    const std::vector<std::string> listed = zd::ListSerialPortsIn(classDir.string(), devDir.string());
    EXPECT_EQ(listed, expected);
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(fs::path(listed[1]).filename(), "ttyS10");  // text order: ttyS10 before ttyS2
    EXPECT_THROW(zd::ListSerialPortsIn((root.path() / "none").string(), devDir.string()), std::runtime_error);
}

// Ports in use as the system console are not listed: the names of "console/active", and
// for a virtual-terminal alias ("tty0") the terminal its own "active" names.
TEST(ComPortList, ConsolePortsAreLeftOut) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        const char* consoles;  // content of console/active; null: no such file
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"serial console", "tty0 ttyS0\n", {"ttyS1", "ttyUSB0"}},
        {"console on a USB adapter", "ttyUSB0", {"ttyS0", "ttyS1"}},
        {"alias to the active terminal", "tty0", {"ttyS0", "ttyUSB0"}},  // tty0 -> ttyS1 here
        {"no console list", nullptr, {"ttyS0", "ttyS1", "ttyUSB0"}},
        {"empty console list", "", {"ttyS0", "ttyS1", "ttyUSB0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        const fs::path classDir = root.path() / "class";
        const fs::path devDir = root.path() / "dev";
        fs::create_directories(devDir);
        for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0"}) {
            fs::create_directories(classDir / name / "device");
            std::ofstream(classDir / name / "type") << "4\n";
            std::ofstream(devDir / name) << "";
        }
        // The console entry and tty0 have no device of their own; tty0 names the terminal
        // in front, which in the alias case is the serial port ttyS1.
        fs::create_directories(classDir / "console");
        fs::create_directories(classDir / "tty0");
        std::ofstream(classDir / "tty0" / "active")
            << (std::string(c.what) == "alias to the active terminal" ? "ttyS1\n" : "tty1\n");
        if (c.consoles) std::ofstream(classDir / "console" / "active") << c.consoles;
        std::vector<std::string> expected;
        for (const std::string& name : c.listed) expected.push_back((devDir / name).string());
        EXPECT_EQ(zd::ListSerialPortsIn(classDir.string(), devDir.string()), expected);
        // The same tree through the listing hook that windows use.
        zd::TSerialPortOverride tree;
        tree.classDir = classDir.string();
        tree.deviceDir = devDir.string();
        zd::ScopedSerialPortOverride hook(tree);
        EXPECT_EQ(zd::ListSerialPorts(), expected);
    }
}

TEST(ComPortOpen, MissingAndBusyPorts) {
    TBComPort missing;
    missing.SetPort("/dev/zd-no-such-port");
    EXPECT_TRUE(RaisesMessage(1, [&] { missing.Open(); }));
    EXPECT_FALSE(missing.Connected());
    missing.SetPort("ttyZD-no-such-port");  // a bare name is looked up under /dev
    EXPECT_EQ(missing.DevicePath(), "/dev/ttyZD-no-such-port");
    EXPECT_TRUE(RaisesMessage(1, [&] { missing.Open(); }));

    FakeGenerator fake;
    TBComPort first, second;
    first.SetPort(fake.SlavePath());
    second.SetPort(fake.SlavePath());
    ASSERT_TRUE(first.Open());
    EXPECT_TRUE(RaisesMessage(2, [&] { second.Open(); }));
    EXPECT_FALSE(second.Connected());
    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.Open());  // free again once closed
}

TEST(ComPortOpen, NotATerminalFailsOnLineSettings) {
    TBComPort port;
    port.SetPort("/dev/null");
    EXPECT_TRUE(RaisesMessage(8, [&] { port.Open(); }));
    EXPECT_FALSE(port.Connected());
}

TEST_F(PortTest, RatesAreProgrammedIncluding921000) {
    ASSERT_TRUE(port.Open());
    const struct {
        TBaudRate rate;
        int baud;
    } table[] = {{br9600, 9600}, {br14400, 14400}, {br115200, 115200}, {br256000, 256000}, {br921600, 921000}};
    for (const auto& row : table) {
        port.SetBaudRate(row.rate);
        EXPECT_EQ(BaudRateValue(row.rate), row.baud);
        EXPECT_EQ(port.CurrentBaud(), row.baud) << row.baud;
    }
    // Between BeginUpdate and EndUpdate changes wait.
    port.BeginUpdate();
    port.SetBaudRate(br9600);
    EXPECT_EQ(port.CurrentBaud(), 921000);
    port.EndUpdate();
    EXPECT_EQ(port.CurrentBaud(), 9600);
    // A rate set while closed is applied by Open.
    port.Close();
    port.SetBaudRate(br921600);
    port.Open();
    EXPECT_EQ(port.CurrentBaud(), 921000);
}

TEST_F(PortTest, PropertiesFrozenWhileOpen) {
    port.SetInBufSize(2049);
    EXPECT_EQ(port.InBufSize(), 2048);
    port.SetOutBufSize(1);
    EXPECT_EQ(port.OutBufSize(), 0);
    EXPECT_TRUE(port.Close());  // closed: nothing to do
    ASSERT_TRUE(port.Open());
    EXPECT_TRUE(port.Open());  // already open
    EXPECT_TRUE(RaisesMessage(14, [&] { port.SetPort(port.Port()); }));
    port.SetSyncMethod(smThreadSync);  // unchanged: allowed
    EXPECT_TRUE(RaisesMessage(14, [&] { port.SetSyncMethod(smNone); }));
    EXPECT_TRUE(RaisesMessage(14, [&] { port.SetCTPriority(tpHigher); }));
    port.Close();
    port.SetSyncMethod(smNone);
    EXPECT_EQ(port.SyncMethod(), smNone);
}

TEST_F(PortTest, WritesReadsAndModemLinesOfAPseudoTerminal) {
    ASSERT_TRUE(port.Open());
    dispatcher->RunPending();
    EXPECT_EQ(port.WriteStr("X"), 1);
    EXPECT_EQ(port.WriteStr("P"), 1);
    ASSERT_TRUE(fake.WaitForReceived(2));
    EXPECT_EQ(fake.Received(), "XP");

    // A pseudo-terminal has no modem lines: they read as off and setting them is ignored.
    EXPECT_TRUE(port.Signals().Empty());
    port.SetDTR(true);
    port.SetRTS(false);

    // ReadStr of 40 with 35 bytes waiting returns 35 (the reply to "P" above).
    dispatcher->RunUntil([&] { return port.InBufCount() >= 35; });
    std::string text;
    EXPECT_EQ(port.ReadStr(text, 40), 35);
    EXPECT_EQ(text.size(), 35u);
    EXPECT_EQ(text[0], 'P');
    EXPECT_EQ(port.ReadStr(text, 40), 0);  // nothing left: at once, empty
    EXPECT_EQ(port.WriteStr("PS"), 2);
    ASSERT_TRUE(fake.WaitForReceived(4));
    EXPECT_EQ(fake.Received(), "XPPS");

    PAsync none = nullptr;
    EXPECT_TRUE(RaisesMessage(5, [&] { port.WaitForAsync(none); }));
    EXPECT_TRUE(RaisesMessage(5, [&] { port.WriteAsync("P", 1, none); }));
    PAsync async = nullptr;
    InitAsync(async);
    EXPECT_EQ(port.WriteStrAsync("", async), 0);
    EXPECT_EQ(port.WriteStrAsync("S", async), 1);
    EXPECT_TRUE(port.IsAsyncCompleted(async));
    EXPECT_EQ(port.WaitForAsync(async), 1);
    DoneAsync(async);
    EXPECT_EQ(async, nullptr);
}

TEST_F(PortTest, ReceivedBytesAreHandedToTheWaitingThread) {
    std::vector<int> counts;
    std::vector<std::thread::id> threads;
    std::string got;
    port.OnRxChar = [&](TBComPort& sender, int count) {
        counts.push_back(count);
        threads.push_back(std::this_thread::get_id());
        std::string chunk;
        sender.ReadStr(chunk, count);
        got += chunk;
    };
    int txEmpty = 0;
    port.OnTxEmpty = [&](TBComPort&) { ++txEmpty; };
    ASSERT_TRUE(port.Open());
    port.WriteStr("P");
    ASSERT_TRUE(dispatcher->RunUntil([&] { return got.size() >= 35 && txEmpty > 0; }));
    EXPECT_EQ(got.size(), 35u);
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    for (int c : counts) EXPECT_GT(c, 0);
}

TEST_F(PortTest, ClosingInsideTheReceiveHandlerDoesNotDeadlock) {
    int calls = 0;
    port.OnRxChar = [&](TBComPort& sender, int) {
        ++calls;
        EXPECT_TRUE(sender.Close());
        EXPECT_FALSE(sender.Connected());
    };
    ASSERT_TRUE(port.Open());
    port.WriteStr("P");
    ASSERT_TRUE(dispatcher->RunUntil([&] { return calls > 0; }));
    EXPECT_FALSE(port.Connected());
    // The port opens again at once (the old event thread is gone).
    ASSERT_TRUE(port.Open());
    EXPECT_TRUE(port.Close());
    EXPECT_EQ(calls, 1);
}

TEST_F(PortTest, ClosingWhileADeliveryWaitsInTheQueue) {
    int calls = 0;
    port.OnRxChar = [&](TBComPort&, int) { ++calls; };
    ASSERT_TRUE(port.Open());
    port.WriteStr("P");
    // The event thread has queued the delivery and waits; the "user-interface thread"
    // closes the port before it gets to it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dispatcher->Pending() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(dispatcher->Pending(), 1u);
    EXPECT_TRUE(port.Close());
    dispatcher->RunPending();  // the stale delivery does nothing
    EXPECT_EQ(calls, 0);
}

TEST(ComPortNoSync, HandlersRunOnTheEventThreadAndMayClose) {
    FakeGenerator fake;
    TBComPort port;
    port.SetPort(fake.SlavePath());
    port.SetSyncMethod(smNone);
    std::atomic<int> calls{0};
    std::atomic<bool> onOtherThread{false};
    const auto self = std::this_thread::get_id();
    std::atomic<bool> written{false};
    port.OnRxChar = [&](TBComPort& sender, int) {
        // Without synchronisation the port belongs to whichever thread uses it: wait until
        // the test thread is done writing.
        while (!written) std::this_thread::yield();
        onOtherThread = std::this_thread::get_id() != self;
        sender.Close();
        ++calls;
    };
    ASSERT_TRUE(port.Open());
    port.WriteStr("P");
    written = true;
    for (int i = 0; i < 4000 && calls == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onOtherThread);
}

TEST_F(PortTest, HangUpIsReportedAsAnIOError) {
    FakeGenerator::Options options;
    options.hangUpAfterBytes = 70;
    FakeGenerator hanging(options);
    TBComPort link;
    link.SetPort(hanging.SlavePath());
    link.SetDispatcher(dispatcher);
    std::vector<TComErrors> errors;
    link.OnError = [&](TBComPort&, TComErrors e) { errors.push_back(e); };
    link.OnRxChar = [&](TBComPort& sender, int count) {
        TBytes buf(static_cast<size_t>(count));
        sender.Read(buf.data(), count);
    };
    ASSERT_TRUE(link.Open());
    link.WriteStr("S");
    ASSERT_TRUE(dispatcher->RunUntil([&] { return !errors.empty(); }));
    EXPECT_TRUE(errors[0].Contains(ceIO));
    EXPECT_TRUE(link.Close());
}

TEST_F(PortTest, ALongStreamKeepsBeingDelivered) {
    size_t total = 0;
    int deliveries = 0;
    port.OnRxChar = [&](TBComPort& sender, int count) {
        TBytes buf(static_cast<size_t>(count));
        total += static_cast<size_t>(sender.Read(buf.data(), count));
        ++deliveries;
    };
    ASSERT_TRUE(port.Open());
    port.WriteStr("S");
    EXPECT_TRUE(dispatcher->RunUntil([&] { return total >= 200000; }, 30000))
        << total << " bytes in " << deliveries << ", sent " << fake.StreamBytesSent() << ", waiting "
        << port.InBufCount();
    port.WriteStr("S");
    EXPECT_TRUE(port.Close());
}

TEST_F(PortTest, ABurstInPiecesIsAnnouncedOnceItSettles) {
    FakeGenerator::Options options;
    options.silent = true;
    FakeGenerator quiet(options);
    TBComPort link;
    link.SetPort(quiet.SlavePath());
    link.SetDispatcher(dispatcher);
    // The second piece follows the first within a few milliseconds; the settle time is
    // far longer (seconds) so that a slow, loaded machine still sees one announcement.
    link.SetRxSettleMs(3000);
    std::vector<int> counts;
    link.OnRxChar = [&](TBComPort& sender, int count) {
        counts.push_back(count);
        TBytes buf(static_cast<size_t>(count));
        sender.Read(buf.data(), count);
    };
    ASSERT_TRUE(link.Open());
    TBytes reply = FakeGenerator::MakeKeyReply(FakeGenerator::DefaultKey());
    quiet.SendRaw(TBytes(reply.begin(), reply.begin() + 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    quiet.SendRaw(TBytes(reply.begin() + 20, reply.end()));
    ASSERT_TRUE(dispatcher->RunUntil([&] { return !counts.empty(); }));
    EXPECT_EQ(counts, std::vector<int>{35});
    link.Close();
}

TEST_F(PortTest, UnwatchedBytesWaitForARead) {
    // Only transmit-empty is watched: received bytes wait in the queue (and the event
    // thread does not spin on them) until Read takes them.
    port.SetEvents(TComEvents{evTxEmpty});
    int rx = 0, tx = 0;
    port.OnRxChar = [&](TBComPort&, int) { ++rx; };
    port.OnTxEmpty = [&](TBComPort&) { ++tx; };
    ASSERT_TRUE(port.Open());
    port.WriteStr("P");
    ASSERT_TRUE(dispatcher->RunUntil([&] { return tx > 0 && port.InBufCount() == 35; }));
    const std::clock_t cpuBefore = std::clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuMs, 100.0);  // a spinning event thread would use about 200 ms
    dispatcher->RunPending();
    EXPECT_EQ(rx, 0);
    std::string text;
    EXPECT_EQ(port.ReadStr(text, 100), 35);
    EXPECT_TRUE(port.Close());
}
