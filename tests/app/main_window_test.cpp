// The main window: showing and closing, the controls as created, the wallet panel's
// enabling rule, the data-file check, the OK/Back confirmation, the visual style, the copy
// hint and the web page link.
#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>

#include "device/ui/MstGen.h"
#include "platform/DataDir.h"
#include "platform/SerialPorts.h"
#include "security/core/KeyFile.h"
#include "security/core/TextFile.h"
#include "security/ui/PasswordForms.h"
#include "security/ui/SecurityDialogs.h"
#include "tests/device/FakeGenerator.h"
#include "tests/support/UiTestSupport.h"
#include "ui/LocaleFormat.h"
#include "ui/VisualStyle.h"

TEST_F(WindowsTest, MainWindowShowsAndClosesCleanly) {
    DIruru->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(DIruru->isVisible());
    ASSERT_NE(TokenList, nullptr);  // created by the show handler
    EXPECT_TRUE(TokenList->isEmpty());
    EXPECT_TRUE(DIruru->Button1->hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_TRUE(DIruru->close());
    EXPECT_FALSE(DIruru->isVisible());
    EXPECT_EQ(TokenList, nullptr);  // freed by the close handler
}

TEST_F(WindowsTest, ControlsAsCreated) {
    TDIruru& w = *DIruru;
    EXPECT_EQ(w.windowTitle(), "ZAVIRUDUZA GENERATOR");
    EXPECT_EQ(w.size(), QSize(946, 746));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());  // fixed border
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);

    struct Caption {
        QWidget* widget;
        QString text;
        bool enabled;
    };
    auto textOf = [](QWidget* widget) -> QString {
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) return b->text();
        if (auto* l = qobject_cast<QLabel*>(widget)) return l->text();
        return {};
    };
    const std::vector<Caption> captions = {
        {w.Button1, "Generate Radevud Standard Private Key", true},
        {w.Label2, "Private Key:", true},
        {w.ButtonCopyPriv, "Copy", true},
        {w.Label20, "Time Stamp:", true},
        {w.ButtonOpenList, "My Private Keys", false},
        {w.ButtonLoadFile, "Load from File", true},
        {w.ButtonSavetoFile, "Save to File", false},
        {w.Label13, "PRIVATE KEY RANDOMNESS RATE", true},
        {w.Label18, "99%", true},
        {w.Label19, "100%", true},
        {w.Label12, "Wallets", true},
        {w.CheckBox1, "Don't Show Private Key", true},
        {w.Label17, "v1.5.3", true},
    };
    for (const Caption& c : captions) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(textOf(c.widget), c.text);
        EXPECT_EQ(c.widget->isEnabledTo(&w), c.enabled);
    }

    EXPECT_EQ(w.ButtonedEditPrivateKey->maxLength(), 64);
    EXPECT_TRUE(w.ButtonedEditPrivateKey->text().isEmpty());
    EXPECT_TRUE(w.ButtonedEditPrivateKey->RightButton->isVisible());
    EXPECT_TRUE(w.EditTimeStamp->isReadOnly());
    EXPECT_TRUE(w.PanelRate->isHidden());
    EXPECT_FALSE(w.Panel7->isHidden());
    EXPECT_TRUE(w.CheckBox1->isHidden());
    EXPECT_FALSE(w.CheckBox1->isChecked());
    EXPECT_FALSE(w.Panel4->isEnabled());
    EXPECT_FALSE(w.ActivityIndicator1->Animate());
    EXPECT_FALSE(w.ActivityIndicator2->Animate());
    EXPECT_EQ(w.ActivityIndicator2->height(), 24);
    EXPECT_EQ(w.TimerGetFee->interval(), 15000);
    EXPECT_FALSE(w.TimerGetFee->isActive());
    EXPECT_EQ(w.Panel2->height(), 49);
    EXPECT_EQ(w.Panel2->geometry().bottom(), w.height() - 1);  // footer at the bottom
    EXPECT_EQ(w.VirtualImageList1.Names,
              QStringList({"free-icon-eye", "free-icon-hide", "Copy1", "Copy2", "Eye", "Eye_Hidden"}));
    EXPECT_EQ(w.VirtualImageList1.Count(), 6);
    EXPECT_EQ(w.ImageList1.Count(), 5);  // chain indexes 0..4
    EXPECT_EQ(w.ButtonedEditPrivateKey->RightButton->icon().cacheKey(), w.VirtualImageList1.Image(4).cacheKey());

    EXPECT_EQ(FormKeyList->windowTitle(), "Private Keys Manager");
    EXPECT_EQ(FormProgress->windowTitle(), "Generation In Progress.  Please Wait...");
    EXPECT_EQ(FormProgress->size(), QSize(618, 39));
    EXPECT_TRUE(FormProgress->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(FormKeyList->size(), QSize(533, 688));
}

TEST_F(WindowsTest, WalletPanelFollowsTheKeyLength) {
    TDIruru& w = *DIruru;
    auto* edit = new QLineEdit(w.Panel4);
    auto* label = new QLabel("x", w.Panel4);
    auto* combo = new QComboBox(w.Panel4);
    auto* button = new QPushButton("b", w.Panel4);
    auto* other = new QCheckBox("c", w.Panel4);  // another kind keeps its own state
    const std::vector<QWidget*> followers = {edit, label, combo, button};

    w.show();  // the show handler applies the rule to an empty field
    for (QWidget* child : followers) EXPECT_FALSE(child->isEnabledTo(w.Panel4));
    EXPECT_TRUE(other->isEnabledTo(w.Panel4));
    EXPECT_FALSE(w.Panel4->isEnabled());

    w.ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
    EXPECT_TRUE(w.Panel4->isEnabled());
    for (QWidget* child : followers) EXPECT_TRUE(child->isEnabled());

    w.ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey.substr(0, 63)));
    EXPECT_FALSE(w.Panel4->isEnabled());
    for (QWidget* child : followers) EXPECT_FALSE(child->isEnabledTo(w.Panel4));
    w.close();
}

TEST_F(WindowsTest, FileExistsWithHashLooksOnlyAtTheFile) {
    const std::filesystem::path file = zd::DataFile("H.dat");
    EXPECT_FALSE(FileExistsWithHash());
    { std::ofstream(file.string()).flush(); }  // empty file: exists is all that counts
    EXPECT_TRUE(FileExistsWithHash());
    { std::ofstream(file.string()) << "damaged"; }
    EXPECT_TRUE(FileExistsWithHash());
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);  // a folder of that name is no file
    EXPECT_FALSE(FileExistsWithHash());
}

TEST(OkBackDialog, ConfirmationTextIsExact) {
    const QString text = NetConfirmationText();
    const std::string expected =
        "RNG device is not connected  to your PC. Press OK in order to connect\n\r"
        "to a Server-based RNG device and generate unique  true-random number for your wallet.";
    EXPECT_EQ(text.toStdString(), expected);
    EXPECT_EQ(text.indexOf("\n\r"), 69);
}

TEST(OkBackDialog, BoxHasOkAndBackAndAnswersOneOrTwo) {
    TestApp();
    std::unique_ptr<QMessageBox> box = CreateOkBackBox("Question?");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->text(), "Question?");
    ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
    ASSERT_NE(box->button(QMessageBox::Cancel), nullptr);
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), "Back");
    EXPECT_EQ(box->buttons().size(), 2);

    struct Case {
        QMessageBox::StandardButton press;
        int result;
    };
    for (Case c : {Case{QMessageBox::Ok, 1}, Case{QMessageBox::Cancel, 2}}) {
        std::unique_ptr<QMessageBox> shown = CreateOkBackBox("Question?");
        QMessageBox* raw = shown.get();
        QTimer::singleShot(0, raw, [raw, c] { raw->button(c.press)->click(); });
        EXPECT_EQ(RunOkBackBox(*raw), c.result);
    }
    // Closed without a button (Escape): the Back result.
    std::unique_ptr<QMessageBox> closed = CreateOkBackBox("Question?");
    QMessageBox* raw = closed.get();
    QTimer::singleShot(0, raw, [raw] { raw->reject(); });
    EXPECT_EQ(RunOkBackBox(*raw), 2);
}

TEST_F(WindowsTest, ShowMsgOkBackDlgGoesThroughTheDialogs) {
    dialogs->okBackAnswer = 2;
    EXPECT_EQ(ShowMsgOkBackDlg("text"), 2);
    ASSERT_EQ(dialogs->okBackTexts.size(), 1u);
    EXPECT_EQ(dialogs->okBackTexts[0], "text");
}

TEST(VisualStyle, AquaLightSlateByName) {
    QApplication& app = TestApp();
    const QString previous = app.styleSheet();
    EXPECT_FALSE(ApplyVisualStyle(app, "No Such Style"));
    EXPECT_EQ(app.styleSheet(), previous);
    EXPECT_TRUE(ApplyVisualStyle(app, "Aqua Light Slate"));
    EXPECT_EQ(AppliedVisualStyle(), "Aqua Light Slate");
    EXPECT_FALSE(app.styleSheet().isEmpty());
    app.setStyleSheet(previous);
}

TEST_F(WindowsTest, HandlerExceptionsBecomeMessageBoxes) {
    Guarded([] { throw std::runtime_error("Something failed"); });
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0], "Something failed");
}

TEST_F(WindowsTest, ShowLaysOutTheWalletPanelDecorations) {
    TDIruru& w = *DIruru;
    // The panel's own separator and "Recipient Address:" label.
    QLabel* label8 = w.Label8;
    label8->setGeometry(10, 120, 150, 20);
    QFrame* shape1 = w.Shape1;
    shape1->setGeometry(5, 5, 10, 10);
    auto* panel6 = new QFrame(w.Panel2);
    panel6->setObjectName("Panel6");
    panel6->setGeometry(5, 5, 100, 40);
    w.show();
    EXPECT_EQ(shape1->geometry(), QRect(0, 118, w.Panel4->width() - 1, 2));
    const int panelRight = w.Panel4->geometry().x() + w.Panel4->width();
    EXPECT_EQ(w.Panel2->x() + panel6->x() + panel6->width(), panelRight - 3);
    w.close();
}

// "Save to File" stores the rate bar's text. Clicked while the bar is still animating,
// the file must get the key's rate, not the step on display.
namespace {

class TSaveDialogs : public ISecurityDialogs {
public:
    QString password = "Key-File Password 2026";
    QString savePath;
    int questions = 0;
    bool ConfirmYesCancel(const QString&) override {
        ++questions;
        return true;
    }
    int ExecPasswordWindow(QDialog& window) override {
        if (auto* create = dynamic_cast<TPassCreateForm*>(&window)) {
            create->Edit1->setText(password);
            create->Edit2->setText(password);
            create->ButtonCreatePass->click();
        }
        return window.result();
    }
    QString SaveKeyFileName(IMainWindow*, QWidget*) override { return savePath; }
    QString OpenKeyFileName(IMainWindow*, QWidget*) override { return {}; }
};

}  // namespace

TEST_F(WindowsTest, SaveDuringTheRateAnimationStoresTheFinalRate) {
    auto security = std::make_shared<TSaveDialogs>();
    security->savePath = QString::fromStdString(zd::DataFile("key.orv").string());
    SetSecurityDialogs(security);
    struct Case {
        double rate;
        int stepsShown;  // animation steps run before the click
    };
    for (Case c : {Case{99.912345, 0}, Case{99.912345, 37}, Case{99.5, 49}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " after " + std::to_string(c.stepsShown));
        DisplayPrivateKey(kSampleKey, "2026.12.14 09:08:07:654", c.rate);
        for (int i = 0; i < c.stepsShown; ++i) ASSERT_TRUE(DIruru->RateAnimationStep());
        ASSERT_TRUE(DIruru->RateAnimationRunning());
        DIruru->ButtonSavetoFileClick();
        EXPECT_FALSE(DIruru->RateAnimationRunning());
        EXPECT_EQ(GradientProgress->ProgressText(), FormatRate(c.rate));

        const std::vector<std::string> lines = ReadTextFileLines(security->savePath.toStdString());
        ASSERT_EQ(lines.size(), 1u);
        TKeyFileEntry entry;
        ASSERT_TRUE(DecodeKeyFileLine(lines[0], security->password.toStdString(), entry));
        EXPECT_EQ(entry.Key, kSampleKey);
        EXPECT_EQ(entry.TimeStamp, "2026.12.14 09:08:07:654");
        EXPECT_DOUBLE_EQ(entry.Percent, c.rate);
    }
    SetSecurityDialogs(nullptr);
}

// A double click on a button whose handler lets the queue run or opens a window: its
// second click comes while the first one's handler runs, and is carried out neither then
// nor afterwards. "Save to File" while the rate bar animates (the handler brings the
// animation to its end, letting the queue run) asks once; a "Copy" of the wallet panel
// copies once, with one hint; the device-settings icon opens one settings window.
TEST_F(WindowsTest, ADoubleClickOnAButtonActsOnce) {
    auto security = std::make_shared<TSaveDialogs>();
    security->savePath = QString::fromStdString(zd::DataFile("key.orv").string());
    SetSecurityDialogs(security);
    DIruru->show();
    QCoreApplication::processEvents();
    int copies = 0;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] { ++copies; });
    const auto hints = [this] { return std::count(pump->sleeps.begin(), pump->sleeps.end(), 650); };
    FakeGenerator generator;
    zd::ScopedSerialPortOverride ports(zd::TSerialPortOverride{{generator.SlavePath()}, false});
    int settingsShown = 0;
    bool secondGiven = false;
    QTimer settingsUser;  // closes the settings window once the second click has come
    settingsUser.setInterval(2);
    QObject::connect(&settingsUser, &QTimer::timeout, [&] {
        if (!MasterGen || !MasterGen->isVisible() || !secondGiven) return;
        ++settingsShown;
        MasterGen->reject();
    });
    settingsUser.start();

    const struct {
        const char* name;
        QAbstractButton* button;
        std::function<void()> before;
        std::function<void()> expect;
        bool realDialogs = false;  // the window it opens is modal, as the user sees it
    } rows[] = {
        {"Save to File", DIruru->ButtonSavetoFile,
         [] {
             DisplayPrivateKey(kSampleKey, "2026.12.14 09:08:07:654", 99.912345);
             ASSERT_TRUE(DIruru->RateAnimationRunning());
         },
         [&] {
             EXPECT_EQ(security->questions, 1);
             EXPECT_EQ(dialogs->messages.size(), 1u);  // the file's "saved"
         }},
        {"Copy", DIruru->ButtonCopyAddress,
         [] {
             DIruru->ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
             ASSERT_FALSE(DIruru->Edit4->text().isEmpty());
         },
         [&] {
             EXPECT_EQ(copies, 1);
             EXPECT_EQ(hints(), 1);
             EXPECT_EQ(QGuiApplication::clipboard()->text(), DIruru->Edit4->text());
         }},
        {"the device-settings icon", DIruru->SpeedButton2, [] {}, [&] { EXPECT_EQ(settingsShown, 1); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<TRealDialogs> real;
        if (row.realDialogs) real.emplace();
        row.before();
        secondGiven = false;
        TDoubleClick twice(row.button);
        twice.QueueSecond();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { secondGiven = true; }, Qt::QueuedConnection);
        twice.First();
        EXPECT_TRUE(secondGiven) << "the second click came after the handler";
        // What was held is carried out now, where it would be.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        real.reset();
        row.expect();
    }
    SetSecurityDialogs(nullptr);
    DestroyMasterGen();
}

// The footer's icon button runs the generator's device settings: with no generator that
// answers, the user is told so and no window opens.
TEST_F(WindowsTest, FooterIconButtonRunsTheDeviceSettings) {
    for (std::vector<std::string> ports :
         {std::vector<std::string>{}, std::vector<std::string>{"/dev/zd-no-such-port"}}) {
        SCOPED_TRACE(ports.size());
        zd::ScopedSerialPortOverride listed(zd::TSerialPortOverride{ports, false});
        dialogs->messages.clear();
        DIruru->SpeedButton2->click();
        EXPECT_TRUE(dialogs->modal.empty());
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0], "No connection to RNG Generator");
    }
    DestroyMasterGen();
}

namespace {

// Lets the queue run and, at each pause, notes the hint windows on show.
class THintSpyPump : public zd::IMessagePump {
public:
    struct THint {
        QString text;
        QSize size;
        int lines;      // lines the text takes at the hint's width
        int needed;     // height those lines take
        int available;  // height of the hint's contents
    };
    std::vector<THint> hints;
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void Sleep(int) override {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* label = qobject_cast<QLabel*>(top);
            if (!label || !top->isVisible() || top->windowType() != Qt::ToolTip) continue;
            const QFontMetrics metrics(label->font());
            const QRect text = metrics.boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text());
            hints.push_back({label->text(), label->size(), text.height() / metrics.lineSpacing(), text.height(),
                             label->contentsRect().height()});
        }
    }
};

}  // namespace

// The copy buttons' hint is at most 200 pixels wide: a longer text wraps onto more lines
// and stays whole; the hint is gone when the call returns.
TEST_F(WindowsTest, TemporaryHintIsAtMost200PixelsWide) {
    auto spy = std::make_shared<THintSpyPump>();
    zd::SetMessagePump(spy);
    DIruru->show();
    const QString longText = "Text copied to clipboard, and a hint that is longer than two hundred pixels";
    for (const QString& style : {QString(), QString::fromLatin1(kVisualStyleName)})
        for (const QString& text : {QString("No data"), QString("Text copied to clipboard"), longText}) {
            SCOPED_TRACE(text.toStdString() + " " + style.toStdString());
            if (style.isEmpty()) TestApp().setStyleSheet(QString());
            else ApplyVisualStyle(TestApp(), style);
            spy->hints.clear();
            DIruru->ShowTemporaryHint(text, 650);
            ASSERT_EQ(spy->hints.size(), 1u);
            EXPECT_EQ(spy->hints[0].text, text);
            EXPECT_LE(spy->hints[0].size.width(), 200);
            EXPECT_GE(spy->hints[0].size.height(),
                      spy->hints[0].lines * QFontMetrics(DIruru->font()).lineSpacing() - 2);
            if (text == longText) {
                EXPECT_GE(spy->hints[0].lines, 2);
            }
            for (QWidget* top : QApplication::topLevelWidgets())
                EXPECT_FALSE(top->isVisible() && top->windowType() == Qt::ToolTip);
        }
    TestApp().setStyleSheet(QString());
    DIruru->close();
}

// "Visit the product's web page" opens the address of the setting; when nothing can open
// it, a message shows the address instead.
TEST_F(WindowsTest, WebPageThatCannotBeOpenedShowsItsAddress) {
    const QString url = TDIruru::ProductUrl();
    ASSERT_FALSE(url.isEmpty());
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        dialogs->openUrlAnswer = opens;
        dialogs->openedUrls.clear();
        dialogs->messages.clear();
        DIruru->SpeedButton1->click();
        EXPECT_EQ(dialogs->openedUrls, std::vector<QString>{url});
        if (opens) {
            EXPECT_TRUE(dialogs->messages.empty());
        } else {
            ASSERT_EQ(dialogs->messages.size(), 1u);
            EXPECT_TRUE(dialogs->messages[0].contains(url)) << dialogs->messages[0].toStdString();
        }
    }
}
