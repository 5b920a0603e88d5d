#include "device/ui/MstGen.h"

#include "device/ui/ComDispatcher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <chrono>
#include <filesystem>

#include "crypto/hash/SecureRandom.h"
#include "platform/Bytes.h"
#include "platform/Hex.h"
#include "platform/MessagePump.h"
#include "platform/Settings.h"
#include "ui/Dialogs.h"
#include "ui/GeneratorLink.h"
#include "ui/GradientProgress.h"
#include "ui/IMainWindow.h"
#include "ui/LocaleFormat.h"
#include "ui/WidgetFactory.h"

TMasterGen* MasterGen = nullptr;

namespace {

const QString kNoConnection = QStringLiteral("No connection to RNG Generator");

int SettingMs(const char* key, int fallback) {
    long long value = zd::Settings::Instance().GetInt(key, fallback);
    if (value < 0) return 0;
    if (value > 3600000) return 3600000;
    return static_cast<int>(value);
}

QPixmap LampPixmap(bool on) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(60, 60, 60));
    painter.setBrush(on ? QColor(40, 200, 60) : QColor(150, 150, 150));
    painter.drawEllipse(1, 1, 14, 14);
    return pixmap;
}

// The text of the main window's footer.
void SetFooterCaption(const QString& caption) {
    if (IMainWindow* main = MainWindow()) main->SetFooterText(caption);
}

void Message(const QString& text) { Dialogs().Message(text); }

// Consecutive out-of-range device keys asked again.
int& BadKeyCount() {
    static int count = 0;
    return count;
}

// A stream key's derivation that stops because the program is closing.
struct TRunAbandoned {};

// The runs of the generator window as the program's close counts them (ProgramClosing):
// a run that began at Run() has been ended when Abandoned(run) holds.
uint64_t CurrentRun() { return MasterGen ? MasterGen->RunEpoch() : 0; }
bool Abandoned(uint64_t run) { return MasterGen && MasterGen->RunEpoch() != run; }

}  // namespace

// ---------------------------------------------------------------------------------------

TMasterGen::TMasterGen(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MasterGen"));
    setWindowTitle(QStringLiteral("Master Generator"));
    setFixedSize(541, 373);
    BuildControls();
    BComPort1.SetDispatcher(std::make_shared<TQtComDispatcher>());
    BComPort1.SetRxSettleMs(SettingMs("device_rx_settle_ms", 2));
    BComPort1.OnRxChar = [this](TBComPort&, int count) { BComPort1RxChar(count); };
    BComPort1.OnCTSChange = [this](TBComPort&, bool state) { BComPort1CTSChange(state); };
    BComPort1.OnDSRChange = [this](TBComPort&, bool state) { BComPort1DSRChange(state); };
    BComPort1.OnRLSDChange = [this](TBComPort&, bool state) { BComPort1RLSDChange(state); };
    streamWatchdog_.setSingleShot(true);
    connect(&streamWatchdog_, &QTimer::timeout, this, [this] { Guarded([this] { StreamTimedOut(); }); });
    FormCreate();
}

TMasterGen::~TMasterGen() {
    streamWatchdog_.stop();
    try {
        StopStream();
        BComPort1.Close();
    } catch (...) {
    }
    if (MasterGen == this) MasterGen = nullptr;
}

void TMasterGen::BuildControls() {
    Label1 = MakeLabel(this, "Label1", QStringLiteral("Port"), QRect(16, 12, 120, 18));
    cbPort = Make<QComboBox>(this, "cbPort", QRect(16, 32, 150, 24));
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Baud rate"), QRect(180, 12, 120, 18));
    cbBaudRate = Make<QComboBox>(this, "cbBaudRate", QRect(180, 32, 110, 24));
    for (int i = br110; i <= br921600; ++i)
        cbBaudRate->addItem(QString::number(BaudRateValue(static_cast<TBaudRate>(i))));
    cbBaudRate->setCurrentIndex(br921600);
    btnConnect = MakeButton(this, "btnConnect", QStringLiteral("Connect"), QRect(306, 30, 100, 28));
    btnDisconnect = MakeButton(this, "btnDisconnect", QStringLiteral("Disconnect"), QRect(420, 30, 100, 28));
    btnDisconnect->setEnabled(false);

    Label3 = MakeLabel(this, "Label3", QStringLiteral("CTS"), QRect(40, 72, 40, 18));
    Label4 = MakeLabel(this, "Label4", QStringLiteral("DSR"), QRect(110, 72, 40, 18));
    Label5 = MakeLabel(this, "Label5", QStringLiteral("RLSD"), QRect(180, 72, 40, 18));
    Image1 = Make<QLabel>(this, "Image1", QRect(18, 72, 16, 16));
    Image2 = Make<QLabel>(this, "Image2", QRect(88, 72, 16, 16));
    Image3 = Make<QLabel>(this, "Image3", QRect(158, 72, 16, 16));
    for (QLabel* lamp : {Image1, Image2, Image3}) SetLamp(lamp, false);

    cbSetRTS = Make<QCheckBox>(this, "cbSetRTS", QRect(306, 70, 100, 20));
    cbSetRTS->setText(QStringLiteral("Set RTS"));
    cbSetDTR = Make<QCheckBox>(this, "cbSetDTR", QRect(420, 70, 100, 20));
    cbSetDTR->setText(QStringLiteral("Set DTR"));
    for (QCheckBox* box : {cbSetRTS, cbSetDTR}) {
        box->setChecked(true);
        box->setEnabled(false);
    }
    cbCRLF = Make<QCheckBox>(this, "cbCRLF", QRect(420, 100, 100, 20));
    cbCRLF->setText(QStringLiteral("CR+LF"));
    cbCRLF->setEnabled(false);

    Memo1 = Make<QPlainTextEdit>(this, "Memo1", QRect(16, 130, 390, 180));
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setReadOnly(true);
    Edit1 = Make<QLineEdit>(this, "Edit1", QRect(16, 100, 270, 24));
    Edit1->setText(QStringLiteral("P"));
    btnSend = MakeButton(this, "btnSend", QStringLiteral("Send"), QRect(306, 98, 100, 28));
    btnClear = MakeButton(this, "btnClear", QStringLiteral("Clear Memo"), QRect(420, 130, 100, 28));
    Label6 =
        MakeLabel(this, "Label6", QStringLiteral("Do not disconnect the external device!"), QRect(16, 320, 390, 20));
    QFont bold = Label6->font();
    bold.setBold(true);
    Label6->setFont(bold);
    Label6->hide();
    ButtonCreatRandomByteFile =
        MakeButton(this, "ButtonCreatRandomByteFile", QStringLiteral("Create ByteFile"), QRect(420, 170, 100, 28));
    ButtonCreatRandomByteFile->hide();
    ProgressBar1 = Make<QProgressBar>(this, "ProgressBar1", QRect(16, 344, 504, 16));
    ProgressBar1->hide();
    SetConnectedControls(false);

    connect(btnConnect, &QPushButton::clicked, this, [this] { Guarded([this] { btnConnectClick(); }); });
    connect(btnDisconnect, &QPushButton::clicked, this, [this] { Guarded([this] { btnDisconnectClick(); }); });
    connect(btnSend, &QPushButton::clicked, this, [this] { Guarded([this] { btnSendClick(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { Guarded([this] { btnClearClick(); }); });
    connect(cbBaudRate, &QComboBox::currentIndexChanged, this,
            [this](int) { Guarded([this] { cbBaudRateChange(); }); });
    connect(cbSetRTS, &QCheckBox::clicked, this, [this] { Guarded([this] { cbSetRTSClick(); }); });
    connect(cbSetDTR, &QCheckBox::clicked, this, [this] { Guarded([this] { cbSetDTRClick(); }); });
    connect(ButtonCreatRandomByteFile, &QPushButton::clicked, this,
            [this] { Guarded([this] { ButtonCreatRandomByteFileClick(); }); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] {
        Guarded([this] {
            QChar key(QChar::CarriageReturn);
            Edit1KeyPress(key);
        });
    });
}

void TMasterGen::SetLamp(QLabel* lamp, bool on) {
    lamp->setPixmap(LampPixmap(on));
    lamp->setProperty("lamp", on ? QStringLiteral("On") : QStringLiteral("Off"));
}

bool TMasterGen::LampOn(const QLabel* lamp) { return lamp->property("lamp").toString() == QStringLiteral("On"); }

void TMasterGen::SetConnectedControls(bool connected) {
    btnConnect->setEnabled(!connected);
    cbPort->setEnabled(!connected);
    btnDisconnect->setEnabled(connected);
    cbSetRTS->setEnabled(connected);
    cbSetDTR->setEnabled(connected);
    btnSend->setEnabled(connected);
    cbCRLF->setEnabled(connected);
    btnClear->setEnabled(connected);
    Memo1->setEnabled(connected);
    Edit1->setEnabled(connected);
    const QString background =
        connected ? QStringLiteral("background-color: white;") : QStringLiteral("background-color: #d4d4d4;");
    Memo1->setStyleSheet(background);
    Edit1->setStyleSheet(background);
    ButtonCreatRandomByteFile->setEnabled(connected);
}

void TMasterGen::PumpFor(int ms, const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        zd::Pause(std::min(50, std::max(ms, 1)));
        zd::ProcessMessages();
        if (done && done()) break;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(ms)) break;
    }
}

// --- Operations ------------------------------------------------------------------------

void TMasterGen::InitRND() {
    std::vector<std::string> ports;
    try {
        EnumComPorts(ports);
        cbPort->clear();
        for (const std::string& port : ports) cbPort->addItem(QString::fromStdString(port));
    } catch (...) {
        // The list stays as it was.
    }
    if (cbPort->count() > 0) cbPort->setCurrentIndex(0);
    cbBaudRate->setCurrentIndex(br921600);
    for (QLabel* lamp : {Image1, Image2, Image3}) SetLamp(lamp, false);
}

void TMasterGen::GConnect() {
    BComPort1.SetPort(cbPort->currentText().toStdString());
    BComPort1.SetBaudRate(static_cast<TBaudRate>(std::max(cbBaudRate->currentIndex(), 0)));
    BComPort1.Open();
}

void TMasterGen::SendP() {
    if (!BComPort1.Connected()) return;
    const uint64_t run = runEpoch_;
    const int repliesBefore = keyReplies_;
    try {
        Send("P");
    } catch (...) {
        // The device cannot be reached: the link is closed all the same.
        btnDisconnectClick();
        throw;
    }
    // The reply is parsed and handled while the messages are pumped; the wait ends early
    // once it has been handled.
    PumpFor(SettingMs("device_reply_wait_ms", 400), [&] { return keyReplies_ != repliesBefore || runEpoch_ != run; });
    btnDisconnectClick();
}

void TMasterGen::StartStreamMode() {
    if (!BComPort1.Connected()) return;
    tailUntil_ = {};
    Receiver.StreamMode = true;
    try {
        Send("S");
    } catch (...) {
        // The device cannot be reached: no run starts, the link is reset and the port's
        // message goes to the caller.
        btnDisconnectClick();
        throw;
    }
    RestartWatchdog();
}

void TMasterGen::CreateRNDStream() {
    Receiver.SaveFileMode = false;
    StartStreamMode();
}

bool TMasterGen::GoSendS() {
    const uint64_t run = runEpoch_;
    zd::Pause(20);
    if (!btnConnectClick()) return false;
    PumpFor(SettingMs("device_connect_pause_ms", 2600), [&] { return runEpoch_ != run; });
    if (runEpoch_ != run || !BComPort1.Connected()) {
        btnDisconnectClick();
        return false;
    }
    keyRun_ = true;
    try {
        CreateRNDStream();
    } catch (...) {
        keyRun_ = false;
        throw;
    }
    return true;
}

void TMasterGen::GoSendP() {
    const uint64_t run = runEpoch_;
    zd::Pause(20);
    btnConnectClick();
    PumpFor(SettingMs("device_connect_pause_ms", 2600), [&] { return runEpoch_ != run; });
    if (runEpoch_ != run) return;
    SendP();
}

void TMasterGen::OnGenConnected() {}

void TMasterGen::RestartWatchdog() { streamWatchdog_.start(std::max(SettingMs("device_stream_timeout_ms", 10000), 1)); }

void TMasterGen::ProgramClosing() {
    ++runEpoch_;
    keyRun_ = false;
    if (BComPort1.Connected()) btnDisconnectClick();
}

void TMasterGen::Send(const std::string& bytes) {
    BComPort1.WriteStr(bytes);
    // The device takes every "S" as a command: the first starts its stream, the next one
    // stops it.
    for (char c : bytes)
        if (c == 'S') deviceStreaming_ = !deviceStreaming_;
}

void TMasterGen::StopStream() {
    // What was sent decides, not the receiver's mode: the read that completes a run has
    // left stream mode before the stop goes out, and a close during that read must still
    // stop the device.
    if (!deviceStreaming_ || !BComPort1.Connected()) return;
    try {
        Send("S");
    } catch (const EComPort&) {
        // A device that went away streams no more.
        deviceStreaming_ = false;
    }
}

void TMasterGen::EndKeyRun() {
    keyRun_ = false;
    IMainWindow* main = MainWindow();
    if (!main) return;
    main->SetGenerateEnabled(true);
    main->SetGenerateAnimating(false);
}

void TMasterGen::StreamTimedOut() {
    if (!Receiver.StreamMode) return;
    // The link's close ends a "Generate" run waiting for this stream.
    btnDisconnectClick();
    Message(kNoConnection);
}

// --- Handlers --------------------------------------------------------------------------

void TMasterGen::FormCreate() {}

void TMasterGen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    Guarded([this] { FormShow(); });
}

void TMasterGen::closeEvent(QCloseEvent* event) {
    Guarded([this] { FormClose(); });
    event->accept();
}

void TMasterGen::FormShow() { btnDisconnectClick(); }

void TMasterGen::FormClose() {
    btnDisconnectClick();
    setResult(QDialog::Rejected);
}

bool TMasterGen::btnConnectClick() {
    if (cbPort->count() > 0) {
        btnDisconnectClick();
        zd::Pause(300);
        try {
            GConnect();
        } catch (...) {
            InitRND();
            zd::Pause(100);
        }
    } else {
        InitRND();
        zd::Pause(100);
    }
    btnDisconnectClick();
    try {
        GConnect();
        SetConnectedControls(true);
        cbSetRTS->setChecked(true);
        cbSetDTR->setChecked(true);
        const TComSignals lines = BComPort1.Signals();
        SetLamp(Image1, lines.Contains(csCTS));
        SetLamp(Image2, lines.Contains(csDSR));
        SetLamp(Image3, lines.Contains(csRLSD));
        Label6->show();
        return true;
    } catch (...) {
        if (BComPort1.Connected()) BComPort1.Close();
        deviceStreaming_ = false;
        Message(kNoConnection);
        return false;
    }
}

void TMasterGen::btnDisconnectClick() {
    // A stream that was started is stopped first: a device left streaming would take the
    // next run's "S" as the stop, and that run would never get its bytes.
    StopStream();
    if (!BComPort1.Close()) return;
    deviceStreaming_ = false;
    // The link is closed: an interrupted run is dropped and the key lines go with it.
    streamWatchdog_.stop();
    tailUntil_ = {};
    Receiver.Reset();
    Memo1->clear();
    SetConnectedControls(false);
    for (QLabel* lamp : {Image1, Image2, Image3}) SetLamp(lamp, false);
    Label6->hide();
    SetFooterCaption(QStringLiteral("Disconnected"));
    // Whatever closed the link (the device settings, this window's "Disconnect" or close,
    // the stream's time-out), a "Generate" run waiting for its stream is over: no key is
    // made from part of a stream, and the button comes back.
    if (keyRun_) EndKeyRun();
}

void TMasterGen::SendText(const QString& text) {
    QByteArray bytes = text.toLatin1();
    Send(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void TMasterGen::btnSendClick() {
    if (BComPort1.Connected()) SendText(Edit1->text());
}

void TMasterGen::Edit1KeyPress(QChar& Key) {
    if (Key != QChar::CarriageReturn || !BComPort1.Connected()) return;
    SendText(Edit1->text() + QChar::CarriageReturn);
    Edit1->clear();
}

void TMasterGen::btnClearClick() {
    Memo1->clear();
    Edit1->setFocus();
}

void TMasterGen::cbBaudRateChange() {
    if (cbBaudRate->currentIndex() < 0) return;
    BComPort1.SetBaudRate(static_cast<TBaudRate>(cbBaudRate->currentIndex()));
}

void TMasterGen::cbSetRTSClick() {
    if (BComPort1.Connected()) BComPort1.SetRTS(cbSetRTS->isChecked());
    Edit1->setFocus();
}

void TMasterGen::cbSetDTRClick() {
    if (BComPort1.Connected()) BComPort1.SetDTR(cbSetDTR->isChecked());
    Edit1->setFocus();
}

void TMasterGen::BComPort1CTSChange(bool State) { SetLamp(Image1, State); }
void TMasterGen::BComPort1DSRChange(bool State) { SetLamp(Image2, State); }
void TMasterGen::BComPort1RLSDChange(bool State) { SetLamp(Image3, State); }

void TMasterGen::ButtonCreatRandomByteFileClick() {
    ButtonCreatRandomByteFile->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximum(static_cast<int>(kStreamRunBytes));
    Receiver.SaveFileMode = true;
    keyRun_ = false;
    StartStreamMode();
}

void TMasterGen::BComPort1RxChar(int Count) {
    // The user's input that comes while this handler lets the queue run (on every read
    // of a stream, while a key is shown) is carried out once it has ended, in order
    // (ui/InputGate.h).
    Guarded([&] {
        TBytes bytes(static_cast<size_t>(std::max(Count, 0)));
        const int got = BComPort1.Read(bytes.data(), Count);
        bytes.resize(static_cast<size_t>(std::max(got, 0)));
        rxBytesRead_ += bytes.size();
        if (!Receiver.StreamMode && std::chrono::steady_clock::now() < tailUntil_) {
            // Frames the device sent before it took the stop: not a reply to anything.
            ZeroBytes(bytes);
            return;
        }
        const size_t collectedBefore = Receiver.MS.size();
        TRxResult result = Receiver.Receive(bytes.data(), bytes.size());
        ZeroBytes(bytes);
        switch (result.Kind) {
            case TRxKind::Short: OnGenConnected(); break;
            case TRxKind::StreamProgress:
            case TRxKind::StreamComplete:
                if (result.FileMode)
                    ProgressBar1->setValue(static_cast<int>(std::min<size_t>(result.Collected, kStreamRunBytes)));
                // Only a read that added random bytes counts as progress: a line that
                // keeps delivering bytes in which no frame pair fits (a wrong rate or
                // device) must still time out.
                if (result.Collected > collectedBefore) RestartWatchdog();
                zd::ProcessMessages();
                // The link may have closed meanwhile (the stream's time-out, the program's
                // end): the run is over, and nothing more is sent or made of it.
                if (!BComPort1.Connected()) {
                    ZeroBytes(result.Stream);
                    break;
                }
                if (result.Kind == TRxKind::StreamComplete) FinishStreamRun(result);
                break;
            case TRxKind::KeyReply:
                for (std::string& line : result.Reply.Lines) {
                    Memo1->appendPlainText(QString::fromStdString(line));
                    ZeroString(line);
                }
                ++keyReplies_;
                OnKeyReady(result.Reply.Key);
                ZeroBytes(result.Reply.Key);
                break;
            case TRxKind::Ignored: break;
        }
    });
}

void TMasterGen::FinishStreamRun(TRxResult& result) {
    streamWatchdog_.stop();
    // A device that went away cannot be stopped; the run's bytes are complete and are
    // used all the same (a key run ends with the link closed).
    StopStream();
    if (result.FileMode) {
        try {
            const std::string folder = zd::Settings::Instance().GetString("device_random_file_dir", "");
            WriteRandomByteFile(result.Stream, std::filesystem::path(folder));
        } catch (const std::exception&) {
            ZeroBytes(result.Stream);
            // The run is lost: the link is reset and the user told.
            btnDisconnectClick();
            Message(QStringLiteral("Failed to write RandomByte.dat"));
            return;
        }
        ZeroBytes(result.Stream);
        ButtonCreatRandomByteFile->setEnabled(true);
        Message(QStringLiteral("RandomByte.dat complited"));
        // The link stays open. Frames that were on their way when the device took the stop
        // are delivered once this handler returns (after the message has been closed);
        // for a while they are dropped, as a tail of 35 to 50 bytes would otherwise pass
        // for a key reply.
        tailUntil_ =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(SettingMs("device_stop_tail_ms", 300));
        return;
    }
    try {
        GetKeyFromStreamRND(result.Stream);
    } catch (const TRunAbandoned&) {
        // The program is closing: the key is not made, and the link is already closed.
        ZeroBytes(result.Stream);
        if (keyRun_) EndKeyRun();
        return;
    } catch (...) {
        // A failed derivation must not leave "Generate" disabled for good.
        ZeroBytes(result.Stream);
        if (keyRun_) EndKeyRun();
        btnDisconnectClick();
        throw;
    }
    ZeroBytes(result.Stream);
}

// --- The window's life -----------------------------------------------------------------

TMasterGen& MasterGenWindow() {
    if (!MasterGen) {
        MasterGen = new TMasterGen();
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { DestroyMasterGen(); });
    }
    return *MasterGen;
}

void DestroyMasterGen() {
    TMasterGen* window = MasterGen;
    MasterGen = nullptr;
    delete window;
}

// --- Keys from the device --------------------------------------------------------------

void OnKeyReady(const TBytes& GDat) {
    TBytes key(GDat.begin(), GDat.end());
    key.resize(32, 0);
    if (!InRangeSecp256k1(key)) {
        ZeroBytes(key);
        // Ask the device again, a bounded number of times in a row.
        const int limit = SettingMs("device_key_retry_limit", 5);
        if (++BadKeyCount() > limit) {
            BadKeyCount() = 0;
            if (MasterGen) MasterGen->btnDisconnectClick();
            Message(QStringLiteral("Failed to reconnect to hardware RND"));
            return;
        }
        try {
            TMasterGen& window = MasterGenWindow();
            const uint64_t run = window.RunEpoch();
            window.btnDisconnectClick();
            zd::Pause(450);
            zd::ProcessMessages();
            if (!MasterGen || Abandoned(run)) return;  // the program is closing
            window.GoSendP();
        } catch (...) {
            Message(QStringLiteral("Failed to reconnect to hardware RND"));
        }
        return;
    }
    BadKeyCount() = 0;
    std::string hex = KeyToHex(key);
    ZeroBytes(key);
    IMainWindow* main = MainWindow();
    if (!main) {
        ZeroString(hex);
        return;
    }
    main->SetPrivKey(hex);
    // The key with a full rate. The main window puts the key, its time stamp and a new
    // bar on display; with a rate of 99 its own animation ends at once at position 0,
    // where the bar draws nothing. The bar then runs from 0 to 99 without pauses, letting
    // the queue run at each step, and ends at 100 with the fixed text (a decimal comma in
    // every locale).
    main->DisplayKey(hex, CurrentTimeStamp(), 99.0);
    main->FinishRateAnimation();
    ZeroString(hex);
    // Another display may replace (and free) the bar while the queue runs; the program's
    // close ends the steps.
    QPointer<TGradientProgress> bar = main->RateBar();
    const uint64_t run = CurrentRun();
    for (int step = bar ? bar->Min() : 100; step < 100 && bar && !Abandoned(run); ++step) {
        bar->SetPosition(step);
        bar->SetProgressText(QString::number(step) + QLatin1Char('%'));
        zd::ProcessMessages();
    }
    if (bar && !Abandoned(run)) {
        bar->SetPosition(100);
        bar->SetProgressText(QStringLiteral("99,999999%"));
        zd::ProcessMessages();
    }
}

void GetKeyFromStreamRND(TBytes& BytesFromFile) {
    if (IMainWindow* main = MainWindow()) main->ClearKey();
    // The derivation lets the queue run once an attempt; a close of the program there ends
    // it (TRunAbandoned, taken by the receive handler).
    const uint64_t run = CurrentRun();
    TStreamKey made = MakeKeyFromStream(BytesFromFile, TSecureRandom::Create(), [run] {
        zd::ProcessMessages();
        if (Abandoned(run)) throw TRunAbandoned{};
    });
    std::string hex = KeyToHex(made.Key);
    ZeroBytes(made.Key);
    if (IMainWindow* main = MainWindow()) {
        main->SetGenerateAnimating(false);
        main->SetGenerateEnabled(false);
        main->DisplayKey(hex, CurrentTimeStamp(), made.Rate.MinPercent);
    }
    ZeroString(hex);
    // "Generate" comes back whether or not the generator window still exists.
    if (MasterGen) MasterGen->EndKeyRun();
    else if (IMainWindow* main = MainWindow()) main->SetGenerateEnabled(true);
    try {
        if (MasterGen) MasterGen->btnDisconnectClick();
    } catch (...) {
        Message(QStringLiteral("Exception when disconnecting from RNG device"));
    }
}

// --- The main window's entries ---------------------------------------------------------

void Controller1Click() { Dialogs().ExecModal(MasterGenWindow()); }

void DeviceSettingsClick() {
    TMasterGen& window = MasterGenWindow();
    auto attempt = [&] {
        zd::Pause(300);
        window.GConnect();
        Controller1Click();
        window.btnDisconnectClick();
    };
    if (window.cbPort->count() == 0) {
        window.InitRND();
        zd::Pause(100);
        try {
            attempt();
        } catch (...) {
            Message(kNoConnection);
        }
        return;
    }
    window.btnDisconnectClick();
    try {
        attempt();
    } catch (...) {
        window.InitRND();
        zd::Pause(100);
        try {
            attempt();
        } catch (...) {
            Message(kNoConnection);
        }
    }
}

namespace {

class TMasterGenLink : public IGeneratorLink {
public:
    int PortCount() override { return MasterGenWindow().cbPort->count(); }
    void Disconnect() override { MasterGenWindow().btnDisconnectClick(); }
    void InitRND() override { MasterGenWindow().InitRND(); }
    void GConnect() override { MasterGenWindow().GConnect(); }
    bool GoSendS() override { return MasterGenWindow().GoSendS(); }
    void ProgramClosing() override {
        if (MasterGen) MasterGen->ProgramClosing();
    }
};

}  // namespace

void InstallGeneratorDevice() { SetGeneratorLink(std::make_shared<TMasterGenLink>()); }
