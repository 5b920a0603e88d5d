// "Generate" on the network path against a fake random-data server: confirmation, four
// distinct downloads, the failure messages, the count question, the run with its
// progress window and disabled main window, and the key list at the end. Also the
// structure of the device probe with a fake generator link.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <atomic>
#include <set>

#include "keygen/KeyGeneration.h"
#include "platform/Bytes.h"
#include "platform/Hex.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/UiTestSupport.h"
#include "ui/BackgroundCall.h"

namespace {

FakeHttpServer::Handler Blocks(size_t size = kRandomBlockSize) {
    return [size](const httplib::Request& req, httplib::Response& res) {
        // Different content per block so the materials differ.
        std::string body(size, '\0');
        for (size_t i = 0; i < size; ++i)
            body[i] = static_cast<char>((i * 131 + req.path.size() * 7 + req.path[7]) & 0xFF);
        res.status = 200;
        res.set_content(body, "application/octet-stream");
    };
}

class GenerateFlowTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        zd::Settings::Instance().Set(kRandomServerUrlKey, server.BaseUrl());
        server.On("GET", "/dat/[0-9]{4}\\.dat", Blocks());
        TNetRndHooks hooks;
        // The key stretching itself is tested with the key-generation code; here a fast
        // stand-in with the same shape keeps each run short.
        hooks.MakeKey = [this](TNetKeyRun& run, int p, uint8_t level, const TPumpMessages& pump) {
            ++keysMade;
            levels.insert(level);
            EXPECT_TRUE(run.PoolComplete());
            EXPECT_EQ(run.Pool().size(), 4 * kRandomBlockSize);
            duringRun.push_back({DIruru->isEnabled(), FormProgress->isVisible(), FormProgress->AllowFormProgressClose,
                                 FormProgress->ProgressBarGenerate->maximum(),
                                 DIruru->close() || FormProgress->close()});
            if (onKey) onKey(p);
            pump();
            TGeneratedKey key;
            key.Rate = RateMaterial(CombinePartsByNumber(run.Pool(), p));
            char hex[65];
            std::snprintf(hex, sizeof hex, "%064X", p * 0x1234567 + 1);
            key.KeyHex = hex;
            key.KeyHex.replace(0, 8, "ABCDEF01");
            return key;
        };
        SetNetRndHooks(hooks);
    }
    void TearDown() override {
        zd::Settings::Instance().Remove(kRandomServerUrlKey);
        WindowsTest::TearDown();
    }

    struct RunState {
        bool mainEnabled, progressVisible, progressMayClose;
        int progressMax;
        bool closedDuringRun;  // an attempt to close the main or the progress window succeeded
    };

    FakeHttpServer server;
    int keysMade = 0;
    std::set<int> levels;
    std::vector<RunState> duringRun;
    std::function<void(int)> onKey;
};

}  // namespace

TEST_F(GenerateFlowTest, SuccessfulRunFillsTheKeyList) {
    dialogs->keyCount = 3;
    DIruru->show();
    DIruru->Button1Click();

    ASSERT_EQ(dialogs->okBackTexts.size(), 1u);
    EXPECT_EQ(dialogs->okBackTexts[0], NetConfirmationText());
    EXPECT_TRUE(dialogs->messages.empty());

    // Four distinct block numbers, each fetched once.
    const std::vector<std::string> paths = server.Paths();
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), 4u);
    for (const std::string& path : paths) {
        EXPECT_TRUE(std::regex_match(path, std::regex("/dat/0[0-9]{3}\\.dat"))) << path;
        EXPECT_NE(path, "/dat/0000.dat");
    }

    // The run: one key at a time, progress window up, main window disabled.
    EXPECT_EQ(keysMade, 3);
    EXPECT_EQ(levels, std::set<int>{3});
    ASSERT_EQ(duringRun.size(), 3u);
    for (const RunState& s : duringRun) {
        EXPECT_FALSE(s.mainEnabled);
        EXPECT_TRUE(s.progressVisible);
        EXPECT_FALSE(s.progressMayClose);
        EXPECT_EQ(s.progressMax, 3);
        EXPECT_FALSE(s.closedDuringRun);
    }
    // One queue run per download and per key at least, plus the stand-in's own.
    EXPECT_GE(pump->processed, 4 + 3 + 3);

    // Afterwards: progress closed and reset, main window back, list shown modally.
    EXPECT_FALSE(FormProgress->isVisible());
    EXPECT_TRUE(FormProgress->AllowFormProgressClose);
    EXPECT_EQ(FormProgress->ProgressBarGenerate->value(), 0);
    EXPECT_TRUE(DIruru->isEnabled());
    EXPECT_TRUE(DIruru->ButtonOpenList->isEnabled());
    EXPECT_TRUE(DIruru->Button1->isEnabled());
    EXPECT_FALSE(DIruru->ActivityIndicator1->Animate());
    EXPECT_FALSE(FormKeyList->BoolSaveList);
    ASSERT_EQ(dialogs->modal.size(), 1u);
    EXPECT_EQ(dialogs->modal[0], FormKeyList);

    TFormKeyList& list = *FormKeyList;
    ASSERT_EQ(list.PrivList.size(), 3u);
    ASSERT_EQ(list.StringGrid1->RowCount(), 4);
    const QRegularExpression stamp(R"(^\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}:\d{3}$)");
    const QRegularExpression rate(R"(^\d{1,3}\.\d{6}%$)");
    for (int row = 1; row <= 3; ++row) {
        const std::string& key = list.PrivList[row - 1];
        ASSERT_EQ(key.size(), 64u);
        EXPECT_EQ(QString::fromStdString(key).toUpper().toStdString(), key);
        EXPECT_EQ(list.StringGrid1->Cell(0, row).toStdString(), "*" + key.substr(59));
        EXPECT_TRUE(stamp.match(list.StringGrid1->Cell(1, row)).hasMatch());
        EXPECT_TRUE(rate.match(list.StringGrid1->Cell(2, row)).hasMatch())
            << list.StringGrid1->Cell(2, row).toStdString();
    }
    // The grid never holds a whole key, nor more than its last five characters.
    for (int row = 0; row < list.StringGrid1->RowCount(); ++row)
        for (int col = 0; col < 3; ++col)
            for (const std::string& key : list.PrivList)
                EXPECT_FALSE(list.StringGrid1->Cell(col, row).contains(QString::fromStdString(key.substr(53, 6))));
}

TEST_F(GenerateFlowTest, SlowDownloadsKeepTheWindowAliveAndTakeNoInput) {
    // While a request is in flight, the window thread must still run: the spinner turns
    // and repaints, and clicks and keys are dropped (a click carried out after the run
    // could start another one). The blocks are held back until the
    // window thread has been seen doing all that, however slow the machine; were it
    // blocked, nothing would let them go and the run would end in the client's time-out.
    auto inFlight = std::make_shared<std::atomic<int>>(0);
    server.On("GET", "/dat/[0-9]{4}\\.dat",
              [inFlight, held = server.Held(Blocks())](const httplib::Request& req, httplib::Response& res) {
                  ++*inFlight;
                  held(req, res);
                  --*inFlight;
              });
    dialogs->keyCount = 1;
    DIruru->show();
    QCoreApplication::processEvents();

    struct TPaints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    DIruru->ActivityIndicator1->installEventFilter(&paints);
    int copyClicks = 0;
    QObject::connect(DIruru->ButtonCopyPriv, &QPushButton::clicked, [&copyClicks] { ++copyClicks; });

    int ticksDuringDownload = 0;
    std::set<int> framesDuringDownload;
    int paintsDuringDownload = 0, lastPaints = -1;
    QTimer probe;
    probe.setInterval(15);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (*inFlight == 0) return;
        ++ticksDuringDownload;
        framesDuringDownload.insert(DIruru->ActivityIndicator1->Frame());
        if (lastPaints >= 0 && paints.count > lastPaints) ++paintsDuringDownload;
        lastPaints = paints.count;
        QWidget* copy = DIruru->ButtonCopyPriv;
        const QPointF at(copy->width() / 2.0, copy->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, copy->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, copy->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(copy, &press);
        QCoreApplication::sendEvent(copy, &release);
        DIruru->ButtonedEditPrivateKey->setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("A"));
        QCoreApplication::sendEvent(DIruru->ButtonedEditPrivateKey, &key);
        if (ticksDuringDownload >= 8 && framesDuringDownload.size() >= 3 && paintsDuringDownload >= 2) server.Release();
    });
    probe.start();
    DIruru->Button1Click();
    probe.stop();

    EXPECT_EQ(server.RequestCount(), 4u);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(keysMade, 1);
    EXPECT_GE(ticksDuringDownload, 8) << "the window thread was blocked during the downloads";
    EXPECT_GE(framesDuringDownload.size(), 3u) << "the spinner did not turn";
    EXPECT_GE(paintsDuringDownload, 2) << "the spinner was not repainted";
    // Nor afterwards: the clicks and keys are gone, not held for later.
    QCoreApplication::processEvents();
    EXPECT_EQ(copyClicks, 0);
    EXPECT_TRUE(DIruru->ButtonedEditPrivateKey->text().isEmpty());
}

TEST_F(GenerateFlowTest, LevelFollowsTheKeyCount) {
    for (auto [count, level] : std::vector<std::pair<int, int>>{{10, 3}, {11, 2}}) {
        keysMade = 0;
        levels.clear();
        dialogs->keyCount = count;
        GetNetRND();
        EXPECT_EQ(keysMade, count);
        EXPECT_EQ(levels, std::set<int>{level});
        EXPECT_EQ(FormKeyList->PrivList.size(), static_cast<size_t>(count));
    }
}

TEST_F(GenerateFlowTest, BackEndsTheRunAtOnce) {
    dialogs->okBackAnswer = 2;
    DIruru->Button1Click();
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(dialogs->countQuestions, 0);
    EXPECT_TRUE(DIruru->Button1->isEnabled());  // back again although the run ended early
    EXPECT_FALSE(DIruru->ActivityIndicator1->Animate());
    EXPECT_FALSE(DIruru->ButtonOpenList->isEnabled());
}

TEST_F(GenerateFlowTest, DownloadFailuresShowTheirMessages) {
    const QString failed = "Failed to download file with basic random data.";
    const QString size = "The size of the data received from the network does not match the expected size.";
    struct Case {
        const char* name;
        FakeHttpServer::Handler handler;
        QString message;
    };
    const std::vector<Case> cases = {
        {"404", FakeHttpServer::Status(404, "missing"), failed},
        {"201 with a full block", FakeHttpServer::Status(201, std::string(kRandomBlockSize, 'x')), failed},
        {"204", FakeHttpServer::Status(204), failed},
        {"500", FakeHttpServer::Status(500, "oops"), failed},
        {"dropped connection", FakeHttpServer::Drop(1000, kRandomBlockSize), failed},
        {"one byte short", Blocks(kRandomBlockSize - 1), size},
        {"one byte long", Blocks(kRandomBlockSize + 1), size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRoutes();
        server.ClearRequests();
        dialogs->messages.clear();
        // The third block fails: the fourth is never asked for.
        int served = 0;
        auto third = c.handler;
        server.On("GET", "/dat/[0-9]{4}\\.dat", [&served, third](const httplib::Request& req, httplib::Response& res) {
            if (++served == 3) third(req, res);
            else Blocks()(req, res);
        });
        GetNetRND();
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0], c.message);
        EXPECT_EQ(server.RequestCount(), 3u);
        EXPECT_EQ(dialogs->countQuestions, 0);
        EXPECT_EQ(keysMade, 0);
        EXPECT_TRUE(DIruru->isEnabled());
        EXPECT_FALSE(FormProgress->isVisible());
    }
}

TEST_F(GenerateFlowTest, UnreachableServerFailsTheDownload) {
    zd::Settings::Instance().Set(kRandomServerUrlKey, "http://127.0.0.1:1");
    GetNetRND();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0], "Failed to download file with basic random data.");
}

TEST_F(GenerateFlowTest, UnconfirmedCountEndsSilently) {
    FormKeyList->ResetPrivList(1);
    FormKeyList->SetPrivListEntry(0, kSampleKey);
    dialogs->keyCount = std::nullopt;
    GetNetRND();
    EXPECT_EQ(server.RequestCount(), 4u);
    EXPECT_EQ(dialogs->countQuestions, 1);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(keysMade, 0);
    EXPECT_TRUE(dialogs->modal.empty());
    ASSERT_EQ(FormKeyList->PrivList.size(), 1u);  // the previous list stays
    EXPECT_EQ(FormKeyList->PrivList[0], kSampleKey);
}

TEST_F(GenerateFlowTest, FailureDuringTheRunRestoresTheWindows) {
    dialogs->keyCount = 3;
    onKey = [](int p) {
        if (p == 2) throw std::runtime_error("Generation failed");
    };
    DIruru->Button1->click();  // the handler shows the exception's message
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0], "Generation failed");
    EXPECT_FALSE(FormProgress->isVisible());
    EXPECT_TRUE(FormProgress->AllowFormProgressClose);
    EXPECT_EQ(FormProgress->ProgressBarGenerate->value(), 0);
    EXPECT_TRUE(DIruru->isEnabled());
    EXPECT_TRUE(DIruru->Button1->isEnabled());
    EXPECT_FALSE(DIruru->ActivityIndicator1->Animate());
    EXPECT_TRUE(dialogs->modal.empty());          // the list is not shown
    ASSERT_EQ(FormKeyList->PrivList.size(), 3u);  // it keeps what was made
    EXPECT_EQ(FormKeyList->PrivList[0].size(), 64u);
    EXPECT_TRUE(FormKeyList->PrivList[1].empty());
}

TEST_F(GenerateFlowTest, RealKeyMakingAtTheLightestLevel) {
    // One run through the real stretching, with the count that selects level 1; the
    // first two keys are made for real, the rest by a stand-in to stay quick.
    dialogs->keyCount = 101;
    int made = 0;
    TNetRndHooks hooks;
    hooks.MakeKey = [&made](TNetKeyRun& run, int p, uint8_t level, const TPumpMessages& pump) {
        EXPECT_EQ(level, 1);
        ++made;
        if (p <= 2) return run.MakeKey(p, level, pump);
        TGeneratedKey key;
        key.KeyHex = std::string(64, 'A');
        return key;
    };
    SetNetRndHooks(hooks);
    GetNetRND();
    EXPECT_EQ(made, 101);
    ASSERT_EQ(FormKeyList->PrivList.size(), 101u);
    for (int i = 0; i < 2; ++i) {
        const std::string& key = FormKeyList->PrivList[i];
        ASSERT_EQ(key.size(), 64u);
        EXPECT_TRUE(InRangeSecp256k1(NewHexToBytes(key)));
        EXPECT_EQ(QString::fromStdString(key).toUpper().toStdString(), key);
    }
    EXPECT_NE(FormKeyList->PrivList[0], FormKeyList->PrivList[1]);
    EXPECT_TRUE(dialogs->messages.empty());
}

// A double click on "Generate" without a generator: its second click comes while the
// first run waits for a block, aimed at the button that run has disabled. One run.
TEST_F(GenerateFlowTest, ADoubleClickOnGenerateIsOneRun) {
    dialogs->keyCount = 1;
    TGenerateDoubleClick twice;
    QTimer during;
    during.setInterval(1);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (BackgroundCallRunning()) twice.GiveSecond();
    });
    during.start();
    twice.click.First();
    during.stop();
    ASSERT_TRUE(twice.secondGiven);
    QCoreApplication::processEvents();
    EXPECT_EQ(twice.runs, 1);
    EXPECT_EQ(dialogs->okBackTexts.size(), 1u);
    EXPECT_EQ(dialogs->countQuestions, 1);
    EXPECT_EQ(keysMade, 1);
    EXPECT_TRUE(DIruru->Button1->isEnabled());
}

// ---------------------------------------------------------------------------------------
// The device probe of "Generate", with a fake generator link.

namespace {

class TFakeLink : public IGeneratorLink {
public:
    int ports = 1;
    bool connectFails = false;
    bool streamStarts = true;
    std::vector<std::string> calls;
    int PortCount() override {
        calls.push_back("PortCount");
        return ports;
    }
    void Disconnect() override { calls.push_back("Disconnect"); }
    void InitRND() override { calls.push_back("InitRND"); }
    void GConnect() override {
        calls.push_back("GConnect");
        if (connectFails) throw std::runtime_error("cannot open");
    }
    bool GoSendS() override {
        calls.push_back("GoSendS");
        return streamStarts;
    }
    void ProgramClosing() override { calls.push_back("ProgramClosing"); }
};

}  // namespace

TEST_F(GenerateFlowTest, NoPortGoesStraightToTheNetwork) {
    dialogs->okBackAnswer = 2;
    DIruru->Button1Click();  // the default link lists no port
    EXPECT_EQ(dialogs->okBackTexts.size(), 1u);
    EXPECT_EQ(pump->sleeps, std::vector<int>{100});
    EXPECT_TRUE(DIruru->Button1->isEnabled());
}

TEST_F(GenerateFlowTest, DeviceThatDoesNotAnswerFallsBackToTheNetwork) {
    auto link = std::make_shared<TFakeLink>();
    link->connectFails = true;
    SetGeneratorLink(link);
    dialogs->okBackAnswer = 2;
    DIruru->Button1Click();
    EXPECT_EQ(link->calls, (std::vector<std::string>{"PortCount", "Disconnect", "GConnect", "InitRND", "Disconnect",
                                                     "PortCount", "Disconnect", "GConnect"}));
    EXPECT_EQ(pump->sleeps, (std::vector<int>{300, 100, 300}));
    EXPECT_EQ(dialogs->okBackTexts.size(), 1u);
    EXPECT_TRUE(DIruru->Button1->isEnabled());
    EXPECT_FALSE(DIruru->ActivityIndicator1->Animate());
}

TEST_F(GenerateFlowTest, AnsweringDeviceStartsTheStream) {
    auto link = std::make_shared<TFakeLink>();
    SetGeneratorLink(link);
    DIruru->ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
    DIruru->Button1Click();
    EXPECT_EQ(link->calls.back(), "GoSendS");
    EXPECT_TRUE(dialogs->okBackTexts.empty());
    EXPECT_TRUE(DIruru->ButtonedEditPrivateKey->text().isEmpty());
    // The device path ends these itself when its key is shown.
    EXPECT_FALSE(DIruru->Button1->isEnabled());
    EXPECT_TRUE(DIruru->ActivityIndicator1->Animate());

    // A port that cannot be opened for the stream gives the button back at once.
    link->streamStarts = false;
    DIruru->Button1Click();
    EXPECT_TRUE(DIruru->Button1->isEnabled());
    EXPECT_FALSE(DIruru->ActivityIndicator1->Animate());
}
