#pragma once
// The main window "ZAVIRUDUZA GENERATOR": the private-key field with its time stamp and
// rate display, the key-list and key-file buttons, the wallet panel's frame and the
// footer. Other windows reach it through IMainWindow (ui/IMainWindow.h), never
// through this header; what its buttons start in other windows comes in as
// TMainWindowCommands from the composition root (app/Startup.cpp).
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/Bytes.h"
#include "ui/ActivityIndicator.h"
#include "ui/FilterEdit.h"
#include "ui/FitLabel.h"
#include "ui/GradientProgress.h"
#include "ui/IMainWindow.h"
#include "ui/Images.h"

class QAction;
class QComboBox;
class QFileDialog;
class TQtChainCallRunner;

namespace zd::wallet {
class TWalletPanel;
class IWalletHost;
}  // namespace zd::wallet

// The other windows the wallet panel opens, wired in by the start-up (the main window
// includes none of their headers). Unset, the panel shows nothing for them.
struct TWalletWindows {
    // "All Addresses" with this text in its memo, shown modally.
    std::function<void(const QString& memoText)> ShowAllAddresses;
    // "Import Tokens" for a chain index, shown modally; true for the modal result OK.
    std::function<bool(int item)> ShowTokenWindow;
};

// An edit with a button at its right end. Typed characters pass through OnKeyPress
// first (a zero character drops them); keys pressed with Ctrl held pass unchanged.
class TButtonedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TButtonedEdit(QWidget* parent = nullptr);

    QAction* RightButton;
    // Called with each typed character; set it to QChar() to drop the character.
    std::function<void(QChar&)> OnKeyPress;
    // Shows '*' for every character while masked; the text itself is unchanged.
    void SetPasswordChar(QChar c);
    QChar PasswordChar() const { return passwordChar_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QChar passwordChar_;
};

// What the main window's buttons start in other windows.
struct TMainWindowCommands {
    std::function<void()> NetworkRun;      // "Generate" when no hardware generator answers
    std::function<void()> OpenKeyList;     // "My Private Keys"
    std::function<void()> LoadKeyFile;     // "Load from File"
    std::function<void()> SaveKeyFile;     // "Save to File"
    std::function<void()> DeviceSettings;  // the footer's icon button
};

class TDIruru : public QWidget, public IMainWindow {
    Q_OBJECT
public:
    explicit TDIruru(QWidget* parent = nullptr);
    ~TDIruru() override;

    // Set once by the composition root; a command that is not set raises when used.
    void SetCommands(TMainWindowCommands commands);

    // IMainWindow.
    QWidget* Widget() override { return this; }
    QString KeyText() const override;
    QString TimeStampText() const override;
    QString RateText() const override;
    TGradientProgress* RateBar() override;
    void ClearKey() override;
    void SetPrivKey(const std::string& key) override;
    void FocusKeyArea() override;
    void SetGenerateEnabled(bool enabled) override;
    void SetGenerateAnimating(bool animating) override;
    void EnableKeyList() override;
    void SetFooterText(const QString& text) override;
    QString FooterText() const override;
    QFileDialog* KeyFileDialog(bool save) override;

    // Controls (captions, limits and initial states as the window is created).
    QFrame* Panel3;  // top area; takes the focus after key display
    QPushButton* Button1;
    TActivityIndicator* ActivityIndicator1;
    QLabel* Label2;
    TButtonedEdit* ButtonedEditPrivateKey;
    QPushButton* ButtonCopyPriv;
    QLabel* Label20;
    QLineEdit* EditTimeStamp;
    QPushButton* ButtonOpenList;
    QPushButton* ButtonLoadFile;
    QPushButton* ButtonSavetoFile;
    QFrame* PanelRate;
    QLabel* Label13;
    QLabel* Label18;
    QLabel* Label19;
    QFrame* Panel7;
    QLabel* Image1;  // Panel7's picture
    QLabel* Label12;
    QFrame* Panel4;  // the wallet operations panel
    // The wallet panel's controls (inside Panel4, in reading order).
    QLabel* Label3;
    QComboBox* ComboBox1;
    QFrame* Panel5;      // holds the chain logo
    QLabel* ImageChain;  // the chain logo, object name "Image1" inside Panel5
    QPushButton* Button2;
    QPushButton* ButtonShowAllAddresses;
    QLabel* Label4;
    QLineEdit* Edit3;
    QPushButton* ButtonCopyPub;
    QLabel* Label6;
    QLineEdit* Edit4;
    QPushButton* ButtonCopyAddress;
    QLabel* Label15;
    QPushButton* Button7;
    QComboBox* ComboBoxTokens;
    QPushButton* Button3;
    QLabel* Label14;
    TFitLabel* Label7;  // the balance: always whole, shrinking its font if need be
    QLabel* Label16;
    QFrame* Shape1;
    QLabel* Label8;
    TFilterEdit* Edit5;
    QLabel* Label9;
    TFilterEdit* Edit6;
    QLabel* Label10;
    TFilterEdit* Edit7;
    QPushButton* Button6;
    QLabel* Label11;
    QLineEdit* Edit8;
    QPushButton* ButtonCopyTransactionID;
    QPushButton* ButtonCheckStatus;
    QLabel* StaticTextStatus;
    TActivityIndicator* ActivityIndicator2;
    QTimer* TimerGetFee;
    TImageList ImageList1;
    TImageList VirtualImageList1;
    QFileDialog* SaveDialog1;
    QFileDialog* OpenDialog1;
    QCheckBox* CheckBox1;
    QFrame* Panel2;  // footer
    QLabel* Label17;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;

    // Handlers.
    void FormShow();
    void FormClose();
    void Button1Click();
    void ButtonedEditPrivateKeyChange();
    void ButtonedEditPrivateKeyKeyPress(QChar& Key);
    void ButtonedEditPrivateKeyRightButtonClick();
    void ButtonOpenListClick();
    void ButtonLoadFileClick();
    void ButtonSavetoFileClick();
    void ButtonCopyPrivClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // The wallet panel's handlers: each forwards to the panel's model (Wallet()) and
    // shows its state.
    void ComboBox1Change();
    void UpdatePanel4();
    void ComboBoxTokensChange();
    void Button2Click();
    void Edit4Change();
    void ButtonShowAllAddressesClick();
    void Button7Click();
    void Button3Click();
    void TimerGetFeeTimer();
    void Button6Click();
    void ButtonCheckStatusClick();
    void Edit5KeyPress(QChar& Key);
    void Edit6KeyPress(QChar& Key);
    void Edit6KeyDown();  // the paste shortcut
    void Edit7KeyPress(QChar& Key);
    void Edit7KeyDown();
    void Edit8Change();
    void ButtonCopyPubClick();
    void ButtonCopyAddressClick();
    void ButtonCopyTransactionIDClick();
    // Copies an edit's text to the clipboard with a short hint ("No data" when empty).
    void CopyEdit(QLineEdit* Obj);
    void ShowTemporaryHint(const QString& Msg, int DisplayTime);
    // Around a transfer: translucent, large turning indicator, no input; and back.
    void BlockMainForm();
    void UnBlockMainForm();
    // ActivityIndicator2's places, both where it hides no control: small at the right
    // end of the "Wallets" heading; large (a transfer) in the free space of the key area,
    // between the generator's indicator and the picture.
    static constexpr QRect kIndicator2Small{898, 236, 24, 24};
    static constexpr QRect kIndicator2Large{452, 26, 91, 91};

    // The wallet panel's state and rules.
    zd::wallet::TWalletPanel& Wallet() { return *wallet_; }
    // Writes the panel's state into its controls.
    void ShowWalletState();
    // Writes the commission alone (Edit7, its read-only state, the fee globals).
    void ShowFeeState();
    // The focus comes back to the control whose disabling moved it last, once it is
    // enabled again (see TFocusReturn).
    void ArmFocusReturn();
    void SetWalletWindows(TWalletWindows windows) { walletWindows_ = std::move(windows); }
    const TWalletWindows& WalletWindows() const { return walletWindows_; }

    // Puts a key, its time stamp and its rate on display (see DisplayPrivateKey).
    void DisplayKey(const std::string& privkey, const QString& TimeStamp, double MinPercent) override;
    // The rate-bar animation runs on a timer: one step per tick.
    bool RateAnimationRunning() const;
    // Runs the remaining animation steps at once (tests; a new display).
    void FinishRateAnimation() override;
    // One animation step; false when the animation has ended.
    bool RateAnimationStep();

    // The product's web page behind SpeedButton1 (setting "product_url").
    static QString ProductUrl();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void LayOutPanel4Decorations();
    void SetPanel4Enabled(bool enabled);
    void BuildWalletPanel();
    void PasteAmount(TFilterEdit* edit);
    // Whether a wallet handler makes chain calls (and so waits for a fee refresh in flight).
    enum class TChainCalls { None, Made };
    // Runs a wallet handler's body for a control event of source (null for the timer).
    template <class F>
    void WalletHandler(QWidget* source, TChainCalls calls, F&& body);

    std::unique_ptr<zd::wallet::IWalletHost> walletHost_;
    std::shared_ptr<TQtChainCallRunner> chainRunner_;
    std::unique_ptr<zd::wallet::TWalletPanel> wallet_;
    int walletHandlers_ = 0;  // wallet handlers running (one may let the queue run)
    TWalletWindows walletWindows_;

    static void Run(const std::function<void()>& command);

    TMainWindowCommands commands_;
    bool closing_ = false;  // the window was closed (the program ends)
    QLabel* footerCaption_ = nullptr;
    QTimer rateTimer_;
    int rateStep_ = 0;
    long double rateEnd_ = 0;
    double rateValue_ = 0;
};

// Globals of the main window (owned by it for the whole run).
extern TDIruru* DIruru;
extern std::string PrivKey;
extern std::string PubKey;
extern std::string PrivKeySolana;
extern TBytes BytesPrivKeySolana;
extern double Balance;
extern double CurrentFee, FirstFee, NextFee;
extern QStringList* TokenList;
extern TGradientProgress* GradientProgress;

// True when "H.dat" exists in the application's data folder; false on any failure.
bool FileExistsWithHash();

// Puts privkey into the key field and TimeStamp into the time-stamp field, shows the
// rate panel and animates a new rate bar up to MinPercent (position 0 is 99 %, 100 is
// 100 %), ending with the rate's text; then gives Panel3 the focus.
void DisplayPrivateKey(const std::string& privkey, const QString& TimeStamp, double MinPercent);

// Wipes the main window's key globals (end of the process).
void ReleaseMainGlobals();
