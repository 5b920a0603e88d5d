#pragma once
// The main window "ZAVIRUDUZA GENERATOR": the private-key field with its time stamp and
// rate display, the key-list and key-file buttons, the wallet panel's frame and the
// footer. Its controls are public members under their own names so that the key-file
// commands, the generator link and the wallet panel can reach them.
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
#include <string>

#include "app/ui/ActivityIndicator.h"
#include "app/ui/GradientProgress.h"
#include "app/ui/Images.h"
#include "platform/Bytes.h"

class QAction;
class QFileDialog;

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

class TDIruru : public QWidget {
    Q_OBJECT
public:
    explicit TDIruru(QWidget* parent = nullptr);
    ~TDIruru() override;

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
    // The wallet panel's network-change handler and enabling rule.
    void ComboBox1Change();
    void UpdatePanel4();

    // Puts a key, its time stamp and its rate on display (see DisplayPrivateKey).
    void DisplayKey(const std::string& privkey, const QString& TimeStamp, double MinPercent);
    // The rate-bar animation runs on a timer: one step per tick.
    bool RateAnimationRunning() const;
    // Runs the remaining animation steps at once (tests; a new display).
    void FinishRateAnimation();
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
