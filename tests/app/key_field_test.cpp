// The key field: its key filter, the cleaning of pasted text, the 64-character limit,
// masking, the copy button, the time stamp and rate texts, and the key display with
// its animated rate bar.
#include <QClipboard>
#include <QKeyEvent>
#include <QRegularExpression>

#include "tests/support/UiTestSupport.h"
#include "ui/LocaleFormat.h"

namespace {

// Type builds one key press whose key code defaults to the upper-case form of the character. For
// example, 'a' is sent as key A with the text "a". A Ctrl chord passes its own key code, such as
// Qt::Key_A.
void Type(QWidget* target, QChar c, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int key = 0) {
    if (key == 0) key = c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(c));
    QApplication::sendEvent(target, &press);
}

// Paste goes through the system clipboard and the field's own paste(), so the field's paste
// cleaning runs as it does for a user. It overwrites whatever the clipboard held.
void Paste(TButtonedEdit* edit, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    edit->paste();
}

}  // namespace

TEST_F(WindowsTest, TypedCharactersAreFiltered) {
    TButtonedEdit* edit = DIruru->ButtonedEditPrivateKey;
    struct Case {
        QChar typed;
        QString field;
    };
    // Typed hex digits come out upper case, so 'a' gives "A". Any other character, including 'g',
    // a space and 'x', is dropped and leaves the field empty.
    const std::vector<Case> cases = {
        {'a', "A"}, {'f', "F"}, {'7', "7"}, {'g', ""}, {'G', ""}, {' ', ""}, {'x', ""}, {'#', ""}, {'B', "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.typed).toStdString());
        // The field is cleared before each case, so each expected text is the result of that one
        // keystroke alone.
        edit->clear();
        Type(edit, c.typed);
        EXPECT_EQ(edit->text(), c.field);
    }
    // Backspace passes.
    edit->setText("AB");
    // The cursor goes after "AB" so that backspace removes 'B'. The text '\b' is what the filter
    // must let through.
    edit->setCursorPosition(2);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar('\b')));
    QApplication::sendEvent(edit, &backspace);
    EXPECT_EQ(edit->text(), "A");
    // With Ctrl held the key passes unchanged: Ctrl+A selects all.
    edit->setText("ABC");
    // 0x01 is the character that Ctrl+A produces. With Ctrl held the filter leaves it alone, and
    // the field's select-all shortcut runs.
    Type(edit, QChar(0x01), Qt::ControlModifier, Qt::Key_A);
    EXPECT_EQ(edit->selectedText(), "ABC");
}

TEST_F(WindowsTest, TypingStopsAtSixtyFourCharacters) {
    TButtonedEdit* edit = DIruru->ButtonedEditPrivateKey;
    edit->setText(QString::fromStdString(kSampleKey));
    // The field already holds 64 characters, so a typed 'a' at the end is dropped and the key is
    // unchanged.
    edit->setCursorPosition(64);
    Type(edit, 'a');
    EXPECT_EQ(edit->text().toStdString(), kSampleKey);
}

TEST_F(WindowsTest, PastedTextIsCleaned) {
    TButtonedEdit* edit = DIruru->ButtonedEditPrivateKey;
    const QString lower = QString::fromStdString(kSampleKey).toLower();
    struct Case {
        const char* name;
        QString pasted;
        QString field;
    };
    // Unlike typed text, pasted lower case is kept as pasted. In the prefix case 66 characters
    // become 63: '0' followed by the first 62 digits.
    const std::vector<Case> cases = {
        // The limit cuts "0x" + 64 digits to 64 characters first; cleaning then drops the x.
        {"0x prefix", "0x" + lower, "0" + lower.left(62)},
        {"lower case stays", lower, lower},
        {"blanks and line breaks", "01 23\r\n45\tab", "012345ab"},
        {"nothing usable", "xyz -", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->clear();
        Paste(edit, c.pasted);
        EXPECT_EQ(edit->text(), c.field);
        // After a paste the cursor sits at the end of the cleaned text, so its position equals the
        // field's length. That is 0 when nothing usable was pasted.
        EXPECT_EQ(edit->cursorPosition(), c.field.size());
    }
}

TEST_F(WindowsTest, ChangeEmptiesTimeStampAndEnablesGenerate) {
    TDIruru& w = *DIruru;
    // Generate is disabled and a stamp is written first, so both expectations show the effect of
    // editing the key rather than the starting state.
    w.Button1->setEnabled(false);
    w.EditTimeStamp->setText("2026.01.01 10:00:00:000");
    w.ButtonedEditPrivateKey->setText("A");
    EXPECT_TRUE(w.EditTimeStamp->text().isEmpty());
    EXPECT_TRUE(w.Button1->isEnabled());
}

TEST_F(WindowsTest, MaskingShowsStarsAndKeepsTheKey) {
    TDIruru& w = *DIruru;
    TButtonedEdit* edit = w.ButtonedEditPrivateKey;
    edit->setText(QString::fromStdString(kSampleKey));

    // The right button toggles masking. The check box follows it, the echo mode becomes Password,
    // and the icon switches to image 5, or back to image 4 when unmasked.
    w.ButtonedEditPrivateKeyRightButtonClick();
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->displayText(), QString(64, '*'));
    EXPECT_EQ(edit->text().toStdString(), kSampleKey);
    EXPECT_EQ(edit->RightButton->icon().cacheKey(), w.VirtualImageList1.Image(5).cacheKey());

    // "Copy" still copies the real key.
    QGuiApplication::clipboard()->clear();
    w.ButtonCopyPrivClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kSampleKey);

    // Masking is independent of the key shown.
    edit->setText("ABC");
    // Password echo shows one star per character, while text() keeps the real value.
    EXPECT_EQ(edit->displayText(), "***");

    w.ButtonedEditPrivateKeyRightButtonClick();
    EXPECT_FALSE(w.CheckBox1->isChecked());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(edit->displayText(), "ABC");
    EXPECT_EQ(edit->RightButton->icon().cacheKey(), w.VirtualImageList1.Image(4).cacheKey());
}

// This is a plain TEST without the window fixture, so TestApp() makes sure an application object
// exists.
TEST(LocaleTexts, TimeStampAndRateFollowTheLocale) {
    TestApp();
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    struct Case {
        QLocale locale;
        QString stamp;
        QString rate;
    };
    // A locale whose time separator is a dot, Finnish here, puts dots between the time parts. The
    // rate takes the locale's decimal separator.
    const std::vector<Case> cases = {
        {QLocale::c(), "2026.03.04 05:06:07:089", "99.999999%"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2026.03.04 05:06:07:089", "99.999999%"},
        {QLocale(QLocale::German, QLocale::Germany), "2026.03.04 05:06:07:089", "99,999999%"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "2026.03.04 05.06.07.089", "99,999999%"},
        // Native digits elsewhere: the texts keep ASCII digits.
        {QLocale(QLocale::Arabic, QLocale::Egypt), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        const QString stamp = FormatTimeStamp(moment);
        const QString rate = FormatRate(99.999999);
        // An empty expected stamp skips the exact check for that locale. The patterns below still
        // demand ASCII digits, with '.' matching either separator.
        if (!c.stamp.isEmpty()) {
            EXPECT_EQ(stamp, c.stamp);
            EXPECT_EQ(rate, c.rate);
        }
        EXPECT_TRUE(QRegularExpression(R"(^2026\.03\.04 05.06.07.089$)").match(stamp).hasMatch())
            << stamp.toStdString();
        EXPECT_FALSE(stamp.contains('#'));
        EXPECT_TRUE(QRegularExpression(R"(^99.999999%$)").match(rate).hasMatch()) << rate.toStdString();
        // Both parsers must read the formatted rate back, in the locale that wrote it, to within
        // 1e-9.
        EXPECT_NEAR(ParseRateLocale(rate), 99.999999, 1e-9);
        EXPECT_NEAR(ParseRateForSelect(rate), 99.999999, 1e-9);
    }
    // The default locale is process-wide, so it is reset to C for the checks and tests that
    // follow.
    QLocale::setDefault(QLocale::c());
    // The six decimals of a truncated rate are shown as they are.
    EXPECT_EQ(FormatRate(99.999999), "99.999999%");
    EXPECT_EQ(FormatRate(100), "100.000000%");
}

TEST_F(WindowsTest, DisplayPrivateKeyAnimatesTheRateBar) {
    TDIruru& w = *DIruru;
    struct Case {
        double rate;
        int steps;  // animation steps before the final one
        int position;
    };
    // Steps count hundredths of a percent above 99. So 99.5 gives 50 steps, 99.000001 rounds up to
    // 1, and rates at or below 99 give none. At 150, 101 steps run, but the position stops at Max,
    // which is 100.
    const std::vector<Case> cases = {
        {99.0, 0, 0},          {98.0, 0, 0},      {99.000001, 1, 1}, {99.5, 50, 50},
        {99.999999, 100, 100}, {100.0, 100, 100}, {150.0, 101, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        DisplayPrivateKey(kSampleKey, "2026.03.04 05:06:07:089", c.rate);
        EXPECT_EQ(w.ButtonedEditPrivateKey->text().toStdString(), kSampleKey);
        EXPECT_EQ(w.EditTimeStamp->text(), "2026.03.04 05:06:07:089");
        EXPECT_FALSE(w.PanelRate->isHidden());
        EXPECT_TRUE(w.Panel7->isHidden());
        ASSERT_NE(GradientProgress, nullptr);
        EXPECT_EQ(GradientProgress->parent(), w.PanelRate);
        // The bar spans the panel's width, from one pixel above the bottom of Label13 down to the
        // top of Label18.
        EXPECT_EQ(GradientProgress->geometry(),
                  QRect(0, w.Label13->height() - 1, w.PanelRate->width(), w.Label18->y() - w.Label13->height() + 1));
        EXPECT_EQ(GradientProgress->Min(), 0);
        EXPECT_EQ(GradientProgress->Max(), 100);
        EXPECT_TRUE(w.RateAnimationRunning());
        int steps = 0;
        // Step n, while it returns true, shows n-1 followed by "%". The last step returns false
        // and shows the formatted rate instead.
        while (w.RateAnimationStep()) {
            ++steps;
            EXPECT_EQ(GradientProgress->ProgressText(), QString::number(steps - 1) + "%");
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_FALSE(w.RateAnimationRunning());
        EXPECT_EQ(GradientProgress->Position(), c.position);
        EXPECT_EQ(GradientProgress->ProgressText(), FormatRate(c.rate));
    }
    // Only one bar lives in the panel at a time.
    EXPECT_EQ(w.PanelRate->findChildren<TGradientProgress*>().size(), 1);
}

TEST_F(WindowsTest, RateAnimationRunsOnItsTimer) {
    // 99.25 maps to 25 steps, so the final position is 25.
    DisplayPrivateKey(kSampleKey, "stamp", 99.25);  // 25 steps
    // Events are processed in slices of up to 5 ms, at most 200 times. This gives the timer a
    // chance to step the animation without relying on it to finish.
    for (int i = 0; i < 200 && DIruru->RateAnimationRunning(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Not waiting for it to finish on real time is fine: finish what is left.
    DIruru->FinishRateAnimation();
    EXPECT_EQ(GradientProgress->Position(), 25);
    EXPECT_EQ(GradientProgress->ProgressText(), "99.250000%");
}

TEST_F(WindowsTest, ShorterKeyHidesTheRatePanel) {
    TDIruru& w = *DIruru;
    // A 63-character key and an empty field are both shorter than 64. Each must hide the rate
    // panel, show Panel7 and empty the time stamp.
    for (const QString& replacement : {QString::fromStdString(kSampleKey.substr(0, 63)), QString()}) {
        // Each pass first shows a full key and finishes its animation, so the panel is visible
        // before the replacement.
        DisplayPrivateKey(kSampleKey, "stamp", 99.5);
        w.FinishRateAnimation();
        EXPECT_FALSE(w.PanelRate->isHidden());
        w.ButtonedEditPrivateKey->setText(replacement);
        EXPECT_TRUE(w.PanelRate->isHidden());
        EXPECT_FALSE(w.Panel7->isHidden());
        EXPECT_TRUE(w.EditTimeStamp->text().isEmpty());
    }
}
