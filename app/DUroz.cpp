#include "app/DUroz.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "platform/Bytes.h"
#include "platform/DataDir.h"
#include "platform/Hex.h"
#include "platform/MessagePump.h"
#include "platform/Settings.h"
#include "ui/Dialogs.h"
#include "ui/GeneratorLink.h"
#include "ui/InputGate.h"
#include "ui/LocaleFormat.h"
#include "ui/QtWipe.h"
#include "ui/VisualStyle.h"
#include "ui/WidgetFactory.h"
#include "wallet/WalletPanel.h"

TDIruru* DIruru = nullptr;
std::string PrivKey;
std::string PubKey;
std::string PrivKeySolana;
TBytes BytesPrivKeySolana;
double Balance = 0;
double CurrentFee = 0, FirstFee = 0, NextFee = 0;
QStringList* TokenList = nullptr;
TGradientProgress* GradientProgress = nullptr;

namespace {

bool IsHexDigit(QChar c) {
    ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TButtonedEdit

TButtonedEdit::TButtonedEdit(QWidget* parent) : QLineEdit(parent) {
    RightButton = addAction(QIcon(), QLineEdit::TrailingPosition);
    RightButton->setObjectName(QStringLiteral("RightButton"));
    RightButton->setVisible(true);
}

void TButtonedEdit::SetPasswordChar(QChar c) {
    passwordChar_ = c;
    if (c.isNull()) {
        setEchoMode(QLineEdit::Normal);
        setStyleSheet(QString());
    } else {
        setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(c.unicode()));
        setEchoMode(QLineEdit::Password);
    }
}

void TButtonedEdit::keyPressEvent(QKeyEvent* event) {
    // With Ctrl held the key passes unchanged: copy, cut, paste and select-all work, and
    // a pasted text is cleaned by the change handler.
    if (!(event->modifiers() & Qt::ControlModifier) && OnKeyPress && event->text().size() == 1) {
        const QChar typed = event->text().at(0);
        const bool character = typed == QLatin1Char('\b') || (typed.unicode() >= 0x20 && typed.unicode() != 0x7F);
        if (character &&
            ApplyKeyFilter(event, typed, OnKeyPress, [this](QKeyEvent* e) { QLineEdit::keyPressEvent(e); }))
            return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------
// TDIruru

TDIruru::TDIruru(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DIruru"));
    setWindowTitle(QStringLiteral("ZAVIRUDUZA GENERATOR"));
    setWindowIcon(MakeApplicationIcon());
    setFont(QFont(QStringLiteral("Segoe UI")));
    setFixedSize(946, 746);
    BuildControls();
    BuildWalletPanel();

    rateTimer_.setInterval(1);
    connect(&rateTimer_, &QTimer::timeout, this, [this] { Guarded([this] { RateAnimationStep(); }); });
}

TDIruru::~TDIruru() {
    if (MainWindow() == this) SetMainWindow(nullptr);
    rateTimer_.stop();
    if (GradientProgress && GradientProgress->parent() == PanelRate) GradientProgress = nullptr;
    delete TokenList;
    TokenList = nullptr;
}

void TDIruru::BuildControls() {
    Panel3 = Make<QFrame>(this, "Panel3", QRect(0, 0, 946, 232));
    Panel3->setFocusPolicy(Qt::StrongFocus);

    Button1 =
        MakeButton(Panel3, "Button1", QStringLiteral("Generate Radevud Standard Private Key"), QRect(24, 20, 340, 44));
    QFont bold = Button1->font();
    bold.setBold(true);
    Button1->setFont(bold);
    ActivityIndicator1 = Make<TActivityIndicator>(Panel3, "ActivityIndicator1", QRect(376, 26, 32, 32));

    Panel7 = Make<QFrame>(Panel3, "Panel7", QRect(586, 14, 336, 96));
    Image1 = Make<QLabel>(Panel7, "Image1", QRect(0, 0, 336, 96));
    Image1->setPixmap(MakeGeneratorPicture(336, 96));

    PanelRate = Make<QFrame>(Panel3, "PanelRate", QRect(586, 14, 336, 96));
    Label13 = MakeLabel(PanelRate, "Label13", QStringLiteral("PRIVATE KEY RANDOMNESS RATE"), QRect(0, 0, 336, 22));
    Label13->setAlignment(Qt::AlignCenter);
    Label13->setFont(bold);
    Label18 = MakeLabel(PanelRate, "Label18", QStringLiteral("99%"), QRect(0, 74, 60, 22));
    Label18->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label19 = MakeLabel(PanelRate, "Label19", QStringLiteral("100%"), QRect(276, 74, 60, 22));
    Label19->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PanelRate->hide();

    Label2 = MakeLabel(Panel3, "Label2", QStringLiteral("Private Key:"), QRect(24, 118, 200, 22));
    ButtonedEditPrivateKey = Make<TButtonedEdit>(Panel3, "ButtonedEditPrivateKey", QRect(24, 142, 760, 32));
    ButtonedEditPrivateKey->setMaxLength(64);
    VirtualImageList1 = MakeKeyFieldImages();
    ButtonedEditPrivateKey->RightButton->setIcon(VirtualImageList1.Image(4));
    ButtonCopyPriv = MakeButton(Panel3, "ButtonCopyPriv", QStringLiteral("Copy"), QRect(794, 142, 128, 32));

    Label20 = MakeLabel(Panel3, "Label20", QStringLiteral("Time Stamp:"), QRect(24, 188, 90, 28));
    EditTimeStamp = Make<QLineEdit>(Panel3, "EditTimeStamp", QRect(118, 188, 240, 28));
    EditTimeStamp->setReadOnly(true);

    ButtonOpenList = MakeButton(Panel3, "ButtonOpenList", QStringLiteral("My Private Keys"), QRect(376, 186, 176, 32));
    ButtonOpenList->setEnabled(false);
    ButtonLoadFile = MakeButton(Panel3, "ButtonLoadFile", QStringLiteral("Load from File"), QRect(561, 186, 176, 32));
    ButtonSavetoFile = MakeButton(Panel3, "ButtonSavetoFile", QStringLiteral("Save to File"), QRect(746, 186, 176, 32));
    ButtonSavetoFile->setEnabled(false);

    CheckBox1 = Make<QCheckBox>(Panel3, "CheckBox1", QRect(24, 96, 200, 20));
    CheckBox1->setText(QStringLiteral("Don't Show Private Key"));
    CheckBox1->setChecked(false);
    CheckBox1->hide();

    Label12 = MakeLabel(this, "Label12", QStringLiteral("Wallets"), QRect(24, 236, 200, 24));
    Label12->setFont(bold);
    ActivityIndicator2 = Make<TActivityIndicator>(this, "ActivityIndicator2", kIndicator2Small);
    Panel4 = Make<QFrame>(this, "Panel4", QRect(24, 262, 898, 424));
    Panel4->setEnabled(false);

    TimerGetFee = new QTimer(this);
    TimerGetFee->setObjectName(QStringLiteral("TimerGetFee"));
    TimerGetFee->setInterval(15000);
    TimerGetFee->stop();
    ImageList1 = MakeChainLogos();

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);

    Panel2 = Make<QFrame>(this, "Panel2", QRect(0, 746 - 49, 946, 49));
    Label17 = MakeLabel(Panel2, "Label17", QStringLiteral("v1.5.3"), QRect(16, 14, 80, 22));
    SpeedButton1 = Make<QToolButton>(Panel2, "SpeedButton1", QRect(373, 10, 200, 28));
    SpeedButton1->setText(QStringLiteral("Visit the product's web page"));
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setStyleSheet(QStringLiteral("QToolButton { color: #1a6fa0; text-decoration: underline; }"));
    SpeedButton2 = Make<QToolButton>(Panel2, "SpeedButton2", QRect(898, 8, 32, 32));
    SpeedButton2->setIcon(MakeApplicationIcon());
    SpeedButton2->setIconSize(QSize(28, 28));

    // Events.
    ButtonedEditPrivateKey->OnKeyPress = [this](QChar& key) {
        try {
            ButtonedEditPrivateKeyKeyPress(key);
        } catch (const std::exception& error) {
            key = QChar();
            ShowExceptionMessage(error.what());
        }
    };
    connect(ButtonedEditPrivateKey, &QLineEdit::textChanged, this,
            [this] { Guarded([this] { ButtonedEditPrivateKeyChange(); }); });
    connect(ButtonedEditPrivateKey->RightButton, &QAction::triggered, this,
            [this] { Guarded([this] { ButtonedEditPrivateKeyRightButtonClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(ButtonOpenList, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonOpenListClick(); }); });
    connect(ButtonLoadFile, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonLoadFileClick(); }); });
    connect(ButtonSavetoFile, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonSavetoFileClick(); }); });
    connect(ButtonCopyPriv, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonCopyPrivClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton2Click(); }); });
}

void TDIruru::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    closing_ = false;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    Guarded([this] { FormShow(); });
}

void TDIruru::closeEvent(QCloseEvent* event) {
    // While a generation run has the window disabled it cannot be closed: the run would
    // go on with its windows torn down under it. Nor while a transfer runs (the window is
    // disabled for most of it, and a send is never cut).
    if (!isEnabled() || wallet_->TransferRunning()) {
        event->ignore();
        return;
    }
    // Closing ends the program at once: no chain call starts any more and a query in
    // flight (commission, balance, status) is abandoned with its requests cut and its
    // answer dropped; a "Generate" run with the device ends, its stream stopped and the
    // port closed, and nothing more goes to the device. This comes first, before anything
    // below lets the queue run. Then the timers stop (the rate bar's animation ends at its
    // last step).
    closing_ = true;
    wallet_->WindowClosing();
    GeneratorLink().ProgramClosing();
    FinishRateAnimation();
    Guarded([this] { FormClose(); });
    event->accept();
}

void TDIruru::FormShow() {
    wallet_->WindowShown();
    delete TokenList;
    TokenList = new QStringList();
    LayOutPanel4Decorations();
    // The enabling rule covers the whole panel and "Save to File".
    SetPanel4Enabled(ButtonedEditPrivateKey->text().size() == 64);
    ComboBox1Change();
    Button1->setFocus();
}

void TDIruru::LayOutPanel4Decorations() {
    // The wallet panel's separator line sits 2 pixels above its "Recipient Address:"
    // label and spans the panel; the footer picture ends 3 pixels left of the panel's
    // right edge. Both apply once the wallet panel provides these controls.
    QWidget* shape = Panel4->findChild<QWidget*>(QStringLiteral("Shape1"));
    QWidget* recipient = Panel4->findChild<QWidget*>(QStringLiteral("Label8"));
    if (shape && recipient && shape->parentWidget() == recipient->parentWidget())
        shape->setGeometry(0, recipient->y() - 2, Panel4->width() - 1, 2);
    if (QWidget* picture = findChild<QWidget*>(QStringLiteral("Panel6"))) {
        const int panelRight = Panel4->mapTo(this, QPoint(Panel4->width(), 0)).x();
        const int pictureLeftInWindow = panelRight - 3 - picture->width();
        const QPoint origin = picture->parentWidget()->mapTo(this, QPoint(0, 0));
        picture->move(pictureLeftInWindow - origin.x(), picture->y());
    }
}

void TDIruru::FormClose() {
    delete TokenList;
    TokenList = nullptr;
}

void TDIruru::SetPanel4Enabled(bool enabled) {
    Panel4->setEnabled(enabled);
    ButtonSavetoFile->setEnabled(enabled);
    wallet_->SetPanel4Enabled(enabled);
    // Edits, labels (also those that show pictures), combo boxes and buttons directly
    // inside the panel follow it; other kinds of control keep their own state.
    for (QWidget* child : Panel4->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<QLabel*>(child) || qobject_cast<QComboBox*>(child) ||
            qobject_cast<QPushButton*>(child))
            child->setEnabled(enabled);
    }
}

void TDIruru::ButtonedEditPrivateKeyChange() {
    EditTimeStamp->clear();
    const QString text = ButtonedEditPrivateKey->text();
    if (!text.isEmpty()) Button1->setEnabled(true);
    QString cleaned;
    cleaned.reserve(text.size());
    for (QChar c : text)
        if (IsHexDigit(c)) cleaned.append(c);
    if (cleaned.size() != text.size()) {
        ButtonedEditPrivateKey->setText(cleaned);
        ButtonedEditPrivateKey->setCursorPosition(static_cast<int>(cleaned.size()));
    }
    if (cleaned.size() < 64) {
        PanelRate->hide();
        Panel7->show();
    }
    UpdatePanel4();
    ButtonedEditPrivateKey->update();
}

void TDIruru::ButtonedEditPrivateKeyKeyPress(QChar& Key) {
    const ushort u = Key.unicode();
    if (u >= 'a' && u <= 'z') Key = QChar(static_cast<ushort>(u - 'a' + 'A'));
    const ushort k = Key.unicode();
    const bool pass = k == '\b' || (k >= '0' && k <= '9') || (k >= 'A' && k <= 'F');
    if (!pass) Key = QChar();
    if (ButtonedEditPrivateKey->text().size() == 64) UpdatePanel4();
}

void TDIruru::ButtonedEditPrivateKeyRightButtonClick() {
    CheckBox1->setChecked(!CheckBox1->isChecked());
    if (CheckBox1->isChecked()) {
        ButtonedEditPrivateKey->RightButton->setIcon(VirtualImageList1.Image(5));
        ButtonedEditPrivateKey->SetPasswordChar(QLatin1Char('*'));
    } else {
        ButtonedEditPrivateKey->RightButton->setIcon(VirtualImageList1.Image(4));
        ButtonedEditPrivateKey->SetPasswordChar(QChar());
    }
    Panel3->setFocus();
}

void TDIruru::Button1Click() {
    Button1->setEnabled(false);
    ActivityIndicator1->SetAnimate(true);
    // Button1 comes back and the indicator stops when this handler ends, whatever way it
    // ends, unless a device stream was started (the device path ends them itself).
    bool deviceStreamStarted = false;
    struct Restore {
        TDIruru* window;
        bool* keep;
        ~Restore() {
            if (*keep) return;
            window->Button1->setEnabled(true);
            window->ActivityIndicator1->SetAnimate(false);
        }
    } restore{this, &deviceStreamStarted};

    IGeneratorLink& link = GeneratorLink();
    // Without a generator the network generation runs. A click or key carried out after it
    // would repeat or overlap it (a second run), so the user's input during its waits is
    // dropped; on the device path it is held and carried out afterwards.
    const auto networkRun = [this] {
        const TDropInput drop;
        Run(commands_.NetworkRun);
    };
    // First probe of the generator's port list.
    if (link.PortCount() > 0) {
        link.Disconnect();
        try {
            zd::Pause(300);
            link.GConnect();
        } catch (...) {
            link.InitRND();
            zd::Pause(100);
        }
    } else {
        link.InitRND();
        zd::Pause(100);
    }
    link.Disconnect();
    if (link.PortCount() == 0) {
        networkRun();
        return;
    }
    // Second probe: the generator must answer.
    link.Disconnect();
    bool answered = true;
    try {
        zd::Pause(300);
        link.GConnect();
    } catch (...) {
        answered = false;
    }
    if (!answered) {
        networkRun();
        return;
    }
    zd::Pause(100);
    link.Disconnect();
    ButtonedEditPrivateKey->clear();
    EditTimeStamp->clear();
    zd::ProcessMessages();
    // The window was closed meanwhile (the program ends): no stream is started.
    if (closing_) return;
    deviceStreamStarted = link.GoSendS();
}

void TDIruru::ButtonOpenListClick() { Run(commands_.OpenKeyList); }

void TDIruru::ButtonLoadFileClick() { Run(commands_.LoadKeyFile); }

void TDIruru::ButtonSavetoFileClick() {
    // The file stores the rate bar's text: a bar still animating shows a step ("37%"),
    // not the key's rate, so the animation is brought to its end first.
    FinishRateAnimation();
    Run(commands_.SaveKeyFile);
}

void TDIruru::ButtonCopyPrivClick() {
    // The real key, also while the field is masked.
    QString key = ButtonedEditPrivateKey->text();
    if (key.isEmpty()) return;
    QGuiApplication::clipboard()->setText(key);
    ZeroQString(key);
}

QString TDIruru::ProductUrl() {
    return QString::fromStdString(zd::Settings::Instance().GetString("product_url", "https://zaviruduza.example/"));
}

void TDIruru::SpeedButton1Click() {
    // Without a browser (or a desktop that can start one) nothing would happen: the user
    // gets the address to open by hand.
    const QString url = ProductUrl();
    if (!Dialogs().OpenUrl(QUrl(url)))
        Dialogs().Message(QStringLiteral("The web page could not be opened in a browser. Its address is:\n") + url);
}

void TDIruru::SpeedButton2Click() {
    // The footer's icon button: the generator's device settings.
    Run(commands_.DeviceSettings);
}

void TDIruru::DisplayKey(const std::string& privkey, const QString& TimeStamp, double MinPercent) {
    rateTimer_.stop();
    const QString key = QString::fromStdString(privkey);
    if (ButtonedEditPrivateKey->text() == key) ButtonedEditPrivateKeyChange();
    else ButtonedEditPrivateKey->setText(key);
    EditTimeStamp->setText(TimeStamp);
    PanelRate->show();
    Panel7->hide();
    zd::ProcessMessages();

    // A new bar replaces the previous one (the old one is freed; same look, flat memory).
    if (GradientProgress && GradientProgress->parent() == PanelRate) delete GradientProgress;
    auto* bar = new TGradientProgress(PanelRate);
    bar->setObjectName(QStringLiteral("GradientProgress"));
    GradientProgress = bar;
    bar->setGeometry(0, Label13->height() - 1, PanelRate->width(), Label18->y() - Label13->height() + 1);
    bar->SetMin(0);
    bar->SetMax(100);
    bar->SetStyleName(QString::fromLatin1(kVisualStyleName));
    bar->show();

    rateValue_ = MinPercent;
    rateEnd_ = (static_cast<long double>(MinPercent) - 99.0L) * 100.0L;
    rateStep_ = bar->Min();
    rateTimer_.start();
}

bool TDIruru::RateAnimationRunning() const { return rateTimer_.isActive(); }

bool TDIruru::RateAnimationStep() {
    TGradientProgress* bar = GradientProgress;
    if (!bar || !rateTimer_.isActive()) return false;
    // Steps beyond the top of the scale change nothing on the bar, so the loop stops there.
    if (static_cast<long double>(rateStep_) < rateEnd_ && rateStep_ <= bar->Max()) {
        bar->SetPosition(rateStep_);
        bar->SetProgressText(QString::number(rateStep_) + QLatin1Char('%'));
        ++rateStep_;
        return true;
    }
    rateTimer_.stop();
    long double top = std::ceil(rateEnd_);
    int position = bar->Min();
    if (top >= static_cast<long double>(bar->Max())) position = bar->Max();
    else if (top > static_cast<long double>(bar->Min())) position = static_cast<int>(top);
    bar->SetPosition(position);
    bar->SetProgressText(FormatRate(rateValue_));
    zd::ProcessMessages();
    Panel3->setFocus();
    return false;
}

void TDIruru::FinishRateAnimation() {
    while (RateAnimationStep()) {
    }
}

void TDIruru::SetCommands(TMainWindowCommands commands) { commands_ = std::move(commands); }

void TDIruru::Run(const std::function<void()>& command) {
    if (!command) throw std::logic_error("The main window's command is not wired");
    command();
}

QString TDIruru::KeyText() const { return ButtonedEditPrivateKey->text(); }

QString TDIruru::TimeStampText() const { return EditTimeStamp->text(); }

QString TDIruru::RateText() const {
    if (PanelRate->isHidden() || !GradientProgress) return QString();
    return GradientProgress->ProgressText();
}

TGradientProgress* TDIruru::RateBar() { return GradientProgress; }

void TDIruru::ClearKey() {
    ButtonedEditPrivateKey->clear();
    EditTimeStamp->clear();
}

void TDIruru::SetPrivKey(const std::string& key) {
    ZeroString(PrivKey);
    PrivKey = key;
}

void TDIruru::FocusKeyArea() { Panel3->setFocus(); }

void TDIruru::SetGenerateEnabled(bool enabled) { Button1->setEnabled(enabled); }

void TDIruru::SetGenerateAnimating(bool animating) { ActivityIndicator1->SetAnimate(animating); }

void TDIruru::EnableKeyList() { ButtonOpenList->setEnabled(true); }

void TDIruru::SetFooterText(const QString& text) {
    // A label centred in the footer, made on first use.
    if (!footerCaption_) {
        footerCaption_ = new QLabel(Panel2);
        footerCaption_->setObjectName(QStringLiteral("Panel2Caption"));
        footerCaption_->setAlignment(Qt::AlignCenter);
        footerCaption_->setGeometry(600, 14, 280, 22);
        footerCaption_->setAttribute(Qt::WA_TransparentForMouseEvents);
        footerCaption_->show();
    }
    footerCaption_->setText(text);
}

QString TDIruru::FooterText() const { return footerCaption_ ? footerCaption_->text() : QString(); }

QFileDialog* TDIruru::KeyFileDialog(bool save) { return save ? SaveDialog1 : OpenDialog1; }

// ---------------------------------------------------------------------------------------

bool FileExistsWithHash() {
    try {
        std::error_code ec;
        std::filesystem::path file = zd::DataFile("H.dat");
        return std::filesystem::exists(file, ec) && !std::filesystem::is_directory(file, ec);
    } catch (...) {
        return false;
    }
}

void DisplayPrivateKey(const std::string& privkey, const QString& TimeStamp, double MinPercent) {
    if (!DIruru) return;
    DIruru->DisplayKey(privkey, TimeStamp, MinPercent);
}

void ReleaseMainGlobals() {
    ZeroString(PrivKey);
    PrivKey.clear();
    ZeroString(PubKey);
    PubKey.clear();
    ZeroString(PrivKeySolana);
    PrivKeySolana.clear();
    ZeroBytes(BytesPrivKeySolana);
    BytesPrivKeySolana.clear();
}
