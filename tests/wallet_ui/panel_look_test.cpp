// The wallet panel as a user sees it under the application's visual style: the
// commission field looks editable exactly where it takes input, large balances stay
// readable, public keys and transaction IDs show their start, and the focus comes back
// to the control that started a chain call, also after the call's message box, unless
// the user moved it.
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <cstdlib>
#include <string>

#include "ScriptedChains.h"
#include "tests/support/UiTestSupport.h"
#include "ui/FitLabel.h"
#include "ui/VisualStyle.h"
#include "wallet/WalletChainsProvider.h"

namespace {

class PanelLookTest : public WindowsTest {
protected:
    void SetUp() override {
        chains = std::make_shared<TScriptedChains>();
        previous_ = zd::wallet::SetWalletChains(chains);
        WindowsTest::SetUp();
        ASSERT_TRUE(ApplyVisualStyle(TestApp(), QString::fromLatin1(kVisualStyleName)));
    }
    void TearDown() override {
        TestApp().setStyleSheet(QString());
        WindowsTest::TearDown();
        zd::wallet::SetWalletChains(previous_);
    }
    // The window shown and active with a key in its field, on the given network item.
    TDIruru& Open(int networkItem = 0) {
        TDIruru& w = *DIruru;
        w.show();
        w.activateWindow();
        QCoreApplication::processEvents();
        w.ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
        w.ComboBox1->setCurrentIndex(networkItem);
        w.ComboBox1Change();
        QCoreApplication::processEvents();
        return w;
    }
    // A control as it shows in its window (transparent ones over the window's background).
    static QImage WindowArea(QWidget& control) {
        QWidget* window = control.window();
        const QRect area(control.mapTo(window, QPoint(0, 0)), control.size());
        return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Saves a grab for a look by eye when ZD_LOOK_DUMP names a folder.
    static void Dump(QWidget& widget, const QString& name) {
        if (const char* folder = std::getenv("ZD_LOOK_DUMP"))
            WindowArea(widget).save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
    }
    // The ground of an edit (a pixel right of any text, inside the frame) as "#rrggbb".
    static std::string Ground(QWidget& edit) {
        const QImage image = WindowArea(edit);
        return QColor(image.pixel(image.width() - 8, image.height() / 2)).name().toStdString();
    }
    static std::string Name(QRgb colour) { return QColor(colour).name().toStdString(); }

    std::shared_ptr<TScriptedChains> chains;

private:
    std::shared_ptr<zd::wallet::IWalletChains> previous_;
};

// Message boxes as the real modal ones behave towards the focus: the box takes the
// keyboard focus while it is shown, and when it closes the window system activates the
// window below again, whose focus goes back to the control that had it last.
class TFocusTakingDialogs : public TFakeDialogs {
public:
    QWidget* below = nullptr;
    std::vector<bool> boxHadFocus;
    void Message(const QString& message) override {
        TFakeDialogs::Message(message);
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("box"), message, QMessageBox::Ok);
        box.show();
        box.activateWindow();
        box.button(QMessageBox::Ok)->setFocus(Qt::ActiveWindowFocusReason);
        QCoreApplication::processEvents();
        boxHadFocus.push_back(box.isAncestorOf(QApplication::focusWidget()));
        box.hide();
        if (below) below->activateWindow();
        QCoreApplication::processEvents();
    }
};

// Types one character into whatever has the keyboard focus.
void TypeToFocus(QChar c) {
    QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
    if (QWidget* focus = QApplication::focusWidget()) QApplication::sendEvent(focus, &press);
}

const char* const kBalanceCall[] = {"btc_getAccoutBalance", "", "eth_getAccoutBalance",
                                    "GetSolanaBalanceUsingAPISolana", "bsc_getAccoutBalance"};

}  // namespace

// After "Check Balance" the commission field has the ground of an editable field only on
// Bitcoin, where the user types the fee; Ethereum's computed fee is read-only (grey), and
// Solana's and BNB Smart Chain's "Automatic commission" is disabled.
TEST_F(PanelLookTest, CommissionFieldLooksEditableWhereItTakesInput) {
    const QRgb readOnly = qRgb(0xf2, 0xf5, 0xf8), disabled = qRgb(0xee, 0xf1, 0xf4);
    struct Case {
        int item;
        bool editable;
        QRgb ground;  // when not editable
    };
    for (Case c : {Case{0, true, 0}, Case{1, false, readOnly}, Case{2, false, disabled}, Case{3, false, disabled},
                   Case{0, true, 0}}) {
        SCOPED_TRACE(c.item);
        TDIruru& w = Open(c.item);
        chains->balances[kBalanceCall[zd::wallet::ChainOfItem(c.item)]] = 1;
        w.Button3->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.Edit6->isEnabled());
        ASSERT_EQ(!w.Edit7->isReadOnly() && w.Edit7->isEnabled(), c.editable);
        Dump(*w.Panel4, QString("panel_commission_%1").arg(c.item));
        const std::string editable = Ground(*w.Edit6);
        ASSERT_EQ(editable, "#ffffff");
        EXPECT_EQ(Ground(*w.Edit7), c.editable ? editable : Name(c.ground));
    }
}

// A balance up to 10^15 with its 18 decimals is shown whole: the text fits the amount
// label, whose ink stops short of its right edge, in a readable font, and the label stays
// inside the panel beside the ticker. Amounts that fit keep the larger font.
TEST_F(PanelLookTest, LargeBalancesStayReadable) {
    TDIruru& w = Open(0);
    const qreal larger = w.Panel4->font().pointSizeF() * 1.2;
    struct Case {
        double balance;
        const char* text;
        bool largerFont;
    };
    for (Case c : {Case{0.5, "Amount:    0.500000000000000000", true},
                   Case{100000000, "Amount:    100000000.000000000000000000", false},
                   Case{999999999999999, "Amount:    999999999999999.000000000000000000", false},
                   Case{0.25, "Amount:    0.250000000000000000", true}}) {
        SCOPED_TRACE(c.text);
        chains->balances["btc_getAccoutBalance"] = c.balance;
        w.Button3->click();
        QCoreApplication::processEvents();
        QLabel* label = w.Label7;
        ASSERT_EQ(label->text(), c.text);
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width());
        EXPECT_FALSE(label->wordWrap());
        EXPECT_GE(label->font().pointSizeF(), TFitLabel::kLeastPointSize);
        if (c.largerFont) {
            EXPECT_DOUBLE_EQ(label->font().pointSizeF(), larger);
        }
        EXPECT_TRUE(w.Panel4->rect().contains(label->geometry()));
        EXPECT_FALSE(label->geometry().intersects(w.Label14->geometry()));
        // As drawn in the window: dark digits, none in the last columns of the label.
        const QImage image = WindowArea(*label);
        Dump(*label, QString("amount_%1").arg(QString::fromLatin1(c.text).size()));
        auto ink = [&](int fromX) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = fromX; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 128;
            return count;
        };
        EXPECT_GT(ink(0), 100);
        EXPECT_EQ(ink(image.width() - 3), 0) << "text reaches the label's right edge";
    }
}

// The 132-character public keys of Ethereum and BNB Smart Chain show their start ("0x04").
TEST_F(PanelLookTest, EvmPublicKeysShowTheirStart) {
    for (int item : {1, 3}) {
        SCOPED_TRACE(item);
        TDIruru& w = Open(item);
        ASSERT_EQ(w.Edit3->text().size(), 132);
        ASSERT_TRUE(w.Edit3->text().startsWith("0x04"));
        EXPECT_EQ(w.Edit3->cursorPosition(), 0);
        EXPECT_LT(w.Edit3->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 12);
    }
}

// A Solana signature of 88 characters that the panel puts into "Transaction ID" (a
// sent transfer's, or the own hash of a send whose answer never came) shows its start.
TEST_F(PanelLookTest, TransactionIdFilledByThePanelShowsItsStart) {
    const std::string signature =
        "5VERv8NMvzbJMEkV8xnrLkEaWRtSz9CosKDYjCJjBRnbJLgp8uirBgmQpjKhoR4tjF3ZpRzrFmBV6UjKdiSZkQUW";
    ASSERT_EQ(signature.size(), 88u);
    for (bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "sent" : "no answer");
        TDIruru& w = Open(2);
        chains->balances["GetSolanaBalanceUsingAPISolana"] = 1;
        w.Button3->click();
        chains->hashes["SendSolanaTransaction_3"] = answered ? signature : std::string();
        chains->solanaSent = answered;
        chains->unknownHash = answered ? std::string() : signature;
        w.Edit5->setText("Recipient00000000000000000000000");
        w.Edit6->setText("0.5");
        for (QLineEdit* edit : {w.Edit5, w.Edit6}) emit edit->textEdited(edit->text());
        w.Button6->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(w.Edit8->text().toStdString(), signature);
        EXPECT_EQ(w.Edit8->cursorPosition(), 0);
        EXPECT_LT(w.Edit8->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 12);
    }
}

// The status text is drawn green for "Successful", red for "Unsuccessful", and in the
// colour of the panel's other labels for "Not confirmed yet" (neither green nor red).
TEST_F(PanelLookTest, StatusTextColours) {
    TDIruru& w = Open(0);
    w.Edit8->setText(QString(64, 'a'));
    w.Edit8Change();
    // The colour of a label's text: its darkest pixel, where a stroke covers it fully.
    auto ink = [](QWidget& label) {
        const QImage image = WindowArea(label);
        QRgb darkest = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < qGray(darkest)) darkest = image.pixel(x, y);
        return Name(darkest);
    };
    const std::string normal = ink(*w.Label11);  // "Transaction ID:"
    ASSERT_NE(normal, "#008000");
    ASSERT_NE(normal, "#ff0000");
    const struct {
        TTxStatus status;
        const char* text;
        std::string colour;
    } rows[] = {{TTxStatus::Succeeded, "Successful", "#008000"},
                {TTxStatus::NotIncluded, "Not confirmed yet", normal},
                {TTxStatus::Failed, "Unsuccessful", "#ff0000"},
                {TTxStatus::NotIncluded, "Not confirmed yet", normal}};
    for (const auto& r : rows) {
        chains->statuses["btc_getTxOutcome"] = r.status;
        w.ButtonCheckStatus->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(w.StaticTextStatus->text().toStdString(), r.text);
        Dump(*w.StaticTextStatus, QString::fromLatin1(r.text));
        EXPECT_EQ(ink(*w.StaticTextStatus), r.colour) << r.text;
    }
}

// A button disabled while its chain call runs gets the focus back when it is enabled
// again, instead of leaving it on the next control ("Transaction ID").
TEST_F(PanelLookTest, FocusReturnsToTheControlThatStartedACall) {
    TDIruru& w = Open(0);
    ASSERT_EQ(QApplication::activeWindow(), &w);
    chains->balances["btc_getAccoutBalance"] = 1;
    w.Button3->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(w.Button3->hasFocus());
    w.Button3->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.Button3->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();

    w.Edit8->setText(QString(64, 'a'));
    w.Edit8Change();
    w.ButtonCheckStatus->setFocus(Qt::MouseFocusReason);
    w.ButtonCheckStatus->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.ButtonCheckStatus->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();

    // A control that stays disabled after the call does not pull the focus back later.
    w.Button3->setFocus(Qt::MouseFocusReason);
    chains->balances["btc_getAccoutBalance"] = -1;
    w.Button3->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.Button3->hasFocus());
    w.Edit4->setFocus(Qt::MouseFocusReason);
    w.Button3->setEnabled(false);
    w.Button3->setEnabled(true);
    EXPECT_TRUE(w.Edit4->hasFocus());
}

namespace {

// A chain call of a panel button that fails with a message box.
struct FailingCall {
    const char* name;
    QPushButton* TDIruru::*button;
    std::function<void(TDIruru&, TScriptedChains&)> prepare;
    QString message;
};

std::vector<FailingCall> FailingCalls() {
    return {
        {"Check Balance", &TDIruru::Button3,
         [](TDIruru&, TScriptedChains& chains) { chains.balances["btc_getAccoutBalance"] = -1; },
         "No response received from the network"},
        {"Check status", &TDIruru::ButtonCheckStatus,
         [](TDIruru& w, TScriptedChains& chains) {
             w.Edit8->setText(QString(64, 'a'));
             w.Edit8Change();
             chains.raising = "btc_getTxOutcome";
         },
         "No response received from the network"},
        {"Make Transfer", &TDIruru::Button6,
         [](TDIruru& w, TScriptedChains& chains) {
             chains.balances["btc_getAccoutBalance"] = 1;
             w.Button3->click();
             w.Edit5->setText("3Recipient00000000000000000");
             w.Edit6->setText("0.5");
             w.Edit7->setText("0.001");
             for (QLineEdit* edit : {w.Edit5, w.Edit6, w.Edit7}) emit edit->textEdited(edit->text());
             chains.raising = "btc_sendRawTransaction";
         },
         "Transaction failed.\nbtc_sendRawTransaction failed"},
    };
}

// Readies a failing call in the window w (its message boxes cover w) and puts the focus on
// the call's button, which it returns.
QPushButton* PrepareFailingCall(const FailingCall& c, TDIruru& w, TFocusTakingDialogs& boxes, TScriptedChains& chains) {
    boxes.below = &w;
    chains.raising.clear();
    c.prepare(w, chains);
    QPushButton* button = w.*c.button;
    button->setFocus(Qt::MouseFocusReason);
    return button;
}

}  // namespace

// A failed call's message box takes the focus while it is shown; once it is closed and
// the call has ended, the control that started the call has the focus again and the next
// key goes to it, not to the field the focus passed on to ("Transaction ID").
TEST_F(PanelLookTest, FocusReturnsAfterAFailedCallsMessageBox) {
    auto boxes = std::make_shared<TFocusTakingDialogs>();
    SetDialogs(boxes);
    for (const FailingCall& c : FailingCalls()) {
        SCOPED_TRACE(c.name);
        TDIruru& w = Open(0);
        QPushButton* button = PrepareFailingCall(c, w, *boxes, *chains);
        ASSERT_TRUE(button->isEnabled());
        const QString transactionId = w.Edit8->text();
        boxes->messages.clear();
        boxes->boxHadFocus.clear();
        button->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes->messages, (std::vector<QString>{c.message}));
        EXPECT_EQ(boxes->boxHadFocus, (std::vector<bool>{true}));
        ASSERT_TRUE(button->isEnabled());
        EXPECT_TRUE(button->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
        TypeToFocus(QChar('x'));
        EXPECT_EQ(w.Edit8->text(), transactionId);
    }
}

// "Make Transfer" is disabled from its first step, which moves the focus on; a transfer
// refused before any chain call (at once for a zero balance, or after the window was
// blocked) gives the focus back to the button all the same.
TEST_F(PanelLookTest, FocusReturnsAfterARefusedTransfer) {
    auto boxes = std::make_shared<TFocusTakingDialogs>();
    SetDialogs(boxes);
    struct Row {
        const char* name;
        double balance;
        QString message;
    } rows[] = {{"zero balance", 0, "Low balance. Transaction not started."},
                {"no recipient", 1, "Fill in the address fields and transfer amount. Transaction not started."}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TDIruru& w = Open(0);
        boxes->below = &w;
        chains->balances["btc_getAccoutBalance"] = r.balance;
        w.Button3->click();
        ASSERT_TRUE(w.Button6->isEnabled());
        w.Button6->setFocus(Qt::MouseFocusReason);
        boxes->messages.clear();
        w.Button6->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes->messages, (std::vector<QString>{r.message}));
        ASSERT_TRUE(w.Button6->isEnabled());
        EXPECT_TRUE(w.Button6->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    }
}

// When the user puts the focus elsewhere while the handler still runs (after the message
// box, before the button is enabled again), the focus stays where the user put it.
TEST_F(PanelLookTest, FocusTheUserMovedDuringACallStaysThere) {
    auto boxes = std::make_shared<TFocusTakingDialogs>();
    SetDialogs(boxes);
    for (const FailingCall& c : FailingCalls()) {
        if (c.button == &TDIruru::Button6) continue;  // the window is blocked until the message
        SCOPED_TRACE(c.name);
        TDIruru& w = Open(0);
        QPushButton* button = PrepareFailingCall(c, w, *boxes, *chains);
        boxes->messages.clear();
        bool clicked = false;
        pump->onProcess = [&] {
            if (clicked || boxes->messages.empty()) return;
            clicked = true;
            EXPECT_FALSE(button->isEnabled());
            w.Edit4->setFocus(Qt::MouseFocusReason);
        };
        button->click();
        QCoreApplication::processEvents();
        pump->onProcess = nullptr;
        ASSERT_TRUE(clicked);
        ASSERT_TRUE(button->isEnabled());
        EXPECT_TRUE(w.Edit4->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    }
}

// The user leaves the window while the handler still runs (after the message box, before
// the button is enabled again), for another window of the program or for another program
// (no window of this one active): the window's own focus goes back to the button all the
// same, so the keyboard acts on it once the user is back. A move by the user to another
// control and back to the field the focus had passed to is the user's, and stays.
TEST_F(PanelLookTest, FocusReturnsInAWindowTheUserLeftDuringACall) {
    auto boxes = std::make_shared<TFocusTakingDialogs>();
    SetDialogs(boxes);
    QWidget other;  // another top-level window of the program
    other.resize(120, 80);
    struct Case {
        const char* name;
        std::function<void(TDIruru&, QWidget& passedTo)> during;
        std::function<void(TDIruru&)> back;  // the user comes back to the window
        bool left;                           // the user left the window during the call
    };
    const Case cases[] = {
        {"another window of the program",
         [&](TDIruru&, QWidget&) {
             other.show();
             other.activateWindow();
             QCoreApplication::processEvents();
         },
         [](TDIruru& w) {
             w.activateWindow();
             QCoreApplication::processEvents();
         },
         true},
        {"another program", [](TDIruru&, QWidget&) { QApplication::setActiveWindow(nullptr); },
         [](TDIruru& w) { QApplication::setActiveWindow(&w); }, true},
        {"another control and back",
         [](TDIruru& w, QWidget& passedTo) {
             w.Edit4->setFocus(Qt::MouseFocusReason);
             passedTo.setFocus(Qt::MouseFocusReason);
         },
         [](TDIruru&) {}, false},
    };
    for (const FailingCall& call : FailingCalls()) {
        if (call.button == &TDIruru::Button6) continue;  // the window is blocked until the message
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(call.name) + ", " + c.name);
            TDIruru& w = Open(0);
            ASSERT_EQ(QApplication::activeWindow(), &w);
            QPushButton* button = PrepareFailingCall(call, w, *boxes, *chains);
            boxes->messages.clear();
            QPointer<QWidget> passedTo;
            bool disabledThen = false;
            pump->onProcess = [&] {
                if (passedTo || boxes->messages.empty()) return;
                passedTo = QApplication::focusWidget();
                disabledThen = !button->isEnabled();
                if (passedTo) c.during(w, *passedTo);
            };
            button->click();
            QCoreApplication::processEvents();
            pump->onProcess = nullptr;
            ASSERT_TRUE(passedTo);
            ASSERT_TRUE(disabledThen);
            ASSERT_NE(passedTo.data(), button);
            ASSERT_EQ(passedTo->window(), &w);
            ASSERT_TRUE(button->isEnabled());
            ASSERT_EQ(QApplication::activeWindow() != &w, c.left);
            QWidget* const expected = c.left ? button : passedTo.data();
            auto name = [](QWidget* widget) { return widget ? widget->objectName().toStdString() : "none"; };
            EXPECT_EQ(w.focusWidget(), expected) << name(w.focusWidget());
            c.back(w);
            ASSERT_EQ(QApplication::activeWindow(), &w);
            EXPECT_EQ(QApplication::focusWidget(), expected) << name(QApplication::focusWidget());
            other.hide();
        }
    }
}
