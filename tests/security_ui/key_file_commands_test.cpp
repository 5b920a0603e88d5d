// The key-file commands end to end: save one key and a list, load them back into the key
// list, in a comma and a point locale, with every refusal and failure path.
#include <sys/resource.h>

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLocale>
#include <csignal>
#include <fstream>

#include "SecurityUiSupport.h"
#include "security/core/KeyFile.h"
#include "security/core/PasswordStore.h"
#include "security/core/TextFile.h"
#include "security/ui/KeyFileCommands.h"
#include "tests/support/RawFile.h"
#include "ui/GradientProgress.h"
#include "ui/LocaleFormat.h"

namespace {

// The grid shows a key as "*" plus its characters from index 59 on, the last five. For kKeyA,
// index 59 falls on the 12th of the repeated 16 characters, giving "*BCDEF".
const std::string kKeyA = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
const std::string kKeyB = "FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA987654321A";
const std::string kKeyC = "1111111111111111222222222222222233333333333333334444444444444444";
const QString kFilePassword = "Key-File Password 2026";

// Converting to QStringList lets whole message sequences be compared and printed on failure.
QStringList Texts(const std::vector<QString>& messages) { return QStringList(messages.begin(), messages.end()); }

class KeyFileCommandsTest : public SecurityWindowsTest {
protected:
    // The save and open dialogs both return the same path inside the temporary home, and every
    // password window is filled with kFilePassword unless a test changes it.
    void SetUp() override {
        SecurityWindowsTest::SetUp();
        security->password = kFilePassword;
        path = Home() / "keys.orv";
        security->savePath = QString::fromStdString(path.string());
        security->openPath = security->savePath;
    }

    // Puts keys into the key list as a generation run would.
    void FillList(const std::vector<std::string>& keys, const std::vector<double>& rates) {
        // Row 0 of the grid is the header, so key i goes to row i + 1. The stamp's seconds digit
        // is the index, which keeps the stamp well formed only for fewer than ten keys. Clearing
        // BoolSaveList marks the list as unsaved, as after a generation run.
        FormKeyList->SetStringGrid(static_cast<int>(keys.size()));
        FormKeyList->ResetPrivList(static_cast<int>(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i) {
            int row = static_cast<int>(i) + 1;
            FormKeyList->SetPrivListEntry(static_cast<int>(i), keys[i]);
            FormKeyList->StringGrid1->SetCell(0, row, "*" + QString::fromStdString(keys[i].substr(59)));
            FormKeyList->StringGrid1->SetCell(1, row, QString("2026.12.14 10:00:0%1:000").arg(i));
            FormKeyList->StringGrid1->SetCell(2, row, FormatRate(rates[i]));
        }
        FormKeyList->BoolSaveList = false;
    }

    // Both the grid and the private list are reset to zero keys. The grid keeps its header row.
    void ClearList() {
        FormKeyList->SetStringGrid(0);
        FormKeyList->ResetPrivList(0);
    }

    std::filesystem::path path;
};

}  // namespace

// German uses a decimal comma and US English a point. The file must read back the same in either
// locale, and the rate is shown again in the current one.
TEST_F(KeyFileCommandsTest, OneKeyRoundTripsInCommaAndPointLocales) {
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        dialogs->messages.clear();
        security->passwordWindows.clear();
        ClearList();
        DisplayPrivateKey(kKeyA, "2026.12.14 09:08:07:654", 99.912345);
        DIruru->FinishRateAnimation();
        ASSERT_EQ(GradientProgress->ProgressText(), FormatRate(99.912345));

        // Saving first asks for confirmation, then shows the create-password window in mode 1,
        // writes one line and reports "File saved.".
        SaveKeyToFile(*DIruru);
        EXPECT_EQ(Texts(dialogs->messages), QStringList{"File saved."});
        ASSERT_EQ(
            security->confirmTexts.back(),
            "Storing even an encrypted file can be unsafe. Are you sure you want to save your data in an encrypted file?");
        ASSERT_EQ(security->passwordWindows.size(), 1u);
        EXPECT_EQ(security->passwordWindows[0].kind, "create");
        EXPECT_EQ(security->passwordWindows[0].label, "Create a password for the encrypted file:");
        EXPECT_EQ(security->passwordWindows[0].mode, 1);
        // One line of 2 * (9 + 196 + 2 + t + 9) digits and CR LF.
        std::string raw = ReadRaw(path);
        // With the 23-character stamp the line holds 2 × (9 + 196 + 2 + 23 + 9) = 478 digits. The
        // two bytes of CR LF make the file 480 bytes.
        EXPECT_EQ(raw.size(), 2u * (9 + 196 + 2 + 23 + 9) + 2);
        EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");

        dialogs->messages.clear();
        // Loading asks for the password in the input window, fills grid row 1 and the private
        // list, marks the list as saved, enables the list button and shows the key list as the
        // last modal window.
        LoadKeysFromFile(*DIruru, *FormKeyList);
        EXPECT_TRUE(dialogs->messages.empty());
        ASSERT_EQ(security->passwordWindows.size(), 2u);
        EXPECT_EQ(security->passwordWindows[1].kind, "input");
        EXPECT_EQ(security->passwordWindows[1].label, "Enter the password to decrypt the file:");
        EXPECT_EQ(security->passwordWindows[1].mode, 1);
        ASSERT_EQ(FormKeyList->PrivList.size(), 1u);
        EXPECT_EQ(FormKeyList->PrivList[0], kKeyA);
        EXPECT_EQ(FormKeyList->StringGrid1->RowCount(), 2);
        EXPECT_EQ(FormKeyList->StringGrid1->Cell(0, 1), "*BCDEF");
        EXPECT_EQ(FormKeyList->StringGrid1->Cell(1, 1), "2026.12.14 09:08:07:654");
        EXPECT_EQ(FormKeyList->StringGrid1->Cell(2, 1), FormatRate(99.912345));
        EXPECT_TRUE(FormKeyList->BoolSaveList);
        EXPECT_TRUE(DIruru->ButtonOpenList->isEnabled());
        ASSERT_FALSE(dialogs->modal.empty());
        EXPECT_EQ(dialogs->modal.back(), FormKeyList);
    }
}

// A rate of 0 or 9.5 has a single integer digit, and 100 has three, so the rate fields differ in
// width. French uses a comma and the C locale a point. The duplicate kKeyA shows that repeated
// keys are kept.
TEST_F(KeyFileCommandsTest, ListRoundTripsWithEveryRateWidth) {
    // Rates below 10 and of 100 give other field widths; all load back.
    const std::vector<double> rates{0, 9.5, 99.912345, 100};
    const std::vector<std::string> keys{kKeyA, kKeyB, kKeyC, kKeyA};
    for (const QLocale& locale : {QLocale(QLocale::French, QLocale::France), QLocale::c()}) {
        QLocale::setDefault(locale);
        dialogs->messages.clear();
        FillList(keys, rates);
        SaveKeyListToFile(*FormKeyList, DIruru);
        EXPECT_EQ(Texts(dialogs->messages), QStringList{"File saved."});
        EXPECT_TRUE(FormKeyList->BoolSaveList);
        EXPECT_EQ(ReadTextFileLines(path).size(), 4u);

        ClearList();
        dialogs->messages.clear();
        LoadKeysFromFile(*DIruru, *FormKeyList);
        EXPECT_TRUE(dialogs->messages.empty());
        ASSERT_EQ(FormKeyList->PrivList.size(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            int row = static_cast<int>(i) + 1;
            EXPECT_EQ(FormKeyList->PrivList[i], keys[i]);
            EXPECT_EQ(FormKeyList->StringGrid1->Cell(0, row), "*" + QString::fromStdString(keys[i].substr(59)));
            EXPECT_EQ(FormKeyList->StringGrid1->Cell(1, row), QString("2026.12.14 10:00:0%1:000").arg(i));
            EXPECT_EQ(FormKeyList->StringGrid1->Cell(2, row), FormatRate(rates[i]));
        }
    }
}

// Every case puts the bad line after at least one good one. Even the shortened line that still
// unscrambles must be rejected, and every case must end in the same single message.
TEST_F(KeyFileCommandsTest, LoadStopsAtTheFirstBadLine) {
    FillList({kKeyA, kKeyB, kKeyC}, {99.1, 99.2, 99.3});
    SaveKeyListToFile(*FormKeyList, DIruru);
    std::vector<std::string> lines = ReadTextFileLines(path);

    struct {
        const char* what;
        std::vector<std::string> file;
        QString password;
    } cases[] = {
        {"wrong password", lines, "Another Password 2026"},
        {"blank line", {lines[0], "", lines[2]}, kFilePassword},
        {"damaged line", {lines[0], lines[1], lines[2].substr(0, 100)}, kFilePassword},
        // Cut by two digits the line still unscrambles, with a shortened rate.
        {"line cut short", {lines[0], lines[1], lines[2].substr(0, lines[2].size() - 2)}, kFilePassword},
    };
    // Each case rewrites the file, sets the password the fake will type and clears the recorded
    // messages and windows.
    for (const auto& c : cases) {
        WriteTextFileLines(path, c.file);
        security->password = c.password;
        dialogs->messages.clear();
        dialogs->modal.clear();
        LoadKeysFromFile(*DIruru, *FormKeyList);
        EXPECT_EQ(Texts(dialogs->messages),
                  QStringList{"Decryption failed. The password is incorrect or the file is damaged!"})
            << c.what;
        EXPECT_TRUE(dialogs->modal.empty()) << c.what;  // the key list is not shown
        // The old list is gone and the failed load leaves an empty list: no wiped rows
        // with old stamps and rates, nothing for "Copy List" or "Select" (also when lines
        // before the bad one decoded).
        EXPECT_TRUE(FormKeyList->PrivList.empty()) << c.what;
        EXPECT_EQ(FormKeyList->StringGrid1->RowCount(), 1) << c.what;
        EXPECT_EQ(FormKeyList->StringGrid1->Cell(0, 0), "Private Key") << c.what;

        // "My Private Keys" then shows the empty list; "Copy List" copies nothing and
        // "Select" puts nothing into the main window.
        DIruru->ButtonedEditPrivateKey->setText(QString::fromStdString(kKeyC));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The buttons are pressed directly to run the same handlers. The clipboard and the key
        // field are preset so that any copy or select would show up.
        DIruru->ButtonOpenListClick();
        FormKeyList->FormShow();  // what showing the list does: the first key row is current
        FormKeyList->SpeedButtonCopyListClick();
        FormKeyList->SpeedButtonSelectClick();
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << c.what;
        EXPECT_EQ(DIruru->ButtonedEditPrivateKey->text().toStdString(), kKeyC) << c.what;
    }
}

// The file holds 16 << 20 = 16,777,216 newline bytes. The error leaves LoadKeysFromFile as an
// EKeyFileError naming the path, not as a message, and the list and windows stay as they were.
TEST_F(KeyFileCommandsTest, AFileFarTooLargeIsRefusedBeforeTheListChanges) {
    FillList({kKeyA}, {99.5});
    { std::ofstream(path, std::ios::binary) << std::string(16u << 20, '\n'); }
    try {
        LoadKeysFromFile(*DIruru, *FormKeyList);
        ADD_FAILURE() << "no error";
    } catch (const EKeyFileError& error) {
        EXPECT_NE(std::string(error.what()).find("is too large to be a key file"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
    }
    EXPECT_EQ(FormKeyList->PrivList, std::vector<std::string>{kKeyA});
    EXPECT_TRUE(dialogs->modal.empty());
}

// An empty file is not an error: the list is emptied, marked as saved and shown once.
TEST_F(KeyFileCommandsTest, EmptyFileOpensAnEmptyList) {
    FillList({kKeyA}, {99.5});
    WriteTextFileLines(path, {});
    LoadKeysFromFile(*DIruru, *FormKeyList);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(FormKeyList->PrivList.empty());
    EXPECT_EQ(FormKeyList->StringGrid1->RowCount(), 1);
    EXPECT_TRUE(FormKeyList->BoolSaveList);
    ASSERT_EQ(dialogs->modal.size(), 1u);
}

// The two false answers are used one per save command, so neither command reaches a password
// window.
TEST_F(KeyFileCommandsTest, RefusalsEndTheCommands) {
    DisplayPrivateKey(kKeyA, "2026.12.14 09:08:07:654", 99.5);
    DIruru->FinishRateAnimation();

    // Cancel at the confirmation: nothing at all.
    security->confirmAnswers = {false, false};
    SaveKeyToFile(*DIruru);
    SaveKeyListToFile(*FormKeyList, DIruru);
    EXPECT_TRUE(security->passwordWindows.empty());
    EXPECT_TRUE(dialogs->messages.empty());

    // No password given.
    security->refusePassword = true;
    SaveKeyToFile(*DIruru);
    EXPECT_EQ(Texts(dialogs->messages), QStringList{"No password has been set. Saving cancelled."});
    dialogs->messages.clear();
    // Refusing the password while loading ends the command without any message or list window.
    LoadKeysFromFile(*DIruru, *FormKeyList);  // silently
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(dialogs->modal.empty());
    security->refusePassword = false;

    // The save dialog cancelled: no file, no message, the list stays unsaved.
    FillList({kKeyA}, {99.5});
    security->savePath.clear();
    SaveKeyToFile(*DIruru);
    SaveKeyListToFile(*FormKeyList, DIruru);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_FALSE(FormKeyList->BoolSaveList);
    EXPECT_FALSE(std::filesystem::exists(path));

    // The open dialog cancelled: no password window.
    security->openPath.clear();
    size_t windows = security->passwordWindows.size();
    LoadKeysFromFile(*DIruru, *FormKeyList);
    EXPECT_EQ(security->passwordWindows.size(), windows);

    // A key field without 64 characters, an empty list.
    DIruru->ButtonedEditPrivateKey->setText("ABC");
    SaveKeyToFile(*DIruru);
    ClearList();
    SaveKeyListToFile(*FormKeyList, DIruru);
    EXPECT_EQ(Texts(dialogs->messages), (QStringList{"Incorrect private key length", "No data lines to save!"}));
}

// The application password is stored as a salted hash of the same text that the fake enters. The
// creation window rejects it, the fake's click leaves the window unaccepted, and the save is
// cancelled without a file.
TEST_F(KeyFileCommandsTest, KeyFilePasswordMayNotBeTheApplicationPassword) {
    std::string salt = GenerateSalt(16);
    SaveSaltAndHashToFile(salt, PasswordHashText(salt, kFilePassword.toStdString()));
    DisplayPrivateKey(kKeyA, "2026.12.14 09:08:07:654", 99.5);
    SaveKeyToFile(*DIruru);
    // The fake presses "Create password" once; the window refuses and stays open, so the
    // fake's window returns without OK.
    EXPECT_EQ(Texts(dialogs->messages), (QStringList{"The password must not match the login password. Try again.",
                                                     "No password has been set. Saving cancelled."}));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The displayed rate is 99.5, but with the rate panel hidden the decoded entry holds 0.
TEST_F(KeyFileCommandsTest, NoRateShownStoresZero) {
    DisplayPrivateKey(kKeyB, "2026.12.14 09:08:07:654", 99.5);
    DIruru->PanelRate->hide();
    SaveKeyToFile(*DIruru);
    TKeyFileEntry entry;
    ASSERT_TRUE(DecodeKeyFileLine(ReadTextFileLines(path).at(0), kFilePassword.toStdString(), entry));
    EXPECT_EQ(entry.Key, kKeyB);
    EXPECT_EQ(entry.Percent, 0);
}

// 256 bytes cannot hold three lines of about 480 bytes each. The EFileError leaves
// SaveKeyListToFile unreported, so no "File saved." appears, the list stays unsaved and the old
// file is untouched.
TEST_F(KeyFileCommandsTest, AFailedSaveLeavesTheOldFileIntact) {
    WriteTextFileLines(path, {"old"});
    FillList({kKeyA, kKeyB, kKeyC}, {99.1, 99.2, 99.3});
    auto old = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 256;
    setrlimit(RLIMIT_FSIZE, &small);
    bool threw = false;
    try {
        SaveKeyListToFile(*FormKeyList, DIruru);
    } catch (const EFileError&) {
        threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old);
    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadRaw(path), "old\r\n");
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_FALSE(FormKeyList->BoolSaveList);
}

// Both dialogs get the "orv" suffix, the same name filters and the data folder as their starting
// directory. Only the save dialog asks before overwriting, and only the open dialog requires an
// existing file.
TEST_F(KeyFileCommandsTest, FileDialogsAreSetUpForKeyFiles) {
    QFileDialog save, open;
    ConfigureKeyFileDialog(save, true);
    ConfigureKeyFileDialog(open, false);
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save.defaultSuffix(), "orv");
    // The save filter is given with its leading blank; the dialog shows it trimmed.
    EXPECT_EQ(KeyFileSaveFilters(), (QStringList{" Text Crypt Files (*.orv)", "All Files (*)"}));
    EXPECT_EQ(save.nameFilters(), (QStringList{"Text Crypt Files (*.orv)", "All Files (*)"}));
    EXPECT_FALSE(save.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open.defaultSuffix(), "orv");
    EXPECT_EQ(open.nameFilters(), (QStringList{"Text Crypt Files (*.orv)", "All Files (*)"}));
    EXPECT_EQ(open.windowTitle(), "Select file");
    // canonical resolves links and relative parts on both sides, so the two paths compare equal
    // whatever form the dialog gives.
    for (QFileDialog* dialog : {&save, &open})
        EXPECT_EQ(std::filesystem::canonical(dialog->directory().absolutePath().toStdString()),
                  std::filesystem::canonical(Home()));
}
