// The generator window and "Generate" against a fake generator on a pseudo-terminal:
// keys from the stream and from key replies, RandomByte.dat, the stream time-out, bounded
// retries of out-of-range keys, a failed file write (also over a FIFO), the network
// fallback, and the user's input while the device handlers let the queue run (boxes that
// open meanwhile take Enter; clicks and keys for the window are carried out afterwards).
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "device/ui/MstGen.h"
#include "keygen/KeyGeneration.h"
#include "platform/Bytes.h"
#include "platform/Hex.h"
#include "platform/SerialPorts.h"
#include "tests/device/FakeGenerator.h"
#include "tests/support/ReadWatch.h"
#include "tests/support/UiTestSupport.h"

namespace {

// secp256k1 group order n.
const char* const kGroupOrder = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141";

TBytes Hex(const std::string& hex) {
    TBytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The device's frames first, first + 1, ... (count of them) as they come down the line.
TBytes Frames(uint64_t first, size_t count) {
    TBytes out;
    for (uint64_t j = first; j < first + count; ++j) {
        TBytes f = FakeGenerator::Frame(j);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class MasterGenTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        auto& settings = zd::Settings::Instance();
        settings.Set("device_connect_pause_ms", "30");
        settings.Set("device_reply_wait_ms", "20000");      // ends early once the reply is handled
        settings.Set("device_stream_timeout_ms", "20000");  // only a broken run waits this long
        settings.Set("device_random_file_dir", files_.path().string());
        InstallGeneratorDevice();
    }
    void TearDown() override {
        pump->onProcess = nullptr;  // it may refer to the ended test's locals
        DestroyMasterGen();
        ports_.reset();
        fake_.reset();
        ZeroString(PrivKey);
        PrivKey.clear();
        WindowsTest::TearDown();
    }
    // Starts the fake generator and makes it the only serial port.
    FakeGenerator& Attach(FakeGenerator::Options options = {}) {
        ports_.reset();
        fake_ = std::make_unique<FakeGenerator>(std::move(options));
        ports_ = std::make_unique<zd::ScopedSerialPortOverride>(zd::TSerialPortOverride{{fake_->SlavePath()}, false});
        return *fake_;
    }
    void ListPorts(std::vector<std::string> ports) {
        ports_.reset();
        ports_ = std::make_unique<zd::ScopedSerialPortOverride>(zd::TSerialPortOverride{std::move(ports), false});
    }
    static QString KeyField() { return DIruru->ButtonedEditPrivateKey->text(); }
    static size_t Count(const std::string& text, char c) {
        return static_cast<size_t>(std::count(text.begin(), text.end(), c));
    }

    TempDir files_;
    std::unique_ptr<FakeGenerator> fake_;
    std::unique_ptr<zd::ScopedSerialPortOverride> ports_;
};

}  // namespace

TEST_F(MasterGenTest, WindowStartsDisconnectedWithItsControls) {
    TMasterGen& w = MasterGenWindow();
    EXPECT_EQ(w.windowTitle(), "Master Generator");
    EXPECT_EQ(w.size(), QSize(541, 373));
    ASSERT_EQ(w.cbBaudRate->count(), 16);
    EXPECT_EQ(w.cbBaudRate->itemText(0), "110");
    EXPECT_EQ(w.cbBaudRate->itemText(15), "921000");
    EXPECT_EQ(w.btnConnect->text(), "Connect");
    EXPECT_EQ(w.btnDisconnect->text(), "Disconnect");
    EXPECT_EQ(w.Edit1->text(), "P");
    EXPECT_EQ(w.Label6->text(), "Do not disconnect the external device!");
    EXPECT_EQ(w.ButtonCreatRandomByteFile->text(), "Create ByteFile");
    const std::pair<QAbstractButton*, const char*> captions[] = {
        {w.cbSetRTS, "Set RTS"}, {w.cbSetDTR, "Set DTR"},    {w.cbCRLF, "CR+LF"},
        {w.btnSend, "Send"},     {w.btnClear, "Clear Memo"},
    };
    for (const auto& [button, caption] : captions) EXPECT_EQ(button->text(), caption);
    EXPECT_TRUE(w.Label6->font().bold());
    EXPECT_FALSE(w.Label6->isVisibleTo(&w));
    EXPECT_FALSE(w.ButtonCreatRandomByteFile->isVisibleTo(&w));
    EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
    EXPECT_FALSE(w.btnDisconnect->isEnabled());
    EXPECT_FALSE(w.Edit1->isEnabled());
    EXPECT_FALSE(w.Memo1->isEnabled());
    EXPECT_TRUE(w.cbSetRTS->isChecked());
    EXPECT_FALSE(w.cbSetRTS->isEnabled());
    for (QLabel* lamp : {w.Image1, w.Image2, w.Image3}) EXPECT_FALSE(TMasterGen::LampOn(lamp));
}

TEST_F(MasterGenTest, GenerateMakesAKeyFromTheDeviceStream) {
    FakeGenerator& fake = Attach();
    DIruru->ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
    ASSERT_NE(FormKeyList, nullptr);
    const std::vector<std::string> listBefore = FormKeyList->PrivList;
    const int rowsBefore = FormKeyList->StringGrid1->RowCount();
    DIruru->Button1Click();
    // The stream runs; the button stays disabled and the indicator turns meanwhile.
    EXPECT_FALSE(DIruru->Button1->isEnabled());
    EXPECT_TRUE(DIruru->ActivityIndicator1->Animate());
    EXPECT_TRUE(MasterGen->KeyRunActive());
    ASSERT_TRUE(WaitFor([] { return DIruru->Button1->isEnabled(); }));
    DIruru->FinishRateAnimation();

    const QString key = KeyField();
    ASSERT_EQ(key.size(), 64);
    EXPECT_EQ(key, key.toUpper());
    EXPECT_NE(key.toStdString(), kSampleKey);
    EXPECT_TRUE(InRangeSecp256k1(Hex(key.toStdString())));
    EXPECT_FALSE(DIruru->EditTimeStamp->text().isEmpty());
    EXPECT_FALSE(DIruru->ActivityIndicator1->Animate());
    EXPECT_TRUE(DIruru->PanelRate->isVisibleTo(DIruru));
    ASSERT_NE(GradientProgress, nullptr);
    // The fake's frames are well mixed: the rate is above 99 % (C locale in tests).
    EXPECT_TRUE(GradientProgress->ProgressText().startsWith("99.")) << GradientProgress->ProgressText().toStdString();
    EXPECT_TRUE(PrivKey.empty());  // the stream route leaves PrivKey alone
    // ... and does not put its key into the key list.
    EXPECT_EQ(FormKeyList->PrivList, listBefore);
    EXPECT_EQ(FormKeyList->StringGrid1->RowCount(), rowsBefore);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(dialogs->okBackTexts.empty());  // not the network path
    // "S" started the stream and "S" stopped it; the link is closed.
    EXPECT_EQ(fake.Received(), "SS");
    EXPECT_FALSE(MasterGen->BComPort1.Connected());
    EXPECT_FALSE(MasterGen->KeyRunActive());
    auto* footer = DIruru->Panel2->findChild<QLabel*>("Panel2Caption");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->text(), "Disconnected");
}

TEST_F(MasterGenTest, KeyReplyBecomesTheMasterKeyWithFullRate) {
    TBytes key(32, 0);
    key[31] = 0x01;
    FakeGenerator::Options options;
    options.keyReplies = {FakeGenerator::MakeKeyReply(key, 35)};
    FakeGenerator& fake = Attach(options);

    // By hand: connect, send "P"; the reply's pairs appear in the memo.
    TMasterGen& w = MasterGenWindow();
    ASSERT_TRUE(w.btnConnectClick());
    EXPECT_TRUE(w.Label6->isVisibleTo(&w));
    EXPECT_TRUE(w.btnDisconnect->isEnabled());
    w.btnSendClick();
    ASSERT_TRUE(WaitFor([&] { return w.Memo1->blockCount() >= 16 && !w.Memo1->toPlainText().isEmpty(); }));
    QStringList lines = w.Memo1->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[0], "0 0");
    EXPECT_EQ(lines[15], "0 1");
    EXPECT_EQ(KeyField(), QString(63, '0') + "1");
    EXPECT_EQ(PrivKey, std::string(63, '0') + "1");
    ASSERT_NE(GradientProgress, nullptr);
    EXPECT_EQ(GradientProgress->Position(), 100);
    EXPECT_EQ(GradientProgress->ProgressText(), "99,999999%");
    // The key lines go when the link closes.
    w.btnDisconnectClick();
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(fake.Received(), "P");
}

TEST_F(MasterGenTest, OutOfRangeKeysAreAskedAgain) {
    FakeGenerator::Options options;
    options.keyReplies = {FakeGenerator::MakeKeyReply(TBytes(32, 0)), FakeGenerator::MakeKeyReply(Hex(kGroupOrder), 50),
                          FakeGenerator::MakeKeyReply(FakeGenerator::DefaultKey())};
    FakeGenerator& fake = Attach(options);
    DIruru->ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
    MasterGenWindow().GoSendP();
    // Zero, then the group order are refused (each time from inside the receive handler,
    // which disconnects, pauses 450 ms and asks again); the third key is shown.
    EXPECT_EQ(fake.Received(), "PPP");
    EXPECT_EQ(std::count(pump->sleeps.begin(), pump->sleeps.end(), 450), 2);
    EXPECT_EQ(KeyField().toStdString(), KeyToHex(FakeGenerator::DefaultKey()));
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_FALSE(MasterGen->BComPort1.Connected());
}

// The range test of a device key and its display: the rate text keeps its decimal comma
// whatever the user's locale; refused keys leave the field and PrivKey alone.
TEST_F(MasterGenTest, DeviceKeyRangeAndFullRateInEveryLocale) {
    zd::Settings::Instance().Set("device_key_retry_limit", "0");  // refused: no retry, a message
    const std::string below = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140";
    const struct {
        const char* name;
        std::string hex;
        bool shown;
    } keys[] = {
        {"zero", std::string(64, '0'), false},     {"group order", kGroupOrder, false},
        {"all ones", std::string(64, 'F'), false}, {"one", std::string(63, '0') + "1", true},
        {"group order - 1", below, true},
    };
    for (const QLocale& locale :
         {QLocale::c(), QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        for (const auto& row : keys) {
            const std::string what = locale.name().toStdString() + " " + row.name;
            dialogs->messages.clear();
            ZeroString(PrivKey);
            PrivKey.clear();
            DIruru->ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
            const int pumpedBefore = pump->processed;
            const size_t sleepsBefore = pump->sleeps.size();
            OnKeyReady(Hex(row.hex));
            if (!row.shown) {
                EXPECT_EQ(KeyField().toStdString(), kSampleKey) << what;
                EXPECT_TRUE(PrivKey.empty()) << what;
                ASSERT_EQ(dialogs->messages.size(), 1u) << what;
                EXPECT_EQ(dialogs->messages[0], "Failed to reconnect to hardware RND") << what;
                continue;
            }
            EXPECT_TRUE(dialogs->messages.empty()) << what;
            EXPECT_EQ(KeyField().toStdString(), row.hex) << what;
            EXPECT_EQ(PrivKey, row.hex) << what;
            EXPECT_FALSE(DIruru->EditTimeStamp->text().isEmpty()) << what;
            EXPECT_TRUE(DIruru->PanelRate->isVisibleTo(DIruru)) << what;
            ASSERT_NE(GradientProgress, nullptr) << what;
            EXPECT_EQ(GradientProgress->Position(), 100) << what;
            EXPECT_EQ(GradientProgress->ProgressText(), "99,999999%") << what;
            // The bar steps 0..99, letting the queue run at each step, then once more at 100.
            EXPECT_GE(pump->processed - pumpedBefore, 101) << what;
            EXPECT_EQ(pump->sleeps.size(), sleepsBefore) << what;  // no pauses
        }
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(MasterGenTest, RetriesOfOutOfRangeKeysAreBounded) {
    zd::Settings::Instance().Set("device_key_retry_limit", "2");
    FakeGenerator::Options options;
    options.keyReplies = {FakeGenerator::MakeKeyReply(TBytes(32, 0))};  // always zero
    FakeGenerator& fake = Attach(options);
    DIruru->ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
    MasterGenWindow().GoSendP();
    EXPECT_EQ(fake.Received(), "PPP");  // the first request and two retries
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0], "Failed to reconnect to hardware RND");
    EXPECT_EQ(KeyField().toStdString(), kSampleKey);  // the field keeps its content
    EXPECT_FALSE(MasterGen->BComPort1.Connected());
    // The count starts again: a good key later is shown.
    dialogs->messages.clear();
    FakeGenerator::Options good;
    Attach(good);
    MasterGen->InitRND();
    MasterGen->GoSendP();
    EXPECT_EQ(KeyField().toStdString(), KeyToHex(FakeGenerator::DefaultKey()));
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(MasterGenTest, FileModeWritesTheCollectedPairs) {
    FakeGenerator::Options options;
    options.strayLeadingByte = true;
    options.framesPerWrite = 6;
    FakeGenerator& fake = Attach(options);
    TMasterGen& w = MasterGenWindow();
    ASSERT_TRUE(w.btnConnectClick());
    w.ButtonCreatRandomByteFileClick();
    EXPECT_FALSE(w.ButtonCreatRandomByteFile->isEnabled());
    EXPECT_EQ(w.ProgressBar1->maximum(), 131072);
    ASSERT_TRUE(WaitFor([&] { return !dialogs->messages.empty(); }));
    EXPECT_EQ(dialogs->messages[0], "RandomByte.dat complited");
    EXPECT_TRUE(w.ButtonCreatRandomByteFile->isEnabled());
    EXPECT_EQ(w.ProgressBar1->value(), 131072);
    EXPECT_FALSE(w.Receiver.StreamMode);
    ASSERT_TRUE(fake.WaitForReceived(2));
    EXPECT_EQ(fake.Received(), "SS");

    std::ifstream in(files_.path() / "RandomByte.dat", std::ios::binary);
    TBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(data.size(), 131072u);
    EXPECT_EQ(data.size() % 64, 0u);
    // Every 64 bytes are two consecutive frames of the device, in the order sent.
    uint64_t next = 0;
    for (size_t off = 0; off < data.size(); off += 64) {
        TBytes chunk(data.begin() + static_cast<long>(off), data.begin() + static_cast<long>(off + 64));
        bool matched = false;
        for (uint64_t j = next; j < next + 400 && !matched; ++j) {
            TBytes a = FakeGenerator::FrameBytes(j), b = FakeGenerator::FrameBytes(j + 1);
            a.insert(a.end(), b.begin(), b.end());
            if (a == chunk) {
                matched = true;
                next = j + 2;
            }
        }
        ASSERT_TRUE(matched) << "chunk at " << off;
    }
    EXPECT_TRUE(KeyField().isEmpty());  // no key is made in file mode
}

// After a file run the link stays open; frames the device sent before it took the stop
// come in afterwards and must not pass for a key reply (one frame is 35 bytes).
TEST_F(MasterGenTest, StreamTailAfterTheStopIsNoKeyReply) {
    zd::Settings::Instance().Set("device_stop_tail_ms", "60000");
    FakeGenerator::Options options;
    options.silent = true;  // the test feeds the line itself
    FakeGenerator& fake = Attach(options);
    TMasterGen& w = MasterGenWindow();
    ASSERT_TRUE(w.btnConnectClick());
    w.ButtonCreatRandomByteFileClick();
    // Twice the frames a run needs (pairs split between reads are lost); what follows the
    // end of the run is the tail.
    TBytes stream;
    for (uint64_t j = 0; j < 4 * 2048; ++j) {
        TBytes f = FakeGenerator::Frame(j);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    fake.SendRaw(stream);
    ASSERT_TRUE(WaitFor([&] { return !dialogs->messages.empty() && w.RxBytesRead() >= stream.size(); }));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0], "RandomByte.dat complited");
    EXPECT_TRUE(KeyField().isEmpty());
    const uint64_t before = w.RxBytesRead();
    fake.SendRaw(FakeGenerator::Frame(5000));
    ASSERT_TRUE(WaitFor([&] { return w.RxBytesRead() >= before + 35; }));
    EXPECT_TRUE(KeyField().isEmpty());
    EXPECT_TRUE(PrivKey.empty());
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(w.BComPort1.Connected());

    // A new run ends the tail time: its replies count again.
    zd::Settings::Instance().Set("device_reply_wait_ms", "100");
    w.btnDisconnectClick();
    ASSERT_TRUE(w.btnConnectClick());
    const uint64_t again = w.RxBytesRead();
    fake.SendRaw(FakeGenerator::MakeKeyReply(FakeGenerator::DefaultKey()));
    ASSERT_TRUE(WaitFor([&] { return w.RxBytesRead() >= again + 35; }));
    EXPECT_EQ(KeyField().toStdString(), KeyToHex(FakeGenerator::DefaultKey()));
}

// A folder that is missing, or a FIFO named "RandomByte.dat" (which must not hold the
// window until a reader comes): the failure is shown and the link is reset.
TEST_F(MasterGenTest, FailedFileWriteIsReportedAndResetsTheLink) {
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "missing folder");
        std::optional<TReadWatch> watch;
        if (fifo) watch.emplace(files_.path() / "RandomByte.dat", TFifoEnd::Writer);
        zd::Settings::Instance().Set("device_random_file_dir",
                                     (fifo ? files_.path() : files_.path() / "missing").string());
        Attach();
        TMasterGen& w = MasterGenWindow();
        dialogs->messages.clear();
        ASSERT_TRUE(w.btnConnectClick());
        w.ButtonCreatRandomByteFileClick();
        ASSERT_TRUE(WaitFor([&] { return !dialogs->messages.empty(); }));
        EXPECT_EQ(dialogs->messages[0], "Failed to write RandomByte.dat");
        EXPECT_FALSE(w.BComPort1.Connected());
        EXPECT_FALSE(w.Receiver.StreamMode);
        EXPECT_TRUE(w.Receiver.MS.empty());
        EXPECT_TRUE(w.btnConnect->isEnabled());
        if (watch) {
            EXPECT_FALSE(watch->Hung()) << "the write waited for a reader";
            EXPECT_TRUE(std::filesystem::is_fifo(files_.path() / "RandomByte.dat"));
        }
    }
}

TEST_F(MasterGenTest, StreamThatCannotBeStartedResetsTheLink) {
    FakeGenerator& fake = Attach();
    TMasterGen& w = MasterGenWindow();
    ASSERT_TRUE(w.btnConnectClick());
    fake.HangUp();
    ASSERT_TRUE(WaitFor([&] { return fake.HungUp(); }));
    try {
        w.ButtonCreatRandomByteFileClick();
        FAIL() << "the start of the stream reached a hung-up line";
    } catch (const EComPort& e) {
        EXPECT_EQ(e.Index(), 3);
    }
    EXPECT_FALSE(w.Receiver.StreamMode);
    EXPECT_FALSE(w.BComPort1.Connected());
    EXPECT_TRUE(w.btnConnect->isEnabled());
    EXPECT_FALSE(w.KeyRunActive());

    // "P" to a hung-up line: raised, and the link is closed as after a reply.
    FakeGenerator& second = Attach();
    w.InitRND();
    ASSERT_TRUE(w.btnConnectClick());
    second.HangUp();
    ASSERT_TRUE(WaitFor([&] { return second.HungUp(); }));
    EXPECT_THROW(w.SendP(), EComPort);
    EXPECT_FALSE(w.BComPort1.Connected());
}

TEST_F(MasterGenTest, PortThatNeverStreamsTimesOut) {
    struct Case {
        const char* name;
        FakeGenerator::Options options;
    };
    FakeGenerator::Options silent;
    silent.silent = true;
    FakeGenerator::Options hangsUp;
    hangsUp.hangUpAfterBytes = 7000;
    // Bytes keep coming but no frame pair ever fits (a wrong rate, a wrong device): the run
    // makes no progress and times out too.
    FakeGenerator::Options garbage;
    garbage.invalidFrames = true;
    zd::Settings::Instance().Set("device_stream_timeout_ms", "300");
    for (const Case& c :
         {Case{"silent", silent}, Case{"hangs up mid-stream", hangsUp}, Case{"streams no valid pair", garbage}}) {
        dialogs->messages.clear();
        Attach(c.options);
        MasterGenWindow().InitRND();
        DIruru->Button1Click();
        EXPECT_FALSE(DIruru->Button1->isEnabled()) << c.name;
        ASSERT_TRUE(WaitFor([] { return DIruru->Button1->isEnabled(); }, 30000)) << c.name;
        EXPECT_FALSE(DIruru->ActivityIndicator1->Animate()) << c.name;
        ASSERT_EQ(dialogs->messages.size(), 1u) << c.name;
        EXPECT_EQ(dialogs->messages[0], "No connection to RNG Generator") << c.name;
        EXPECT_FALSE(MasterGen->BComPort1.Connected()) << c.name;
        // The interrupted run is dropped: the next one starts empty.
        EXPECT_FALSE(MasterGen->Receiver.StreamMode) << c.name;
        EXPECT_TRUE(MasterGen->Receiver.MS.empty()) << c.name;
        EXPECT_FALSE(MasterGen->KeyRunActive()) << c.name;
    }
}

TEST_F(MasterGenTest, WithoutAWorkingPortGenerateTakesTheNetworkPath) {
    dialogs->okBackAnswer = 2;  // "Back" ends the network run at once
    // No port at all, then a listed port that cannot be opened.
    for (const std::vector<std::string>& ports :
         {std::vector<std::string>{}, std::vector<std::string>{"/dev/zd-gone"}}) {
        dialogs->okBackTexts.clear();
        ListPorts(ports);
        MasterGenWindow().InitRND();
        DIruru->Button1Click();
        EXPECT_EQ(dialogs->okBackTexts.size(), 1u);
        EXPECT_TRUE(DIruru->Button1->isEnabled());
        EXPECT_FALSE(DIruru->ActivityIndicator1->Animate());
        EXPECT_TRUE(dialogs->messages.empty());
    }
}

TEST_F(MasterGenTest, BusyPortIsReportedByConnect) {
    FakeGenerator& fake = Attach();
    TBComPort other;
    other.SetPort(fake.SlavePath());
    ASSERT_TRUE(other.Open());
    TMasterGen& w = MasterGenWindow();
    EXPECT_FALSE(w.btnConnectClick());
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0], "No connection to RNG Generator");
    EXPECT_TRUE(w.btnConnect->isEnabled());
    // GConnect itself raises the port's own message.
    try {
        w.GConnect();
        FAIL() << "GConnect opened a busy port";
    } catch (const EComPort& e) {
        EXPECT_EQ(e.Index(), 2);
    }
}

// Commands typed into the command field: Enter sends the text with a carriage return, only
// while connected; an "S" sent by hand starts the device's stream, which the link's close
// stops.
TEST_F(MasterGenTest, CommandsSentByHand) {
    FakeGenerator::Options options;
    options.silent = true;
    FakeGenerator& fake = Attach(options);
    TMasterGen& w = MasterGenWindow();
    ASSERT_TRUE(w.btnConnectClick());
    QChar enter(QChar::CarriageReturn);
    w.Edit1KeyPress(enter);
    ASSERT_TRUE(fake.WaitForReceived(2));
    EXPECT_EQ(fake.Received(), "P\r");
    EXPECT_TRUE(w.Edit1->text().isEmpty());
    w.btnDisconnectClick();
    w.Edit1->setText("S");
    w.Edit1KeyPress(enter);  // disconnected: nothing is sent
    EXPECT_EQ(w.Edit1->text(), "S");
    // A stream started by hand is stopped when the link closes, as one of a run is.
    ASSERT_TRUE(w.btnConnectClick());
    w.Edit1->setText("S");
    w.btnSendClick();
    w.btnDisconnectClick();
    ASSERT_TRUE(fake.WaitForReceived(4));
    EXPECT_EQ(fake.Received(), "P\rSS");
}

TEST_F(MasterGenTest, StreamOfEqualBytesRatesZero) {
    TBytes flat(131072, 0x42);
    DIruru->Button1->setEnabled(false);
    DIruru->ActivityIndicator1->SetAnimate(true);
    GetKeyFromStreamRND(flat);
    DIruru->FinishRateAnimation();
    EXPECT_TRUE(DIruru->Button1->isEnabled());
    EXPECT_FALSE(DIruru->ActivityIndicator1->Animate());
    EXPECT_EQ(KeyField().size(), 64);
    ASSERT_NE(GradientProgress, nullptr);
    EXPECT_EQ(GradientProgress->ProgressText(), "0.000000%");
    EXPECT_EQ(GradientProgress->Position(), 0);
    EXPECT_TRUE(PrivKey.empty());
}

TEST_F(MasterGenTest, DeviceSettingsOpenTheWindowOnlyWhenThePortOpens) {
    Attach();
    DeviceSettingsClick();
    ASSERT_EQ(dialogs->modal.size(), 1u);
    EXPECT_EQ(dialogs->modal[0], MasterGen);
    EXPECT_FALSE(MasterGen->BComPort1.Connected());  // disconnected again afterwards
    EXPECT_TRUE(dialogs->messages.empty());

    // The generator goes away: the listed port fails, the list is read again, and its
    // only port fails too.
    dialogs->modal.clear();
    ListPorts({"/dev/zd-gone"});
    fake_.reset();
    DeviceSettingsClick();
    EXPECT_TRUE(dialogs->modal.empty());
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0], "No connection to RNG Generator");
}

TEST_F(MasterGenTest, OnlyRepliesOf35To50BytesAreKeys) {
    const TBytes key = FakeGenerator::DefaultKey();
    const struct {
        size_t length;
        bool shown;
    } table[] = {{34, false}, {35, true}, {50, true}, {51, false}};
    for (const auto& row : table) {
        FakeGenerator::Options options;
        options.keyReplies = {FakeGenerator::MakeKeyReply(key, row.length)};
        FakeGenerator& fake = Attach(options);
        DIruru->ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
        TMasterGen& w = MasterGenWindow();
        w.InitRND();
        if (row.shown) {
            // The reply wait ends as soon as the key has been handled.
            w.GoSendP();
        } else {
            // No key comes of it: wait until the handler has taken the whole reply (no
            // fixed wait that a slow machine could outlast), then look.
            ASSERT_TRUE(w.btnConnectClick()) << row.length;
            const uint64_t before = w.RxBytesRead();
            w.btnSendClick();
            ASSERT_TRUE(WaitFor([&] { return w.RxBytesRead() >= before + row.length; })) << row.length;
            EXPECT_TRUE(w.Memo1->toPlainText().isEmpty()) << row.length;
            w.btnDisconnectClick();
        }
        EXPECT_EQ(fake.Received(), "P") << row.length;
        EXPECT_EQ(KeyField().toStdString(), row.shown ? KeyToHex(key) : kSampleKey) << row.length;
        EXPECT_EQ(PrivKey, row.shown ? KeyToHex(key) : std::string()) << row.length;
        EXPECT_TRUE(dialogs->messages.empty()) << row.length;
        EXPECT_FALSE(MasterGen->BComPort1.Connected()) << row.length;
        ZeroString(PrivKey);
        PrivKey.clear();
    }
}

TEST_F(MasterGenTest, PortListIsReadAgainAndAFailedListingKeepsIt) {
    TMasterGen& w = MasterGenWindow();
    ListPorts({"/dev/zd-b", "/dev/zd-a"});
    w.cbBaudRate->setCurrentIndex(br9600);
    w.InitRND();
    ASSERT_EQ(w.cbPort->count(), 2);
    EXPECT_EQ(w.cbPort->itemText(0), "/dev/zd-a");
    EXPECT_EQ(w.cbPort->currentIndex(), 0);
    EXPECT_EQ(w.cbBaudRate->currentIndex(), br921600);
    ports_.reset();
    ports_ = std::make_unique<zd::ScopedSerialPortOverride>(zd::TSerialPortOverride{{}, true});
    w.InitRND();
    EXPECT_EQ(w.cbPort->count(), 2);
    EXPECT_TRUE(dialogs->messages.empty());
}

// A machine whose only serial port is the system console lists no port: "Generate" goes
// to the network path without writing to the console.
TEST_F(MasterGenTest, ConsolePortIsNotOfferedNorProbed) {
    namespace fs = std::filesystem;
    TempDir root;
    const fs::path classDir = root.path() / "class";
    const fs::path devDir = root.path() / "dev";
    fs::create_directories(devDir);
    for (const char* name : {"ttyS0", "ttyUSB0"}) {
        fs::create_directories(classDir / name / "device");
        std::ofstream(classDir / name / "type") << "4\n";
        std::ofstream(devDir / name) << "";
    }
    fs::create_directories(classDir / "console");
    std::ofstream(classDir / "console" / "active") << "tty0 ttyS0\n";
    zd::TSerialPortOverride tree;
    tree.classDir = classDir.string();
    tree.deviceDir = devDir.string();
    ports_.reset();
    ports_ = std::make_unique<zd::ScopedSerialPortOverride>(tree);

    TMasterGen& w = MasterGenWindow();
    w.InitRND();
    ASSERT_EQ(w.cbPort->count(), 1);
    EXPECT_EQ(w.cbPort->itemText(0).toStdString(), (devDir / "ttyUSB0").string());

    fs::remove(classDir / "ttyUSB0" / "device");  // now the console is the only port
    w.InitRND();
    EXPECT_EQ(w.cbPort->count(), 0);
    dialogs->okBackAnswer = 2;
    DIruru->Button1Click();
    EXPECT_EQ(dialogs->okBackTexts.size(), 1u);                                        // straight to the network path
    EXPECT_EQ(std::ifstream(devDir / "ttyS0").peek(), std::char_traits<char>::eof());  // nothing written
}

// Every way the link closes during a run ends that run: the device-settings icon (it
// disconnects the link before it opens the settings window), clicked during Generate's
// port probes (held, and carried out once the stream has started) or between reads, and
// the generator window's close during the read that completes a file run. The device is
// stopped, "Generate" comes back with its indicator stopped, no key or file is made from
// part of a stream, and the settings window opens as it does outside a run.
TEST_F(MasterGenTest, ALinkThatClosesDuringARunEndsIt) {
    const struct {
        const char* name;
        std::function<void()> run;  // starts the run and closes the link during it
        bool settingsOpen;
    } rows[] = {
        {"the device-settings icon, clicked during Generate's port probes",
         [this] {
             bool given = false;
             pump->onProcess = [&] {
                 if (given || pump->depth > 0 || !MasterGen || MasterGen->BComPort1.Connected() ||
                     DIruru->Button1->isEnabled())
                     return;
                 given = true;
                 QueueClick(DIruru->SpeedButton2);
             };
             DIruru->Button1Click();
             pump->onProcess = nullptr;
             ASSERT_TRUE(given);
             EXPECT_TRUE(MasterGen->Receiver.StreamMode) << "the click was carried out inside Generate";
         },
         true},
        {"the device-settings icon, clicked between reads",
         [] {
             DIruru->Button1Click();
             ASSERT_TRUE(WaitFor([] { return !MasterGen->Receiver.MS.empty(); }));
             ClickAsTheUser(DIruru->SpeedButton2);
         },
         true},
        {"the generator window's close during the read that completes a file run",
         [this] {
             TMasterGen& w = MasterGenWindow();
             w.show();
             QCoreApplication::processEvents();
             ASSERT_TRUE(w.btnConnectClick());
             bool started = false, closed = false;
             pump->onProcess = [&] {
                 if (!started || closed || pump->depth > 0 || w.Receiver.StreamMode) return;
                 closed = true;
                 QMetaObject::invokeMethod(
                     &w, [&w] { CloseAsTheUser(w); }, Qt::QueuedConnection);
             };
             w.ButtonCreatRandomByteFileClick();
             started = true;
             ASSERT_TRUE(WaitFor([&] { return closed && !w.BComPort1.Connected(); }));
             pump->onProcess = nullptr;
         },
         false},
    };
    DIruru->show();
    QCoreApplication::processEvents();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeGenerator& fake = Attach();
        MasterGenWindow().InitRND();
        dialogs->modal.clear();
        dialogs->messages.clear();
        row.run();
        EXPECT_TRUE(WaitFor([] { return DIruru->Button1->isEnabled(); })) << "Generate stayed disabled";
        EXPECT_FALSE(DIruru->ActivityIndicator1->Animate());
        EXPECT_FALSE(MasterGen->KeyRunActive());
        EXPECT_FALSE(MasterGen->BComPort1.Connected());
        ASSERT_TRUE(fake.WaitForReceived(2));
        EXPECT_EQ(fake.Received(), "SS");
        EXPECT_FALSE(fake.Streaming()) << "the device was left streaming";
        EXPECT_FALSE(MasterGen->Receiver.StreamMode);
        EXPECT_TRUE(MasterGen->Receiver.MS.empty());
        EXPECT_TRUE(KeyField().isEmpty());
        EXPECT_FALSE(std::filesystem::exists(files_.path() / "RandomByte.dat"));
        EXPECT_TRUE(dialogs->messages.empty());
        EXPECT_EQ(dialogs->modal, row.settingsOpen ? std::vector<QDialog*>{MasterGen} : std::vector<QDialog*>{});
        MasterGen->hide();
        MasterGen->EndKeyRun();  // the next row starts from a button that works
    }
}

// --- Input while the device handlers let the queue run ---------------------------------

// The time-out's box opens from a timer, often while the receive handler lets the queue
// run (it does so on every read of a stream): a box that opens there is not the window
// the run keeps input from, and must take the user's Enter.
TEST_F(MasterGenTest, StreamTimeOutBoxTakesEnter) {
    TRealDialogs real;
    TBoxAnswerer answerer(TBoxAnswerer::TAnswer::Enter);
    std::vector<int> depthAtBox;
    answerer.onBox = [&](QMessageBox&) { depthAtBox.push_back(pump->depth); };

    // First for certain inside the run: the test feeds the line. The run starts with the
    // long time-out; the first read that collects a pair restarts it with a short one and
    // lets the queue run, and the test sleeps past it right there, so the watchdog is due
    // when that queue run starts.
    FakeGenerator::Options silent;
    silent.silent = true;
    FakeGenerator& fake = Attach(silent);
    DIruru->Button1Click();
    ASSERT_TRUE(MasterGen->Receiver.StreamMode);
    zd::Settings::Instance().Set("device_stream_timeout_ms", "50");
    bool slept = false;
    pump->onProcess = [&] {
        if (slept || !MasterGen || !MasterGen->Receiver.StreamMode || MasterGen->Receiver.MS.empty()) return;
        slept = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    fake.SendRaw(Frames(0, 4));
    ASSERT_TRUE(WaitFor([] { return DIruru->Button1->isEnabled(); }));
    pump->onProcess = nullptr;
    EXPECT_TRUE(slept);
    ASSERT_EQ(answerer.texts.size(), 1u);
    EXPECT_EQ(answerer.texts[0], "No connection to RNG Generator");
    EXPECT_GT(depthAtBox.at(0), 0) << "the box did not open inside the receive handler's queue run";
    EXPECT_EQ(answerer.dead, 0);

    // Then as it comes: a device streaming bytes in which no pair fits, time-outs of
    // different lengths, so that the box opens inside a read's queue run or between reads.
    FakeGenerator::Options garbage;
    garbage.invalidFrames = true;
    for (int run = 0; run < 24; ++run) {
        zd::Settings::Instance().Set("device_stream_timeout_ms", std::to_string(10 + 7 * (run % 8)));
        Attach(garbage);
        MasterGenWindow().InitRND();
        const int deadBefore = answerer.dead;
        DIruru->Button1Click();
        ASSERT_TRUE(WaitFor([] { return DIruru->Button1->isEnabled(); }, 30000)) << "run " << run;
        ASSERT_EQ(answerer.texts.size(), static_cast<size_t>(run + 2)) << "run " << run;
        EXPECT_EQ(answerer.texts.back(), "No connection to RNG Generator") << "run " << run;
        EXPECT_EQ(answerer.dead, deadBefore)
            << "run " << run << ", box inside a queue run: " << (depthAtBox.back() > 0);
        EXPECT_FALSE(MasterGen->BComPort1.Connected()) << "run " << run;
    }
}

// The last refused device key's box opens deep inside the retries' waits (the receive
// handler runs from the reply wait's queue run) and takes Enter.
TEST_F(MasterGenTest, LastRefusedKeyBoxTakesEnter) {
    zd::Settings::Instance().Set("device_key_retry_limit", "2");
    FakeGenerator::Options options;
    options.keyReplies = {FakeGenerator::MakeKeyReply(TBytes(32, 0))};  // always zero
    FakeGenerator& fake = Attach(options);
    TRealDialogs real;
    TBoxAnswerer answerer(TBoxAnswerer::TAnswer::Enter);
    int depthAtBox = -1;
    answerer.onBox = [&](QMessageBox&) { depthAtBox = pump->depth; };
    MasterGenWindow().GoSendP();
    EXPECT_EQ(fake.Received(), "PPP");
    ASSERT_EQ(answerer.texts.size(), 1u);
    EXPECT_EQ(answerer.texts[0], "Failed to reconnect to hardware RND");
    EXPECT_GT(depthAtBox, 0);
    EXPECT_EQ(answerer.dead, 0);
    EXPECT_FALSE(MasterGen->BComPort1.Connected());
}

// Clicks on "Clear Memo" and letters typed into the command field while a stream comes
// in: most come while the receive handler lets the queue run, some between reads. None is
// lost, none runs inside the handler, and all are carried out in the order given: a key
// after a click goes where the click's handler put the focus (the command field), not to
// the button the click focused.
TEST_F(MasterGenTest, InputDuringAStreamIsCarriedOutAfterTheReadsInOrder) {
    FakeGenerator::Options silent;
    silent.silent = true;  // the test feeds the stream read by read
    FakeGenerator& fake = Attach(silent);
    TMasterGen& w = MasterGenWindow();
    w.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.btnConnectClick());
    w.Edit1->clear();
    int clicks = 0, insideRun = 0;
    QObject::connect(w.btnClear, &QPushButton::clicked, [&] {
        ++clicks;
        if (pump->depth > 0) ++insideRun;
    });
    QObject::connect(w.Edit1, &QLineEdit::textEdited, [&] {
        if (pump->depth > 0) ++insideRun;
    });
    w.ButtonCreatRandomByteFileClick();
    ASSERT_TRUE(w.Receiver.StreamMode);

    // A click before every third letter; every fifth input (a click or a letter) comes
    // between reads.
    struct TInput {
        QChar letter;  // none: a click on "Clear Memo"
        bool inRun;
    };
    std::vector<TInput> script;
    QString typed;
    int givenClicks = 0;
    for (char c = 'a'; c <= 'x'; ++c) {
        if ((c - 'a') % 3 == 0) script.push_back({QChar(), script.size() % 5 != 4});
        script.push_back({QChar(c), script.size() % 5 != 4});
        typed += QChar(c);
    }
    size_t next = 0;
    auto give = [&](bool queued) {
        const TInput& in = script[next++];
        if (in.letter.isNull()) {
            ++givenClicks;
            queued ? QueueClick(w.btnClear) : ClickAsTheUser(w.btnClear);
        } else {
            const int key = in.letter.toUpper().unicode();
            queued ? QueueKey(w.Edit1, key, QString(in.letter)) : KeyAsTheUser(w.Edit1, key, QString(in.letter));
        }
    };
    // Up to three inputs come while one read's handler lets the queue run.
    pump->onProcess = [&] {
        if (pump->depth > 0 || !w.Receiver.StreamMode) return;
        for (int k = 0; k < 3 && next < script.size() && script[next].inRun; ++k) give(true);
    };
    uint64_t frame = 0;
    for (int read = 0; next < script.size(); ++read) {
        ASSERT_LT(read, 1000) << "the receive handler stopped letting the queue run";
        if (!script[next].inRun) {
            give(false);
            continue;
        }
        const uint64_t before = w.RxBytesRead();
        fake.SendRaw(Frames(frame, 4));
        frame += 4;
        ASSERT_TRUE(WaitFor([&] { return w.RxBytesRead() >= before + 4 * 35; }));
    }
    pump->onProcess = nullptr;
    ASSERT_TRUE(WaitFor([&] { return clicks == givenClicks && w.Edit1->text() == typed; }))
        << clicks << " of " << givenClicks << " clicks, text \"" << w.Edit1->text().toStdString() << "\"";
    EXPECT_EQ(insideRun, 0);
    EXPECT_TRUE(w.Receiver.StreamMode);  // the stream goes on
    EXPECT_TRUE(w.BComPort1.Connected());
}

// A click on "Disconnect" while a read's handler lets the queue run is carried out once
// the handler has ended: the first click closes the port and stops the stream.
TEST_F(MasterGenTest, DisconnectDuringAStreamStopsItOnTheFirstClick) {
    Attach();
    TMasterGen& w = MasterGenWindow();
    w.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.btnConnectClick());
    int clicks = 0, insideRun = 0;
    QObject::connect(w.btnDisconnect, &QPushButton::clicked, [&] {
        ++clicks;
        if (pump->depth > 0) ++insideRun;
    });
    bool queued = false;
    pump->onProcess = [&] {
        if (queued || pump->depth > 0 || !w.Receiver.StreamMode) return;
        queued = true;
        QueueClick(w.btnDisconnect);
    };
    w.ButtonCreatRandomByteFileClick();
    ASSERT_TRUE(WaitFor([&] { return clicks > 0; })) << "the click was lost";
    pump->onProcess = nullptr;
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(insideRun, 0);
    EXPECT_FALSE(w.BComPort1.Connected());
    EXPECT_FALSE(w.Receiver.StreamMode);
    EXPECT_TRUE(w.btnConnect->isEnabled());
    EXPECT_TRUE(dialogs->messages.empty());  // the run did not end with a file
    EXPECT_FALSE(std::filesystem::exists(files_.path() / "RandomByte.dat"));
}

// Clicks that come while the device waits (the port probes and the pause after connecting
// in "Generate", the wait for a key reply) are carried out once the waiting handler has
// ended, each once, never inside it and never lost.
TEST_F(MasterGenTest, ClicksDuringADeviceWaitAreCarriedOutAfterIt) {
    TInputWindow other;  // a window of the user's, shown before the wait
    int inside = 0;
    QObject::connect(other.button, &QPushButton::clicked, [&] { inside += pump->depth > 0; });
    const struct {
        const char* name;
        std::function<void()> run;
        std::function<bool()> waiting;  // the queue runs of the wait itself
    } rows[] = {
        // The probes pause without letting the queue run: what comes meanwhile waits in the
        // queue for the handler's first queue run.
        {"Generate's port probes", [] { DIruru->Button1Click(); },
         [] {
             return MasterGen && !MasterGen->BComPort1.Connected() && !MasterGen->KeyRunActive() &&
                    !DIruru->Button1->isEnabled();
         }},
        {"Generate's pause after connecting", [] { DIruru->Button1Click(); },
         [] { return MasterGen && MasterGen->BComPort1.Connected() && !MasterGen->Receiver.StreamMode; }},
        {"a key request's waits", [] { MasterGenWindow().GoSendP(); },
         [] { return MasterGen && MasterGen->BComPort1.Connected(); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Attach();
        MasterGenWindow().InitRND();
        const int before = other.clicks;
        int queued = 0;
        pump->onProcess = [&] {
            if (pump->depth > 0 || queued >= 3 || !r.waiting()) return;
            ++queued;
            QueueClick(other.button);
        };
        r.run();
        pump->onProcess = nullptr;
        EXPECT_EQ(other.clicks, before) << "a click ran inside the wait";
        ASSERT_GT(queued, 0);
        ASSERT_TRUE(WaitFor([&] { return other.clicks - before == queued && DIruru->Button1->isEnabled(); }))
            << other.clicks - before << " of " << queued << " clicks";
        EXPECT_EQ(inside, 0);
        EXPECT_EQ(KeyField().size(), 64);
    }
}

// A click on "My Private Keys" during a stream is held and carried out after the read; the
// modal key list it opens then takes the Escape given while a later read lets the queue run,
// and closes while the stream still comes in.
TEST_F(MasterGenTest, TheKeyListOpenedByAHeldClickTakesEscapeDuringTheStream) {
    FakeGenerator::Options silent;
    silent.silent = true;  // the test feeds the stream
    FakeGenerator& fake = Attach(silent);
    TRealDialogs real;
    DIruru->show();
    DIruru->EnableKeyList();
    QCoreApplication::processEvents();
    DIruru->Button1Click();
    ASSERT_TRUE(MasterGen->Receiver.StreamMode);

    uint64_t frame = 0;
    QTimer feed;  // a read every few milliseconds, whatever loop runs
    feed.setInterval(3);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        fake.SendRaw(Frames(frame, 4));
        frame += 4;
    });
    bool clicked = false, escaped = false, streamingAtClose = false, boundHit = false;
    int depthAtClose = -1;
    QObject::connect(FormKeyList, &QDialog::finished, [&] {
        depthAtClose = pump->depth;
        streamingAtClose = MasterGen->Receiver.StreamMode;
    });
    pump->onProcess = [&] {
        if (pump->depth > 0 || !MasterGen->Receiver.StreamMode || MasterGen->Receiver.MS.empty()) return;
        if (!clicked) {
            clicked = true;
            QueueClick(DIruru->ButtonOpenList);
        } else if (!escaped && FormKeyList->isVisible()) {
            escaped = true;
            QueueKey(FormKeyList, Qt::Key_Escape);
        }
    };
    QTimer bound;  // a list that never takes its Escape is closed here, failing the test
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        if (!FormKeyList->isVisible()) return;
        boundHit = true;
        FormKeyList->hide();
    });
    bound.start(30000);
    feed.start();
    ASSERT_TRUE(WaitFor([&] { return escaped && !FormKeyList->isVisible(); }, 60000));
    feed.stop();
    pump->onProcess = nullptr;
    EXPECT_FALSE(boundHit) << "the list did not take Escape";
    EXPECT_EQ(depthAtClose, 0) << "Escape was carried out inside a read";
    EXPECT_TRUE(streamingAtClose);
    MasterGen->btnDisconnectClick();
    MasterGen->EndKeyRun();
}

// A click on "Generate" while it is disabled, during the stream key's derivation (its own
// handler has long ended), is not carried out afterwards either: one run, one key.
TEST_F(MasterGenTest, AClickOnTheDisabledGenerateStartsNoSecondRun) {
    FakeGenerator& fake = Attach();
    DIruru->show();
    QCoreApplication::processEvents();
    int clicks = 0;
    QObject::connect(DIruru->Button1, &QPushButton::clicked, [&] { ++clicks; });
    int runsAfterTheStream = 0;  // the completing read's queue run, then the derivation's
    bool given = false;
    pump->onProcess = [&] {
        if (given || pump->depth > 0 || !MasterGen->KeyRunActive() || MasterGen->Receiver.StreamMode) return;
        if (++runsAfterTheStream < 2) return;
        given = true;
        EXPECT_FALSE(DIruru->Button1->isEnabled());
        QueueClick(DIruru->Button1);
    };
    DIruru->Button1Click();
    ASSERT_TRUE(WaitFor([&] { return given && DIruru->Button1->isEnabled(); }));
    pump->onProcess = nullptr;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(MasterGen->KeyRunActive());
    EXPECT_EQ(KeyField().size(), 64);
    ASSERT_TRUE(fake.WaitForReceived(2));
    EXPECT_EQ(fake.Received(), "SS");
}

// A double click on "Generate": its second click comes while the first run lets the queue
// run, aimed at the button that run has disabled. One run, one key.
TEST_F(MasterGenTest, ADoubleClickOnGenerateIsOneRun) {
    FakeGenerator& fake = Attach();
    TGenerateDoubleClick twice;
    pump->onProcess = [&] {
        if (pump->depth == 0) twice.GiveSecond();
    };
    twice.click.First();
    pump->onProcess = nullptr;
    ASSERT_TRUE(twice.secondGiven);
    ASSERT_TRUE(WaitFor([] { return DIruru->Button1->isEnabled(); }));
    ASSERT_TRUE(fake.WaitForReceived(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(twice.runs, 1);
    EXPECT_EQ(fake.Received(), "SS");
    EXPECT_EQ(KeyField().size(), 64);
    EXPECT_TRUE(dialogs->messages.empty());
}
