#pragma once
// The "Master Generator" window: the serial link to the hardware random-number
// generator. It lists the ports, connects and disconnects, shows the CTS, DSR and RLSD
// lamps, sets RTS and DTR, sends commands by hand and shows key replies. Its receive
// handler parses the device's replies and streams: a key reply becomes a key in the main
// window, a stream run becomes a key or the file "RandomByte.dat". While it waits for the
// device (the connect pause, a key reply, a retry) or handles what the device sent, the
// user's clicks and keys are held back and carried out afterwards, in order, never inside
// (ui/InputGate.h). Closing the link stops a stream that was started ("S"; what was sent
// tells, whatever read is in progress) and ends a "Generate" run waiting for its stream
// (the button comes back), and the program's close ends a run in progress at once.
//
// Pauses come from settings so tests run fast: device_connect_pause_ms (2600),
// device_reply_wait_ms (400), device_stream_timeout_ms (10000: a stream run that collects
// no random bytes for that long closes the link), device_key_retry_limit (5: out-of-range keys
// asked again in a row), device_random_file_dir (empty: the current directory),
// device_rx_settle_ms (2: received bytes are announced once a burst has settled),
// device_stop_tail_ms (300: after a file run has ended, input that still comes within this
// time is the stopped stream's tail and is dropped, never taken as a key reply).
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "device/core/BCPort.h"
#include "device/core/DeviceProtocol.h"

class TMasterGen : public QDialog {
    Q_OBJECT
public:
    explicit TMasterGen(QWidget* parent = nullptr);
    ~TMasterGen() override;

    // Controls.
    QLabel* Label1;  // "Port"
    QComboBox* cbPort;
    QLabel* Label2;  // "Baud rate"
    QComboBox* cbBaudRate;
    QPushButton* btnConnect;
    QPushButton* btnDisconnect;
    QLabel* Label3;  // "CTS"
    QLabel* Label4;  // "DSR"
    QLabel* Label5;  // "RLSD"
    QLabel* Image1;  // lamps of CTS, DSR, RLSD
    QLabel* Image2;
    QLabel* Image3;
    QCheckBox* cbSetRTS;
    QCheckBox* cbSetDTR;
    QCheckBox* cbCRLF;
    QPlainTextEdit* Memo1;
    QLineEdit* Edit1;
    QPushButton* btnSend;
    QPushButton* btnClear;
    QLabel* Label6;
    QPushButton* ButtonCreatRandomByteFile;
    QProgressBar* ProgressBar1;

    TBComPort BComPort1;
    // Stream mode, file mode and the bytes of the current run.
    TDeviceReceiver Receiver;

    // Operations.
    void InitRND();
    void GConnect();
    void SendP();
    void StartStreamMode();
    void CreateRNDStream();
    // Connects, waits and starts a stream run for a key; false when the port could not be
    // opened (the window has said so) and no run started.
    bool GoSendS();
    void GoSendP();
    void OnGenConnected();

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormClose();
    // Returns whether the port is open afterwards.
    bool btnConnectClick();
    void btnDisconnectClick();
    void btnSendClick();
    void Edit1KeyPress(QChar& Key);
    void btnClearClick();
    void cbBaudRateChange();
    void cbSetRTSClick();
    void cbSetDTRClick();
    void BComPort1CTSChange(bool State);
    void BComPort1DSRChange(bool State);
    void BComPort1RLSDChange(bool State);
    void ButtonCreatRandomByteFileClick();
    void BComPort1RxChar(int Count);

    // The main window is closing and the program ends: every wait of a run in progress
    // ends at once, a stream that was started is stopped and the port closed, and nothing
    // more is sent to the device.
    void ProgramClosing();
    // Changes when the program's close ends the runs in progress.
    uint64_t RunEpoch() const { return runEpoch_; }

    // A stream run collected no random bytes for device_stream_timeout_ms: the link closes,
    // "No connection to RNG Generator" is shown and a waiting "Generate" gets its button
    // back.
    void StreamTimedOut();
    // True while a "Generate" run waits for its stream key.
    bool KeyRunActive() const { return keyRun_; }
    // Ends a "Generate" run: the button comes back and the activity indicator stops.
    void EndKeyRun();
    // A lamp's state ("On" or "Off").
    static bool LampOn(const QLabel* lamp);
    // Bytes the receive handler has taken from the port so far.
    uint64_t RxBytesRead() const { return rxBytesRead_; }

    // Pumps messages for ms milliseconds in 50 ms steps (less when done() holds).
    static void PumpFor(int ms, const std::function<bool()>& done = {});

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void SetLamp(QLabel* lamp, bool on);
    void SetConnectedControls(bool connected);
    void SendText(const QString& text);
    void FinishStreamRun(TRxResult& result);
    void RestartWatchdog();
    // Writes bytes to the device and follows its stream mode by the "S" among them.
    void Send(const std::string& bytes);
    // Sends the stop ("S") when the device was told to stream and the port is open.
    void StopStream();

    QTimer streamWatchdog_;
    // Until then, input outside stream mode is the tail of a stopped stream.
    std::chrono::steady_clock::time_point tailUntil_{};
    bool keyRun_ = false;
    // The device streams: it was sent an odd number of "S" since the port opened.
    bool deviceStreaming_ = false;
    uint64_t runEpoch_ = 0;
    int keyReplies_ = 0;  // key replies handled so far
    uint64_t rxBytesRead_ = 0;
};

// The window, created at start-up and kept for the whole run.
extern TMasterGen* MasterGen;
// MasterGen, created on first use (it is destroyed when the application quits).
TMasterGen& MasterGenWindow();
void DestroyMasterGen();

// The runs the receive handler hands on.
void OnKeyReady(const TBytes& GDat);
void GetKeyFromStreamRND(TBytes& BytesFromFile);

// The main window's "Device Settings" (SpeedButton2, Button5): opens this window
// modally when the port can be opened.
void DeviceSettingsClick();
// The main window's Controller1Click: shows this window modally.
void Controller1Click();

// Makes "Generate" use the generator window (see ui/GeneratorLink.h).
void InstallGeneratorDevice();
