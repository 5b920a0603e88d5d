// The "Import Tokens" window under the offscreen platform: loading, filters, switching,
// adding, and the file written at every change and at closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "chains/evm/ui/TokenSearchFormUnit.h"
#include "platform/Settings.h"
#include "tests/support/RawFile.h"
#include "tests/support/ReadWatch.h"
#include "tests/support/TempDir.h"
#include "ui/Dialogs.h"

namespace {

// Function-local static, so App() and TQtEnvironment::TearDown read and reset the same pointer; it
// stays null until the first test calls App().
QApplication*& AppPointer() {
    static QApplication* app = nullptr;
    return app;
}
// Creates the one QApplication lazily on first use; argc and argv are static because QApplication
// keeps references to them for as long as it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "evm_ui_tests";
    static char* argv[] = {name, nullptr};
    if (!AppPointer()) AppPointer() = new QApplication(argc, argv);
    return *AppPointer();
}

// gtest calls this TearDown once after every test has run, so the application is deleted only
// after each test's form was already destroyed in TokenWindow::TearDown.
class TQtEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        delete AppPointer();
        AppPointer() = nullptr;
    }
};
// Registering at static initialisation makes the environment active before any test; gtest owns
// and frees the TQtEnvironment object.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

// Records every Message text in order so tests can count and compare them, and answers every
// question with a fixed value: OkBack 2, no to yes/no warnings, no key count, empty file names and
// a failed URL open; ExecModal really runs the dialog's own loop.
class TRecordingDialogs : public IDialogs {
public:
    std::vector<QString> messages;
    int OkBack(const QString&) override { return 2; }
    void Message(const QString& message) override { messages.push_back(message); }
    bool WarningYesNo(const QString&) override { return false; }
    std::optional<int> AskKeyCount() override { return std::nullopt; }
    int ExecModal(QDialog& dialog) override { return dialog.exec(); }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool OpenUrl(const QUrl&) override { return false; }
};

// A 42-character contract field reused by several of the token lines written below.
const char* kUsdt = "0xdAC17F958D2ee523a2206206994597C13D831ec7";

class TokenWindow : public ::testing::Test {
protected:
    // App() comes first because a widget cannot be built before a QApplication exists; data_dir
    // points at this test's empty temporary folder, so each test starts with no token files.
    void SetUp() override {
        App();
        zd::Settings::Instance().Set("data_dir", dir.path().string());
        dialogs = std::make_shared<TRecordingDialogs>();
        SetDialogs(dialogs);
        form = std::make_unique<TTokenSearchForm>();
    }
    // Undoes SetUp in reverse: the form goes first, then the dialogs and the data_dir setting, so
    // the next test sees neither this test's folder nor its recorder.
    void TearDown() override {
        form.reset();
        SetDialogs(nullptr);
        zd::Settings::Instance().Remove("data_dir");
    }
    // The tests use item 2 with TokensERC20.txt and item 4 with TokensBNB.txt; opening item 4 with
    // no file creates Bnb() and leaves Erc20() absent.
    std::filesystem::path Erc20() const { return dir.path() / "TokensERC20.txt"; }
    std::filesystem::path Bnb() const { return dir.path() / "TokensBNB.txt"; }

    // Item must be set before show(), since showing is what loads the list for that item;
    // processEvents lets queued work from showing run before the test checks anything.
    void Open(uint8_t item) {
        form->Item = item;
        form->show();
        QApplication::processEvents();
    }
    // Reads every row left in the widget, in order; a search removes non-matching rows rather than
    // hiding them, so the result is what the filter kept.
    std::vector<QString> Shown() const {
        std::vector<QString> texts;
        for (int i = 0; i < form->CheckListBoxTokens->count(); ++i)
            texts.push_back(form->CheckListBoxTokens->item(i)->text());
        return texts;
    }
    // Returns the first row whose text matches exactly, or nullptr when none does; most callers
    // dereference it directly, so a missing row crashes the test.
    QListWidgetItem* ItemNamed(const QString& text) const {
        for (int i = 0; i < form->CheckListBoxTokens->count(); ++i)
            if (form->CheckListBoxTokens->item(i)->text() == text) return form->CheckListBoxTokens->item(i);
        return nullptr;
    }
    // Changing the text runs the filter at once, so callers check Shown() right after with no
    // event processing.
    void Search(const QString& text) { form->EditFind->setText(text); }
    // Adds a token through the add panel, then closes the window (the two moments the
    // window writes its list).
    void AddATokenAndClose() {
        form->ButtonAddTokens->click();
        form->Edit1->setText("A");
        form->Edit2->setText("B");
        // Twelve characters, longer than the nine-character contract the add test sees refused.
        form->Edit3->setText("0x0123456789");
        form->ButtonOk->click();
        form->close();
    }
    // After a failed read (its message shown): "Add" repeats that message, as nothing can
    // be added, and the window closes without saving.
    void AddAfterAFailedReadAndClose() {
        // Precondition: exactly the read error has been shown so far.
        ASSERT_EQ(dialogs->messages.size(), 1u);
        AddATokenAndClose();
        // The second message comes from the refused add; closing then adds none, so the count
        // stays at two.
        ASSERT_EQ(dialogs->messages.size(), 2u);
        EXPECT_EQ(dialogs->messages[1], dialogs->messages[0]);
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }

    TempDir dir;
    std::shared_ptr<TRecordingDialogs> dialogs;
    std::unique_ptr<TTokenSearchForm> form;
};

}  // namespace

// Captions, the maximum lengths of the search field and of the three add fields, and a window
// without maximize or minimize buttons.
TEST_F(TokenWindow, LayoutCaptionsAndLimits) {
    EXPECT_EQ(form->windowTitle(), "Import Tokens");
    EXPECT_EQ(form->LabelFind->text(), "Search:");
    EXPECT_EQ(form->ButtonAddTokens->text(), "+");
    EXPECT_EQ(form->ButtonAddTokens->toolTip(), "Add a custom token");
    EXPECT_EQ(form->LabelAddTitle->text(), "Add Custom Token:");
    EXPECT_EQ(form->Label1->text(), "Name:");
    EXPECT_EQ(form->Label2->text(), "Ticker:");
    EXPECT_EQ(form->Label3->text(), "Token Smart Contract:");
    EXPECT_EQ(form->ButtonOk->text(), "Add");
    EXPECT_EQ(form->ButtonCancel->text(), "Cancel");
    EXPECT_EQ(form->EditFind->maxLength(), 130);
    EXPECT_EQ(form->Edit1->maxLength(), 30);
    EXPECT_EQ(form->Edit2->maxLength(), 10);
    EXPECT_EQ(form->Edit3->maxLength(), 130);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
}

// With no file the list is empty and BoolResult false; closing accepts and writes an empty
// TokensBNB.txt, touching no other item's file.
TEST_F(TokenWindow, MissingFileShowsAnEmptyListAndClosingCreatesIt) {
    Open(4);
    EXPECT_EQ(form->CheckListBoxTokens->count(), 0);
    EXPECT_FALSE(form->PanelAddTokens->isVisible());
    EXPECT_FALSE(form->BoolResult);
    EXPECT_FALSE(std::filesystem::exists(Bnb()));
    form->close();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(std::filesystem::exists(Bnb()));
    EXPECT_EQ(ReadRaw(Bnb()), "");
    EXPECT_FALSE(std::filesystem::exists(Erc20()));
}

// Each line is flag#name#ticker#contract with CRLF and shows as "name (ticker)"; a flag with
// blanks around 1 still checks its row, and a line with no '#' is shown whole and cannot be
// checked.
TEST_F(TokenWindow, ShowsEntriesWithMarksAndTheSearchMatchesTheWholeLine) {
    WriteRaw(Erc20(), std::string("1#tether usd#usdt#") + kUsdt + "\r\n" +
                          "0#Chainlink#LINK#0x514910771AF9Ca656af840dff83E8264EcF986CA\r\n"
                          " 1 #Wrapped BTC#WBTC#0x2260FAC5E5542a773Aa44fBCfeDf7C193bc2C599\r\n"
                          "a note without fields\r\n");
    Open(2);
    EXPECT_EQ(Shown(), (std::vector<QString>{"tether usd (usdt)", "Chainlink (LINK)", "Wrapped BTC (WBTC)",
                                             "a note without fields"}));
    EXPECT_EQ(ItemNamed("tether usd (usdt)")->checkState(), Qt::Checked);
    EXPECT_EQ(ItemNamed("Chainlink (LINK)")->checkState(), Qt::Unchecked);
    EXPECT_EQ(ItemNamed("Wrapped BTC (WBTC)")->checkState(), Qt::Checked);  // flag with blanks
    EXPECT_FALSE(ItemNamed("a note without fields")->flags() & Qt::ItemIsUserCheckable);

    Search("  TETHER ");  // upper case finds lower case, blanks trimmed
    EXPECT_EQ(Shown(), (std::vector<QString>{"tether usd (usdt)"}));
    Search("2260fac5");  // a contract fragment
    EXPECT_EQ(Shown(), (std::vector<QString>{"Wrapped BTC (WBTC)"}));
    // The search runs over the whole stored line, so "#" keeps the three lines with fields and
    // drops the note.
    Search("#");  // every line with more than one field
    EXPECT_EQ(Shown().size(), 3u);
    Search("0#");  // the flag is part of the line
    EXPECT_EQ(Shown(), (std::vector<QString>{"Chainlink (LINK)"}));
    Search("");
    EXPECT_EQ(Shown().size(), 4u);
    // Row 2 carries 2 as its line index, the third line of the file.
    EXPECT_EQ(form->CheckListBoxTokens->item(2)->data(Qt::UserRole).toInt(), 2);
}

TEST_F(TokenWindow, SwitchingAMarkWritesTheFlagAtOnceKeepingTheRest) {
    // A file with a byte-order mark, blanks inside fields and a fifth field, to show that a switch
    // rewrites only the flag character.
    WriteRaw(Erc20(), std::string("\xEF\xBB\xBF") + "1# Tether # USDT #" + kUsdt + "#extra\r\n0#A#B#0x0123456789\r\n");
    Open(2);
    Search("usdt");
    QListWidgetItem* item = ItemNamed("Tether (USDT)");
    ASSERT_NE(item, nullptr);
    // Switching a row while a filter is active still writes the whole file at once; BoolResult
    // turns true after a successful write.
    item->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(form->BoolResult);
    EXPECT_EQ(ReadRaw(Erc20()),
              std::string("\xEF\xBB\xBF") + "0# Tether # USDT #" + kUsdt + "#extra\r\n0#A#B#0x0123456789\r\n");
    Search("");
    // With the filter cleared, the second line's switch is written the same way, leaving the first
    // change in place.
    ItemNamed("A (B)")->setCheckState(Qt::Checked);
    EXPECT_EQ(ReadRaw(Erc20()),
              std::string("\xEF\xBB\xBF") + "0# Tether # USDT #" + kUsdt + "#extra\r\n1#A#B#0x0123456789\r\n");
}

TEST_F(TokenWindow, AddingATokenChecksSavesAndClosesThePanel) {
    WriteRaw(Bnb(), "0#Tether#USDT#0x55d398326f99059fF775485246999027B3197955\r\n");
    Open(4);
    form->ButtonAddTokens->click();
    EXPECT_TRUE(form->PanelAddTokens->isVisible());
    // The add panel covers the whole window.
    EXPECT_EQ(form->PanelAddTokens->geometry(), form->rect());

    // Three refusals in order: an empty name and ticker, a nine-character contract, and a line
    // that differs from the listed one only in letter case; each leaves the panel open and the
    // list at one line.
    form->Edit3->setText("0x12345678");
    form->ButtonOk->click();
    form->Edit1->setText("USD Coin");
    form->Edit2->setText("USDC");
    form->Edit3->setText("0x1234567");  // 9 characters
    form->ButtonOk->click();
    form->Edit1->setText("tether");
    form->Edit2->setText("usdt");
    form->Edit3->setText("0X55D398326F99059FF775485246999027B3197955");
    form->ButtonOk->click();
    EXPECT_EQ(dialogs->messages, (std::vector<QString>{"No values entered", "Check the smart contract address",
                                                       "This token is already in the list"}));
    EXPECT_TRUE(form->PanelAddTokens->isVisible());
    EXPECT_EQ(form->TokenLines().size(), 1u);

    // The blanks around the name are trimmed before saving; the new line is appended checked, with
    // flag 1 and CRLF, and the panel closes with its fields cleared.
    form->Edit1->setText(" USD Coin ");
    form->Edit2->setText("USDC");
    form->Edit3->setText("0x8AC76a51cc950d9822D68b83fE1Ad97B32Cd580d");
    form->ButtonOk->click();
    EXPECT_FALSE(form->PanelAddTokens->isVisible());
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_EQ(ReadRaw(Bnb()),
              "0#Tether#USDT#0x55d398326f99059fF775485246999027B3197955\r\n"
              "1#USD Coin#USDC#0x8AC76a51cc950d9822D68b83fE1Ad97B32Cd580d\r\n");
    EXPECT_EQ(Shown(), (std::vector<QString>{"Tether (USDT)", "USD Coin (USDC)"}));
    EXPECT_EQ(ItemNamed("USD Coin (USDC)")->checkState(), Qt::Checked);

    // Cancel closes the panel and clears what was typed without adding anything.
    form->ButtonAddTokens->click();
    form->Edit1->setText("x");
    form->ButtonCancel->click();
    EXPECT_FALSE(form->PanelAddTokens->isVisible());
    EXPECT_TRUE(form->Edit1->text().isEmpty());
}

TEST_F(TokenWindow, InputFiltersDropCharactersAtOnce) {
    Open(2);
    form->ButtonAddTokens->click();
    // The name filter drops '#', the non-ASCII letters ö and Ж, and keeps blanks, digits and '!';
    // the cursor moves to the end of what remains.
    form->Edit1->setText(QString::fromUtf8("My#T\xC3\xB6ken 2\xD0\x96!"));
    EXPECT_EQ(form->Edit1->text(), "MyTken 2!");
    EXPECT_EQ(form->Edit1->cursorPosition(), form->Edit1->text().size());
    form->Edit2->setText(QString::fromUtf8("U#S\xC3\xA9"));
    EXPECT_EQ(form->Edit2->text(), "US");
    // The contract filter keeps only hex digits and x or X, so "ghG- z" is dropped.
    form->Edit3->setText("0xABCDEFabcdefXx09ghG- z");
    EXPECT_EQ(form->Edit3->text(), "0xABCDEFabcdefXx09");
    EXPECT_EQ(TTokenSearchForm::FilterNameText(QString::fromUtf8("a\xF0\x9F\x98\x80#")),
              QString::fromUtf8("a\xF0\x9F\x98\x80"));  // a non-letter outside the basic plane stays
}

// singleShot(0) runs its lambda inside the modal loop once it has started; closing by reject still
// ends the run as Accepted, and the token lines are freed.
TEST_F(TokenWindow, ModalRunEndsAcceptedAndEachShowingReloadsTheFile) {
    WriteRaw(Erc20(), std::string("1#A#B#") + kUsdt + "\r\n");
    form->Item = 2;
    QTimer::singleShot(0, form.get(), [this] {
        EXPECT_EQ(Shown(), (std::vector<QString>{"A (B)"}));
        form->EditFind->setText("zzz");
        form->reject();  // the title bar's close button
    });
    EXPECT_EQ(Dialogs().ExecModal(*form), QDialog::Accepted);
    EXPECT_TRUE(form->TokenLines().empty());  // the list is freed at closing
    // The second run reloads the changed file and clears the search text left by the first.
    WriteRaw(Erc20(), std::string("0#A#B#") + kUsdt + "\r\n1#C#D#0x0123456789\r\n");
    QTimer::singleShot(0, form.get(), [this] {
        EXPECT_TRUE(form->EditFind->text().isEmpty());
        EXPECT_EQ(Shown(), (std::vector<QString>{"A (B)", "C (D)"}));
        form->accept();
    });
    EXPECT_EQ(Dialogs().ExecModal(*form), QDialog::Accepted);
}

TEST_F(TokenWindow, AFileThatCannotBeWrittenIsReportedAndTheListKept) {
    WriteRaw(Erc20(), std::string("1#A#B#") + kUsdt + "\r\n");
    Open(2);
    // A folder where the file's temporary copy would go makes every save fail.
    std::filesystem::remove(Erc20());
    std::filesystem::create_directory(Erc20());
    // The failed save shows one message and leaves BoolResult false, yet the in-memory line
    // already holds flag 0.
    ItemNamed("A (B)")->setCheckState(Qt::Unchecked);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_FALSE(form->BoolResult);
    EXPECT_EQ(form->TokenLines()[0], std::string("0#A#B#") + kUsdt);
    // Closing retries the save, shows a second message and ends Rejected instead of Accepted.
    form->close();
    EXPECT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

// The folder and its content must survive both the refused add and the closing.
TEST_F(TokenWindow, AFileThatCannotBeReadIsNeverOverwritten) {
    // A folder where the file should be cannot be read as a file.
    std::filesystem::create_directory(Erc20());
    std::filesystem::path inside = Erc20() / "keep";
    WriteRaw(inside, "x");
    Open(2);
    EXPECT_EQ(form->CheckListBoxTokens->count(), 0);
    AddAfterAFailedReadAndClose();
    EXPECT_TRUE(std::filesystem::is_directory(Erc20()));
    EXPECT_EQ(ReadRaw(inside), "x");
}

TEST_F(TokenWindow, AFifoIsNeitherReadNorOverwritten) {
    // Opening a FIFO without a writer would wait for one; saving over it would replace it.
    TReadWatch watch(Erc20());
    Open(2);
    EXPECT_FALSE(watch.Hung()) << "the list's read waited for the FIFO's writer";
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].toStdString(), "Cannot read file \"" + Erc20().string() + "\".");
    EXPECT_EQ(form->CheckListBoxTokens->count(), 0);
    AddAfterAFailedReadAndClose();
    // symlink_status checks the FIFO entry itself rather than whatever a link might point to.
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(Erc20())));
    // A single entry left in the folder shows that no save left a temporary file next to the FIFO.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

TEST_F(TokenWindow, AFileTooLargeToReadIsNamedAndNeverOverwritten) {
    // One valid line followed by kMaxTokenFileBytes newlines, so the file is over the limit by
    // exactly that first line's length.
    const std::string content = std::string("1#A#B#") + kUsdt + "\r\n" + std::string(kMaxTokenFileBytes, '\n');
    WriteRaw(Bnb(), content);
    Open(4);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].toStdString(), "The file \"" + Bnb().string() +
                                                      "\" is too large to be a token list (more than 4 MiB). "
                                                      "Nothing was read.");
    EXPECT_EQ(form->CheckListBoxTokens->count(), 0);
    AddAfterAFailedReadAndClose();
    // The file is left byte for byte as written, although it starts with a valid token line.
    EXPECT_EQ(ReadRaw(Bnb()), content);
}
