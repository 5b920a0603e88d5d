// The password windows in both modes, the rules with the platform's character classes,
// and the password step of start-up.
#include <QStyle>
#include <fstream>

#include "SecurityUiSupport.h"
#include "security/core/PasswordStore.h"
#include "security/ui/PasswordGate.h"

namespace {

// Copies the recorded dialog messages into a QStringList, so a whole sequence of messages, whether
// none, one or several, is compared in one EXPECT_EQ.
QStringList Texts(const std::vector<QString>& messages) { return QStringList(messages.begin(), messages.end()); }

}  // namespace

// PasswordRuleMessage gives the message of the first broken rule, or an empty string when every
// rule holds. Length is checked first: "abc" breaks several rules but gets only the length
// message. Mode 0 needs 8 characters and mode 1 needs 15, so "Abcdefgh1!abcd" (14) is refused in
// mode 1 while one more letter passes.
TEST(PasswordRulesUnicode, FirstRuleBrokenPerMode) {
    SecurityTestApp();
    // Length counts UTF-16 code units rather than characters: two emoji count as 4, so "Abc1" with
    // two emoji just meets the 8 of mode 0. The emoji are also its only special characters.
    struct {
        QString password;
        uint8_t mode;
        QString message;
    } cases[] = {
        {"abc", 0, "The password must contain at least 8 characters."},
        {"Abcdefg1", 0, "The password must contain at least one special character."},
        {"Abcdefgh1!abcd", 1, "The password must contain at least 15 characters."},
        {"Abcdefgh1!abcde", 1, ""},
        {"ABC 123 DEF", 0, "The password must contain at least one lowercase letter."},
        {"abcdefg1!", 0, "The password must contain at least one capital letter."},
        {"Abcdefgh!", 0, "The password must contain at least one number."},
        {QString::fromUtf8("\xC3\x84"
                           "bcdefg1!"),
         0, ""},  // Ä is a capital
        {QString::fromUtf8("\xC3\xA4"
                           "bcdefg1!"),
         0, "The password must contain at least one capital letter."},
        {"Abcdefg1_", 0, ""},                                                // underscore is special
        {"Abcdefg1 ", 0, ""},                                                // blank is special
        {QString::fromUtf8("Abcdefg1\xE4\xB8\xAD"), 0, ""},                  // letter without case: special
        {QString::fromUtf8("Abc1\xF0\x9F\x98\x80\xF0\x9F\x98\x80"), 0, ""},  // 4 + 2 + 2 code units
        {QString::fromUtf8("Ab1\xF0\x9F\x98\x80\xF0\x9F\x98\x80"), 1,
         "The password must contain at least 15 characters."},
        {QString::fromUtf8("\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C-2026"), 0, ""},  // Cyrillic
        {"", 1, "The password must contain at least 15 characters."},
    };
    // Streaming the password into the failure output names the broken case, since the table has no
    // index.
    for (const auto& c : cases)
        EXPECT_EQ(PasswordRuleMessage(c.password, c.mode), c.message) << c.password.toStdString();
}

// Checks the window set up by SetMode(0): title, the 130-character limit, '*' echo, a 16-pixel
// message font and a 406 by 220 size. Only Enter in Edit2 submits.
TEST_F(SecurityWindowsTest, CreationWindowEnterInEdit2CreatesEnterInEdit1DoesNothing) {
    TPassCreateForm form;
    // The global is reset to nullptr at the end, so it never points at this stack object after it
    // is destroyed.
    PassCreateForm = &form;
    form.SetMode(0);
    EXPECT_EQ(form.windowTitle(), "Creating Password");
    EXPECT_EQ(form.Edit1->maxLength(), 130);
    EXPECT_EQ(form.Edit2->echoMode(), QLineEdit::Password);
    // The echo character comes from the style's password-character hint, which is what the user
    // actually sees.
    EXPECT_EQ(form.Edit1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, form.Edit1), '*');
    EXPECT_EQ(form.LabelMessage->font().pixelSize(), 16);
    EXPECT_EQ(form.size(), QSize(406, 220));
    const QString password = "First-Start 2026";
    form.Edit1->setText(password);
    form.Edit2->setText(password);

    PressEnter(form.Edit1);
    // Rejected is the result QDialog has before anything accepts it, so this shows Enter in Edit1
    // did not accept.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(PasswordFileExists());
    EXPECT_TRUE(dialogs->messages.empty());

    PressEnter(form.Edit2);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(PasswordFileExists());
    // In mode 0 both edits are emptied after acceptance; mode 1 below keeps Edit1.
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_TRUE(form.Edit2->text().isEmpty());
    // Proves the file holds this very password, not just some content.
    EXPECT_TRUE(VerifyPassword(password.toStdString()));
    PassCreateForm = nullptr;
}

// The mismatch check runs before the rules: "abc" and "abd" are both too short, yet only the
// mismatch is reported. Equal pairs reach the rules and get the first broken one.
TEST_F(SecurityWindowsTest, CreationWindowMismatchComesBeforeTheRules) {
    TPassCreateForm form;
    PassCreateForm = &form;
    struct {
        QString first, second, message;
    } cases[] = {
        {"abc", "abd", "Passwords dont match. Try again."},
        {"Abcdefg1!", "Abcdefg1?", "Passwords dont match. Try again."},
        {"abc", "abc", "The password must contain at least 8 characters."},
        {"abcdefgh", "abcdefgh", "The password must contain at least one capital letter."},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the expected list holds only that case's message.
        dialogs->messages.clear();
        form.Edit1->setText(c.first);
        form.Edit2->setText(c.second);
        form.ButtonCreatePass->click();
        EXPECT_EQ(Texts(dialogs->messages), QStringList{c.message});
        EXPECT_EQ(form.result(), QDialog::Rejected);
        // The edits keep their text; nothing is written.
        EXPECT_EQ(form.Edit1->text(), c.first);
        EXPECT_EQ(form.Edit2->text(), c.second);
        EXPECT_FALSE(PasswordFileExists());
    }
    form.ButtonCancel->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    PassCreateForm = nullptr;
}

// The application password is stored first, through GenerateSalt and SaveSaltAndHashToFile, so
// mode 1 has a password to compare against.
TEST_F(SecurityWindowsTest, CreationWindowModeOneRefusesTheApplicationPassword) {
    const std::string login = "Login-Password-2026";
    std::string salt = GenerateSalt(16);
    SaveSaltAndHashToFile(salt, PasswordHashText(salt, login));

    TPassCreateForm form;
    PassCreateForm = &form;
    form.SetMode(1);
    form.Edit1->setText(QString::fromStdString(login));
    form.Edit2->setText(QString::fromStdString(login));
    form.ButtonCreatePass->click();
    EXPECT_EQ(Texts(dialogs->messages), QStringList{"The password must not match the login password. Try again."});
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // This refusal empties both edits, unlike the mismatch and rule refusals, which keep the typed
    // text.
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_TRUE(form.Edit2->text().isEmpty());

    // Mode 1 asks for 15 characters.
    dialogs->messages.clear();
    // 12 characters: enough for mode 0, three short of the 15 of mode 1.
    form.Edit1->setText("Short-Pass-1");
    form.Edit2->setText("Short-Pass-1");
    form.ButtonCreatePass->click();
    EXPECT_EQ(Texts(dialogs->messages), QStringList{"The password must contain at least 15 characters."});

    // Another password passes; Edit1 keeps it for the caller, Edit2 is cleared.
    dialogs->messages.clear();
    form.Edit1->setText("File-Password-2026");
    form.Edit2->setText("File-Password-2026");
    PressEnter(form.Edit2);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Edit1->text(), "File-Password-2026");
    EXPECT_TRUE(form.Edit2->text().isEmpty());
    PassCreateForm = nullptr;
}

TEST_F(SecurityWindowsTest, CreationWindowReportsAWriteFailureAndStaysOpen) {
    // "H.dat" cannot be written: a folder stands in its place.
    std::filesystem::create_directory(Home() / "H.dat");
    TPassCreateForm form;
    PassCreateForm = &form;
    form.Edit1->setText("Good-Pass 1");
    form.Edit2->setText("Good-Pass 1");
    form.ButtonCreatePass->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // ASSERT rather than EXPECT, since the next line reads messages[0].
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].contains("H.dat")) << dialogs->messages[0].toStdString();
    PassCreateForm = nullptr;
}

// Each wrong attempt adds one message, empties Edit1 and leaves the window open, so three attempts
// give three identical messages. The right password then accepts without a message and also
// empties Edit1.
TEST_F(SecurityWindowsTest, EntryWindowModeZeroChecksTheStoredPassword) {
    const std::string login = "Entry-Pass 77";
    std::string salt = GenerateSalt(16);
    SaveSaltAndHashToFile(salt, PasswordHashText(salt, login));

    TPassInputForm form;
    PassInputForm = &form;
    form.SetMode(0);
    EXPECT_EQ(form.windowTitle(), "Enter your password");
    for (int attempt = 0; attempt < 3; ++attempt) {
        form.Edit1->setText("Entry-Pass 78");
        form.ButtonOk->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_TRUE(form.Edit1->text().isEmpty());
    }
    EXPECT_EQ(Texts(dialogs->messages), QStringList(3, "Invalid password. Try again."));
    dialogs->messages.clear();
    form.Edit1->setText(QString::fromStdString(login));
    PressEnter(form.Edit1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_TRUE(dialogs->messages.empty());
    PassInputForm = nullptr;
}

// A file that holds no valid salt and hash gives the same message as a wrong password, with no
// message of its own. It is written in its own block so the stream is closed and flushed before
// the window reads it.
TEST_F(SecurityWindowsTest, EntryWindowWithADamagedFileRejectsEveryPassword) {
    {
        std::ofstream out(Home() / "H.dat", std::ios::binary);
        out << "0011\r\n";
    }
    TPassInputForm form;
    form.Edit1->setText("Anything 1!");
    form.ButtonOk->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(Texts(dialogs->messages), QStringList{"Invalid password. Try again."});
}

TEST_F(SecurityWindowsTest, EntryWindowNamesAPasswordFileTooLargeToRead) {
    // A valid file gets kMaxPasswordFileBytes newlines appended, which puts its size past the cap.
    // Even the right password is then refused, and the message names the file's full path instead
    // of reporting an invalid password.
    const std::string login = "Entry-Pass 77";
    std::string salt = GenerateSalt(16);
    SaveSaltAndHashToFile(salt, PasswordHashText(salt, login));
    { std::ofstream(Home() / "H.dat", std::ios::binary | std::ios::app) << std::string(kMaxPasswordFileBytes, '\n'); }
    TPassInputForm form;
    form.SetMode(0);
    form.Edit1->setText(QString::fromStdString(login));
    form.ButtonOk->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_EQ(Texts(dialogs->messages),
              QStringList{QString::fromStdString("The file \"" + (Home() / "H.dat").string() +
                                                 "\" is too large to be the password file (more than 64 KiB). "
                                                 "It cannot be read.")});
}

// With no password file written in this test, mode 1 still accepts any non-empty text; OK on an
// empty edit does nothing and shows no message.
TEST_F(SecurityWindowsTest, EntryWindowModeOneOnlyNeedsText) {
    TPassInputForm form;
    form.SetMode(1);
    form.ButtonOk->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(dialogs->messages.empty());
    form.Edit1->setText("x");
    PressEnter(form.Edit1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Edit1->text(), "x");
}

// CheckBox1 switches every password edit of its window between Normal and Password: two edits in
// the creation window, one in the entry window.
TEST_F(SecurityWindowsTest, ShowPasswordSwitchesEveryEdit) {
    TPassCreateForm create;
    create.CheckBox1->click();
    EXPECT_EQ(create.Edit1->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(create.Edit2->echoMode(), QLineEdit::Normal);
    create.CheckBox1->click();
    EXPECT_EQ(create.Edit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(create.Edit2->echoMode(), QLineEdit::Password);
    TPassInputForm input;
    input.CheckBox1->click();
    EXPECT_EQ(input.Edit1->echoMode(), QLineEdit::Normal);
    input.CheckBox1->click();
    EXPECT_EQ(input.Edit1->echoMode(), QLineEdit::Password);
}

// security->passwordWindows lists each window the gate opened. With no file the gate opens a
// mode-0 creation window and writes the file; once the file exists it opens the entry window. Each
// time the global form pointer is nullptr again after the gate returns.
TEST_F(SecurityWindowsTest, GateCreatesOnFirstStartAndAsksAfterwards) {
    security->password = "Gate-Password 1";
    EXPECT_TRUE(RunPasswordGate());
    ASSERT_EQ(security->passwordWindows.size(), 1u);
    EXPECT_EQ(security->passwordWindows[0].kind, "create");
    EXPECT_EQ(security->passwordWindows[0].label, "Create password to access the application:");
    EXPECT_EQ(security->passwordWindows[0].mode, 0);
    EXPECT_TRUE(PasswordFileExists());
    EXPECT_EQ(PassCreateForm, nullptr);

    EXPECT_TRUE(RunPasswordGate());
    ASSERT_EQ(security->passwordWindows.size(), 2u);
    EXPECT_EQ(security->passwordWindows[1].kind, "input");
    EXPECT_EQ(security->passwordWindows[1].label, "Enter your password to access the application:");
    EXPECT_EQ(PassInputForm, nullptr);

    security->password = "Gate-Password 2";
    EXPECT_FALSE(RunPasswordGate());  // the window stays open; the fake then closes it
    // refusePassword also makes the gate return false.
    security->refusePassword = true;
    EXPECT_FALSE(RunPasswordGate());
}

TEST_F(SecurityWindowsTest, EntryWindowHasNoKeyboardCancel) {
    // Only the title bar's close button ends the entry window without OK; Escape in the
    // edit or on the window itself leaves it open in both modes.
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
        TPassInputForm form;
        form.SetMode(mode);
        int finished = 0;
        // finished is counted through the signal, so any way the dialog ends, by accept, reject or
        // done, would show.
        QObject::connect(&form, &QDialog::finished, [&finished](int) { ++finished; });
        // Shown, so that isVisible after the Escape presses means the window really stayed open.
        form.show();
        form.Edit1->setText("typed");
        // QDialog rejects on Escape by default, so Escape is sent both to the edit and to the
        // window itself.
        for (QWidget* target : {static_cast<QWidget*>(form.Edit1), static_cast<QWidget*>(&form)}) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &escape);
        }
        EXPECT_EQ(finished, 0) << int(mode);
        EXPECT_TRUE(form.isVisible()) << int(mode);
        EXPECT_EQ(form.Edit1->text(), "typed");
        // close() on a visible QDialog ends it through reject, so finished is emitted once with
        // result Rejected.
        form.close();
        EXPECT_EQ(finished, 1) << int(mode);
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
}
