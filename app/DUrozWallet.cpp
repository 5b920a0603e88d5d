// The main window's wallet panel: its controls and their handlers. Every handler
// forwards to the panel's model (wallet/WalletPanel.h) and then shows its state; the
// model reaches the window only through TMainWalletHost below.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <optional>

#include "app/ChainCallRunner.h"
#include "app/DUroz.h"
#include "platform/MessagePump.h"
#include "ui/BackgroundCall.h"
#include "ui/Dialogs.h"
#include "ui/HintWindow.h"
#include "ui/InputGate.h"
#include "ui/WidgetFactory.h"
#include "wallet/WalletChainsProvider.h"
#include "wallet/WalletPanel.h"
#include "wallet/WalletText.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The user's decimal separator as the amount fields use it ("," or ".").
char LocaleSeparator() { return QLocale().decimalPoint() == QStringLiteral(",") ? ',' : '.'; }

class TMainWalletHost : public zd::wallet::IWalletHost {
public:
    explicit TMainWalletHost(TDIruru& window) : w_(window) {}
    std::string KeyFieldText() override { return w_.ButtonedEditPrivateKey->text().toStdString(); }
    void ClearKeyField() override {
        w_.ButtonedEditPrivateKey->clear();
        w_.EditTimeStamp->clear();
    }
    void Message(const std::string& text) override { Dialogs().Message(Q(text)); }
    void BlockMainForm() override { w_.BlockMainForm(); }
    void UnBlockMainForm() override { w_.UnBlockMainForm(); }
    void ShowAllAddresses(const std::string& memoText) override {
        if (w_.WalletWindows().ShowAllAddresses) w_.WalletWindows().ShowAllAddresses(Q(memoText));
    }
    bool ShowTokenWindow(int item) override {
        return w_.WalletWindows().ShowTokenWindow && w_.WalletWindows().ShowTokenWindow(item);
    }
    void StopFeeTimer() override { w_.TimerGetFee->stop(); }
    void StartFeeTimer(int intervalMs) override {
        w_.TimerGetFee->setInterval(intervalMs);
        w_.TimerGetFee->start();
    }
    // The state shown in the middle of a handler may disable the control the user acted on
    // ("Make Transfer" from its first step): the focus comes back to it once it is enabled
    // again, as after a call.
    void StateChanged() override {
        w_.ShowWalletState();
        w_.ArmFocusReturn();
    }
    void FeeChanged() override { w_.ShowFeeState(); }

private:
    TDIruru& w_;
};

// A text the panel puts into a field shows its start, like the read-only fields do: a
// Solana signature of 88 characters in "Transaction ID" would otherwise show its end.
// The user's own typing never comes through here (the panel already holds that text).
void SetTextIfChanged(QLineEdit* edit, const std::string& text) {
    const QString value = Q(text);
    if (edit->text() == value) return;
    edit->setText(value);
    edit->setCursorPosition(0);
}

}  // namespace

template <class F>
void TDIruru::WalletHandler(QWidget* source, TChainCalls calls, F&& body) {
    // A click or key carried out after a handler of the user's would repeat or overlap its
    // action (a second query or transfer): the user's input during its waits is dropped.
    std::optional<TDropInput> drop;
    if (source) drop.emplace();
    ++walletHandlers_;
    struct Leave {
        int& running;
        ~Leave() { --running; }
    } leave{walletHandlers_};
    wallet_->SetDecimalSeparator(LocaleSeparator());
    try {
        // A handler that makes chain calls waits for a fee refresh still in flight, then
        // does what the user asked: the caller read the user's choice before (body holds
        // it), and the refresh's end shows the commission alone, so nothing the user did
        // is undone, and chain calls never overlap. Meanwhile input is dropped and, as
        // during a chain call, the control the user acted on is disabled (it gets the
        // focus back) and the indicator turns. Any other handler (typing, a choice, a
        // window) runs at once beside the refresh, so every key lands where the user
        // typed it; a change of the send section drops the refresh's answer.
        if (calls == TChainCalls::Made && wallet_->FeeRefreshRunning()) {
            const bool wasEnabled = source && source->isEnabled();
            if (wasEnabled) source->setEnabled(false);
            struct Restore {
                QPointer<QWidget> source;
                bool wasEnabled;
                ~Restore() {
                    if (wasEnabled && source) source->setEnabled(true);
                }
            } restore{source, wasEnabled};
            wallet_->FinishFeeRefresh();
        }
        body();
    } catch (const zd::wallet::TCallAbandoned&) {
        return;  // the window was closed during a query: nothing more is done or shown
    } catch (...) {
        ShowWalletState();
        throw;
    }
    ShowWalletState();
}

void TDIruru::BuildWalletPanel() {
    QFont bold = font();
    bold.setBold(true);
    QWidget* p = Panel4;

    Label3 = MakeLabel(p, "Label3", QStringLiteral("Networks:"), QRect(0, 6, 92, 30));
    ComboBox1 = Make<QComboBox>(p, "ComboBox1", QRect(96, 6, 240, 30));
    for (const std::string& item : zd::wallet::NetworkItems()) ComboBox1->addItem(Q(item));
    ComboBox1->setCurrentIndex(0);
    Panel5 = Make<QFrame>(p, "Panel5", QRect(344, 4, 34, 34));
    ImageChain = Make<QLabel>(Panel5, "Image1", QRect(1, 1, 32, 32));
    Button2 = MakeButton(p, "Button2", QStringLiteral("Create Wallet"), QRect(388, 6, 150, 30));
    Button2->hide();
    ButtonShowAllAddresses =
        MakeButton(p, "ButtonShowAllAddresses", QStringLiteral("Show Chains"), QRect(546, 6, 150, 30));

    Label4 = MakeLabel(p, "Label4", QStringLiteral("Public Key:"), QRect(0, 44, 92, 30));
    Edit3 = Make<QLineEdit>(p, "Edit3", QRect(96, 44, 664, 30));
    Edit3->setReadOnly(true);
    ButtonCopyPub = MakeButton(p, "ButtonCopyPub", QStringLiteral("Copy"), QRect(768, 44, 128, 30));

    Label6 = MakeLabel(p, "Label6", QStringLiteral("Address:"), QRect(0, 80, 92, 30));
    Edit4 = Make<QLineEdit>(p, "Edit4", QRect(96, 80, 664, 30));
    Edit4->setMaxLength(100);
    ButtonCopyAddress = MakeButton(p, "ButtonCopyAddress", QStringLiteral("Copy"), QRect(768, 80, 128, 30));

    Label15 = MakeLabel(p, "Label15", QStringLiteral("Tokens:"), QRect(0, 118, 92, 30));
    Button7 = MakeButton(p, "Button7", QStringLiteral("Import Tokens"), QRect(96, 118, 120, 30));
    ComboBoxTokens = Make<QComboBox>(p, "ComboBoxTokens", QRect(222, 118, 200, 30));
    ComboBoxTokens->addItem(QStringLiteral("Bitcoin"));
    ComboBoxTokens->setEnabled(false);
    Button3 = MakeButton(p, "Button3", QStringLiteral("Check Balance"), QRect(428, 118, 120, 30));
    Label14 = MakeLabel(p, "Label14", QString(), QRect(556, 118, 44, 30));
    Label14->setFont(bold);
    Label7 = Make<TFitLabel>(p, "Label7", QRect(604, 118, 292, 30));
    QFont larger = font();
    larger.setPointSizeF(larger.pointSizeF() * 1.2);
    Label7->SetPreferredFont(larger);

    Label16 = MakeLabel(p, "Label16", QStringLiteral("Send Crypto:"), QRect(0, 160, 200, 24));
    Label16->setFont(bold);
    Shape1 = Make<QFrame>(p, "Shape1", QRect(0, 188, 897, 2));
    Shape1->setFrameShape(QFrame::HLine);
    Label8 = MakeLabel(p, "Label8", QStringLiteral("Recipient Address:"), QRect(0, 196, 150, 30));
    Edit5 = Make<TFilterEdit>(p, "Edit5", QRect(156, 196, 740, 30));
    Edit5->setMaxLength(100);
    Label9 = MakeLabel(p, "Label9", QStringLiteral("Transfer Amount:"), QRect(0, 234, 150, 30));
    Edit6 = Make<TFilterEdit>(p, "Edit6", QRect(156, 234, 300, 30));
    Edit6->setMaxLength(100);
    Label10 = MakeLabel(p, "Label10", QStringLiteral("Commission:"), QRect(470, 234, 96, 30));
    Edit7 = Make<TFilterEdit>(p, "Edit7", QRect(570, 234, 326, 30));
    Edit7->setMaxLength(100);
    Edit7->setReadOnly(true);
    Button6 = MakeButton(p, "Button6", QStringLiteral("Make Transfer"), QRect(156, 274, 200, 34));
    Button6->setFont(bold);

    Label11 = MakeLabel(p, "Label11", QStringLiteral("Transaction ID:"), QRect(0, 326, 150, 30));
    Edit8 = Make<QLineEdit>(p, "Edit8", QRect(156, 326, 500, 30));
    Edit8->setMaxLength(130);
    ButtonCopyTransactionID =
        MakeButton(p, "ButtonCopyTransactionID", QStringLiteral("Copy"), QRect(662, 326, 100, 30));
    ButtonCheckStatus = MakeButton(p, "ButtonCheckStatus", QStringLiteral("Check status"), QRect(768, 326, 128, 30));
    StaticTextStatus = MakeLabel(p, "StaticTextStatus", QString(), QRect(156, 364, 500, 26));
    StaticTextStatus->setFont(bold);
    StaticTextStatus->setStyleSheet(QStringLiteral("color: green;"));

    walletHost_ = std::make_unique<TMainWalletHost>(*this);
    chainRunner_ = std::make_shared<TQtChainCallRunner>(ActivityIndicator2, this);
    // The timed commission refresh's answer is shown once the panel's handler in progress
    // (a box or window it opened, say) has ended.
    chainRunner_->SetHandlerRunning([this] { return walletHandlers_ > 0; });
    wallet_ = std::make_unique<zd::wallet::TWalletPanel>(*walletHost_, zd::wallet::WalletChains(), chainRunner_);

    // Events: the user's changes only (changes made by code run the model's handlers).
    auto on = [](auto&& body) { return [body] { Guarded([&] { body(); }); }; };
    connect(ComboBox1, &QComboBox::activated, this, on([this] { ComboBox1Change(); }));
    connect(ComboBoxTokens, &QComboBox::activated, this, on([this] { ComboBoxTokensChange(); }));
    connect(Button2, &QPushButton::clicked, this, on([this] { Button2Click(); }));
    connect(ButtonShowAllAddresses, &QPushButton::clicked, this, on([this] { ButtonShowAllAddressesClick(); }));
    connect(Button7, &QPushButton::clicked, this, on([this] { Button7Click(); }));
    connect(Button3, &QPushButton::clicked, this, on([this] { Button3Click(); }));
    connect(Button6, &QPushButton::clicked, this, on([this] { Button6Click(); }));
    connect(ButtonCheckStatus, &QPushButton::clicked, this, on([this] { ButtonCheckStatusClick(); }));
    connect(ButtonCopyPub, &QPushButton::clicked, this, on([this] { ButtonCopyPubClick(); }));
    connect(ButtonCopyAddress, &QPushButton::clicked, this, on([this] { ButtonCopyAddressClick(); }));
    connect(ButtonCopyTransactionID, &QPushButton::clicked, this, on([this] { ButtonCopyTransactionIDClick(); }));
    connect(Edit4, &QLineEdit::textEdited, this, on([this] { Edit4Change(); }));
    connect(Edit5, &QLineEdit::textEdited, this, [this](const QString& t) { wallet_->SetEdit5(t.toStdString()); });
    connect(Edit6, &QLineEdit::textEdited, this, [this](const QString& t) { wallet_->SetEdit6(t.toStdString()); });
    connect(Edit7, &QLineEdit::textEdited, this, [this](const QString& t) { wallet_->SetEdit7(t.toStdString()); });
    connect(Edit8, &QLineEdit::textEdited, this, on([this] { Edit8Change(); }));
    connect(TimerGetFee, &QTimer::timeout, this, on([this] { TimerGetFeeTimer(); }));
    auto filter = [](void (TDIruru::*handler)(QChar&), TDIruru* self) {
        return [self, handler](QChar& key) {
            try {
                (self->*handler)(key);
            } catch (const std::exception& error) {
                key = QChar();
                ShowExceptionMessage(error.what());
            }
        };
    };
    Edit5->OnKeyPress = filter(&TDIruru::Edit5KeyPress, this);
    Edit6->OnKeyPress = filter(&TDIruru::Edit6KeyPress, this);
    Edit7->OnKeyPress = filter(&TDIruru::Edit7KeyPress, this);
    Edit6->OnPaste = on([this] { Edit6KeyDown(); });
    Edit7->OnPaste = on([this] { Edit7KeyDown(); });
}

void TDIruru::ShowWalletState() {
    const zd::wallet::TPanelState& s = wallet_->State();
    const QSignalBlocker b1(ComboBox1), b2(ComboBoxTokens), b4(Edit4), b8(Edit8);
    for (const auto& [name, enabled] : s.Enabled) {
        if (QWidget* control = Panel4->findChild<QWidget*>(Q(name), Qt::FindDirectChildrenOnly))
            control->setEnabled(enabled);
    }
    ButtonSavetoFile->setEnabled(s.ButtonSavetoFileEnabled);
    Button2->setVisible(s.Button2Visible);
    if (ComboBox1->currentIndex() != s.NetworkItem) ComboBox1->setCurrentIndex(s.NetworkItem);
    const QIcon logo = ImageList1.Image(s.Logo);
    ImageChain->setPixmap(logo.isNull() ? QPixmap() : logo.pixmap(32, 32));
    SetTextIfChanged(Edit3, s.Edit3);
    SetTextIfChanged(Edit4, s.Edit4);
    SetTextIfChanged(Edit5, s.Edit5);
    SetTextIfChanged(Edit6, s.Edit6);
    SetTextIfChanged(Edit8, s.Edit8);
    ShowFeeState();
    Label7->ShowText(Q(s.Label7));
    Label14->setText(Q(s.Label14));
    QStringList items;
    for (const zd::wallet::TTokenEntry& entry : s.Tokens) items << Q(entry.Text);
    QStringList shown;
    for (int i = 0; i < ComboBoxTokens->count(); ++i) shown << ComboBoxTokens->itemText(i);
    if (shown != items) {
        ComboBoxTokens->clear();
        ComboBoxTokens->addItems(items);
    }
    if (ComboBoxTokens->currentIndex() != s.TokenItem) ComboBoxTokens->setCurrentIndex(s.TokenItem);
    StaticTextStatus->setText(Q(s.StaticTextStatus));
    switch (s.StatusColour) {
        case zd::wallet::TStatusColour::Normal: StaticTextStatus->setStyleSheet(QString()); break;
        case zd::wallet::TStatusColour::Green: StaticTextStatus->setStyleSheet(QStringLiteral("color: green;")); break;
        case zd::wallet::TStatusColour::Red: StaticTextStatus->setStyleSheet(QStringLiteral("color: red;")); break;
    }
    // The main unit's globals follow the panel.
    Balance = wallet_->Balance();
    PubKey = wallet_->PubKey();
    if (TokenList) {
        TokenList->clear();
        for (const std::string& line : wallet_->TokenList()) TokenList->append(Q(line));
    }
}

void TDIruru::ArmFocusReturn() { chainRunner_->ArmFocusReturn(); }

void TDIruru::ShowFeeState() {
    const zd::wallet::TPanelState& s = wallet_->State();
    SetTextIfChanged(Edit7, s.Edit7);
    Edit7->setReadOnly(s.Edit7ReadOnly);
    CurrentFee = wallet_->CurrentFee();
    FirstFee = wallet_->FirstFee();
    NextFee = wallet_->NextFee();
}

// Each handler reads what the user chose before the wallet handler may wait for a fee
// refresh in flight, and hands that to the panel afterwards. Only "Check Balance", "Make
// Transfer" and "Check status" make chain calls (the fee timer starts its refresh beside
// the window); every other handler of the panel works on the panel's state, the key and
// the token files alone.

void TDIruru::UpdatePanel4() {
    const bool enabled = ButtonedEditPrivateKey->text().size() == 64;
    // Runs from the key field's change handler, also when code puts a key on display:
    // a failure of the wallet's creation is shown and does not stop the key's display.
    Guarded([this, enabled] {
        WalletHandler(ButtonedEditPrivateKey, TChainCalls::None, [this, enabled] {
            SetPanel4Enabled(enabled);
            wallet_->UpdatePanel4();
        });
    });
}

void TDIruru::ComboBox1Change() {
    const int item = ComboBox1->currentIndex();
    WalletHandler(ComboBox1, TChainCalls::None, [this, item] { wallet_->SelectNetwork(item); });
}

void TDIruru::ComboBoxTokensChange() {
    const int item = ComboBoxTokens->currentIndex();
    WalletHandler(ComboBoxTokens, TChainCalls::None, [this, item] { wallet_->SelectToken(item); });
}

void TDIruru::Button2Click() {
    WalletHandler(Button2, TChainCalls::None, [this] { wallet_->Button2Click(); });
}

void TDIruru::Edit4Change() {
    const std::string text = Edit4->text().toStdString();
    const bool focused = Edit4->hasFocus();
    WalletHandler(Edit4, TChainCalls::None, [this, text, focused] { wallet_->SetEdit4(text, focused); });
}

void TDIruru::ButtonShowAllAddressesClick() {
    WalletHandler(ButtonShowAllAddresses, TChainCalls::None, [this] { wallet_->ButtonShowAllAddressesClick(); });
}

void TDIruru::Button7Click() {
    WalletHandler(Button7, TChainCalls::None, [this] { wallet_->Button7Click(); });
}

void TDIruru::Button3Click() {
    WalletHandler(Button3, TChainCalls::Made, [this] { wallet_->Button3Click(); });
}

void TDIruru::TimerGetFeeTimer() {
    // A fee query never starts while another chain call of the panel runs, nor inside a
    // handler of the panel (one that lets the queue run, shows a message or a window):
    // the handler's own calls would overlap it. The timer keeps running and tries again
    // at its next turn. The query does not hold the window: it takes input while the
    // query runs, and the answer is shown when it arrives.
    if (walletHandlers_ > 0 || wallet_->Busy() || BackgroundCallRunning()) return;
    WalletHandler(nullptr, TChainCalls::None, [this] { wallet_->StartFeeRefresh(); });
}

void TDIruru::Button6Click() {
    WalletHandler(Button6, TChainCalls::Made, [this] { wallet_->Button6Click(); });
}

void TDIruru::ButtonCheckStatusClick() {
    WalletHandler(ButtonCheckStatus, TChainCalls::Made, [this] { wallet_->ButtonCheckStatusClick(); });
}

void TDIruru::Edit8Change() {
    const std::string text = Edit8->text().toStdString();
    WalletHandler(Edit8, TChainCalls::None, [this, text] { wallet_->SetEdit8(text); });
}

void TDIruru::Edit5KeyPress(QChar& Key) { Key = QChar(zd::wallet::FilterRecipientKey(Key.unicode())); }

void TDIruru::Edit6KeyPress(QChar& Key) {
    Key = QChar(zd::wallet::FilterAmountKey(Edit6->text().toStdString(), Key.unicode(), LocaleSeparator()));
}

void TDIruru::Edit7KeyPress(QChar& Key) {
    Key = QChar(zd::wallet::FilterAmountKey(Edit7->text().toStdString(), Key.unicode(), LocaleSeparator()));
}

void TDIruru::PasteAmount(TFilterEdit* edit) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    const QString paste = data->text().trimmed();
    const QString text = edit->text();
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int length = edit->hasSelectedText() ? static_cast<int>(edit->selectedText().size()) : 0;
    std::string candidate = (text.left(start) + paste + text.mid(start + length)).toStdString();
    if (!zd::wallet::IsCorrectRealNumber(candidate, LocaleSeparator())) return;
    edit->setText(Q(candidate));
    if (edit == Edit6) wallet_->SetEdit6(candidate);
    else wallet_->SetEdit7(candidate);
}

void TDIruru::Edit6KeyDown() { PasteAmount(Edit6); }

void TDIruru::Edit7KeyDown() {
    if (!Edit7->isReadOnly()) PasteAmount(Edit7);
}

void TDIruru::ButtonCopyPubClick() { CopyEdit(Edit3); }
void TDIruru::ButtonCopyAddressClick() { CopyEdit(Edit4); }
void TDIruru::ButtonCopyTransactionIDClick() { CopyEdit(Edit8); }

void TDIruru::CopyEdit(QLineEdit* Obj) {
    // A second click during the hint would only copy again.
    const TDropInput drop;
    if (Obj->text().trimmed().isEmpty()) {
        ShowTemporaryHint(QStringLiteral("No data"), 650);
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Obj->text());
    ShowTemporaryHint(QStringLiteral("Text copied to clipboard"), 650);
}

void TDIruru::ShowTemporaryHint(const QString& Msg, int DisplayTime) {
    std::unique_ptr<QLabel> hint = ShowHintWindow(Msg, QCursor::pos() + QPoint(10, 10), 200);
    zd::ProcessMessages();
    zd::Pause(DisplayTime);
}

void TDIruru::BlockMainForm() {
    setWindowOpacity(219 / 255.0);
    ActivityIndicator2->setGeometry(kIndicator2Large);
    ActivityIndicator2->raise();
    ActivityIndicator2->SetAnimate(true);
    zd::ProcessMessages();
    setEnabled(false);
}

void TDIruru::UnBlockMainForm() {
    setEnabled(true);
    setWindowOpacity(1.0);
    ActivityIndicator2->setGeometry(kIndicator2Small);
    ActivityIndicator2->SetAnimate(false);
}
