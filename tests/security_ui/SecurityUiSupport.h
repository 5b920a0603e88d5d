/*
 * One QApplication is shared by the whole test program, together with two fakes that stand in for
 * the application's dialogs and the security dialogs, and a fixture that builds the windows inside
 * a temporary data folder. SetUp runs in a fixed order: it creates the application, points
 * ZAVIRUDUZA_HOME at a fresh temporary folder, reloads the settings, sets the C locale, installs
 * both fakes and then creates the windows. TearDown undoes these steps in reverse order, so the
 * settings are reloaded only after the variable is restored and the folder is deleted last. Tests
 * drive the real windows and then check what the fakes recorded.
 */
#pragma once
// Shared pieces of the password-window and key-file tests: the application object, the
// application's dialogs and the security dialogs answered by the test, and a fixture that
// creates the windows in a temporary data folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/DUroz.h"
#include "app/Startup.h"
#include "app/UnitKeyList.h"
#include "platform/Settings.h"
#include "security/ui/PasswordForms.h"
#include "security/ui/SecurityDialogs.h"
#include "tests/support/TempDir.h"
#include "ui/Dialogs.h"

// The function-local static is the single owner slot. SecurityTestApp fills it on its first call,
// and the global test environment deletes the object after the last test and sets the slot back to
// null.
inline QApplication*& SecurityTestAppPointer() {
    static QApplication* app = nullptr;
    return app;
}
// argc and argv are static because QApplication keeps references to them for its whole lifetime.
// The application is created only once, on the first call, so every fixture after that reuses it.
inline QApplication& SecurityTestApp() {
    static int argc = 1;
    static char name[] = "security_ui_tests";
    static char* argv[] = {name, nullptr};
    if (!SecurityTestAppPointer()) SecurityTestAppPointer() = new QApplication(argc, argv);
    return *SecurityTestAppPointer();
}

// Records messages; modal windows (the key list) are recorded and return at once.
class TRecordingDialogs : public IDialogs {
public:
    std::vector<QString> messages;
    std::vector<QDialog*> modal;
    // Every call returns the fixed value 2, whatever the text.
    int OkBack(const QString&) override { return 2; }
    void Message(const QString& message) override { messages.push_back(message); }
    bool WarningYesNo(const QString&) override { return false; }
    std::optional<int> AskKeyCount() override { return std::nullopt; }
    // No event loop runs. The dialog is only recorded and 0 is returned at once, so a test can
    // check which window would have been shown without blocking.
    int ExecModal(QDialog& dialog) override {
        modal.push_back(&dialog);
        return 0;
    }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool OpenUrl(const QUrl&) override { return false; }
};

// Answers the questions and file dialogs as told; a password window is filled with the
// password (both edits of the creation window) and its own button is pressed, so the
// windows' real rules run.
class TFakeSecurityDialogs : public ISecurityDialogs {
public:
    // Answers are taken from the front. Once the queue is empty, every further question is
    // answered Yes.
    std::deque<bool> confirmAnswers;  // front first; empty: Yes
    std::vector<QString> confirmTexts;
    QString password;
    bool refusePassword = false;
    struct TShown {
        QString kind, label;
        int mode;
    };
    std::vector<TShown> passwordWindows;
    QString savePath, openPath;
    int saveDialogs = 0, openDialogs = 0;

    bool ConfirmYesCancel(const QString& message) override {
        confirmTexts.push_back(message);
        if (confirmAnswers.empty()) return true;
        bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    // The window's dynamic type tells the creation window from the input window. The window must
    // be the global instance, and its kind, label and mode are recorded. Clicking the window's own
    // button lets its checks decide the result. If a check refuses the password, the window stays
    // open and result() is not Accepted. Any other window type is not touched, and its current
    // result is returned.
    int ExecPasswordWindow(QDialog& window) override {
        if (auto* create = dynamic_cast<TPassCreateForm*>(&window)) {
            EXPECT_EQ(PassCreateForm, create);
            passwordWindows.push_back({"create", create->LabelMessage->text(), create->Mode()});
            if (refusePassword) return QDialog::Rejected;
            create->Edit1->setText(password);
            create->Edit2->setText(password);
            create->ButtonCreatePass->click();
        } else if (auto* input = dynamic_cast<TPassInputForm*>(&window)) {
            EXPECT_EQ(PassInputForm, input);
            passwordWindows.push_back({"input", input->LabelMessage->text(), input->Mode()});
            if (refusePassword) return QDialog::Rejected;
            input->Edit1->setText(password);
            input->ButtonOk->click();
        }
        return window.result();
    }
    // Each call is counted. An empty path acts like a cancelled dialog.
    QString SaveKeyFileName(IMainWindow*, QWidget*) override {
        ++saveDialogs;
        return savePath;
    }
    QString OpenKeyFileName(IMainWindow*, QWidget*) override {
        ++openDialogs;
        return openPath;
    }
};

class SecurityWindowsTest : public ::testing::Test {
protected:
    // CreateWindows has to come last, after the environment, settings, locale and both fakes are
    // in place, because the windows are built under them.
    void SetUp() override {
        SecurityTestApp();
        home_ = std::make_unique<TempDir>();
        env_ = std::make_unique<ScopedEnv>("ZAVIRUDUZA_HOME", home_->path().string());
        zd::Settings::Instance().Reload();
        QLocale::setDefault(QLocale::c());
        dialogs = std::make_shared<TRecordingDialogs>();
        security = std::make_shared<TFakeSecurityDialogs>();
        SetDialogs(dialogs);
        SetSecurityDialogs(security);
        CreateWindows();
    }
    // The windows are destroyed before the fakes are removed, and the settings are reloaded only
    // after the environment variable is restored, so the next test starts from the real
    // configuration.
    void TearDown() override {
        DestroyWindows();
        SetSecurityDialogs(nullptr);
        SetDialogs(nullptr);
        QLocale::setDefault(QLocale::c());
        env_.reset();
        zd::Settings::Instance().Reload();
        home_.reset();
    }
    const std::filesystem::path& Home() const { return home_->path(); }

    // A single synthetic Return press (with no release) is delivered synchronously through
    // sendEvent, bypassing the event queue.
    static void PressEnter(QWidget* widget) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(widget, &press);
    }

    std::shared_ptr<TRecordingDialogs> dialogs;
    std::shared_ptr<TFakeSecurityDialogs> security;

private:
    std::unique_ptr<TempDir> home_;
    std::unique_ptr<ScopedEnv> env_;
};
