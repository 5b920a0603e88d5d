#pragma once
// Shared pieces of the window tests: the application object, dialogs answered by the
// test, a message pump that never sleeps, and a fixture that creates the windows in a
// temporary data folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QImage>
#include <QLocale>
#include <QUrl>
#include <QWindow>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/DUroz.h"
#include "app/NetGeneration.h"
#include "app/Startup.h"
#include "app/UnitKeyList.h"
#include "app/UnitProgress.h"
#include "platform/MessagePump.h"
#include "platform/Settings.h"
#include "tests/support/TempDir.h"
#include "ui/Dialogs.h"
#include "ui/GeneratorLink.h"

// The application object of the test program: made on first use, destroyed by the
// global test environment (tests/support/QtTestEnvironment.cpp) before static objects go.
inline QApplication*& TestAppPointer() {
    static QApplication* app = nullptr;
    return app;
}
inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (!TestAppPointer()) TestAppPointer() = new QApplication(argc, argv);
    return *TestAppPointer();
}

// Answers every question as told and records what was asked.
class TFakeDialogs : public IDialogs {
public:
    int okBackAnswer = 1;
    std::optional<int> keyCount = 3;
    std::deque<bool> yesNoAnswers;  // front first; empty: No
    std::vector<QString> okBackTexts;
    std::vector<QString> messages;
    std::vector<QString> warnings;
    std::vector<QDialog*> modal;
    int countQuestions = 0;
    bool openUrlAnswer = false;
    std::vector<QString> openedUrls;
    std::function<void(QDialog&)> onModal;

    int OkBack(const QString& message) override {
        okBackTexts.push_back(message);
        return okBackAnswer;
    }
    void Message(const QString& message) override { messages.push_back(message); }
    bool WarningYesNo(const QString& message) override {
        warnings.push_back(message);
        if (yesNoAnswers.empty()) return false;
        bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    std::optional<int> AskKeyCount() override {
        ++countQuestions;
        return keyCount;
    }
    int ExecModal(QDialog& dialog) override {
        modal.push_back(&dialog);
        if (onModal) onModal(dialog);
        return 0;
    }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    // Nothing is ever opened: the address is recorded and openUrlAnswer returned.
    bool OpenUrl(const QUrl& url) override {
        openedUrls.push_back(url.toString());
        return openUrlAnswer;
    }
};

// Lets the Qt queue run (so windows really show) but never sleeps; counts both.
// onProcess, when set, runs first on every turn (what the user does while a handler
// lets the queue run).
class TCountingPump : public zd::IMessagePump {
public:
    int processed = 0;
    std::vector<int> sleeps;
    std::function<void()> onProcess;
    void ProcessMessages() override {
        ++processed;
        if (onProcess) onProcess();
        QCoreApplication::processEvents();
    }
    void Sleep(int ms) override { sleeps.push_back(ms); }
};

// Closes a shown window as its title bar's close button does: the window system's close
// reaches the window as user input (a spontaneous close event), and the window decides.
inline void CloseAsTheUser(QWidget& window) {
    QCloseEvent close;
    QCoreApplication::sendEvent(window.windowHandle(), &close);
}

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        home_ = std::make_unique<TempDir>();
        env_ = std::make_unique<ScopedEnv>("ZAVIRUDUZA_HOME", home_->path().string());
        zd::Settings::Instance().Reload();
        QLocale::setDefault(QLocale::c());
        dialogs = std::make_shared<TFakeDialogs>();
        pump = std::make_shared<TCountingPump>();
        SetDialogs(dialogs);
        previousPump_ = zd::SetMessagePump(pump);
        CreateWindows();
    }
    void TearDown() override {
        DestroyWindows();
        SetDialogs(nullptr);
        SetGeneratorLink(nullptr);
        SetNetRndHooks({});
        zd::SetMessagePump(previousPump_);
        QLocale::setDefault(QLocale::c());
        env_.reset();
        zd::Settings::Instance().Reload();
        home_.reset();
    }

    // Renders a widget (with its parent's background beneath) into an image.
    static QImage Render(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::shared_ptr<TFakeDialogs> dialogs;
    std::shared_ptr<TCountingPump> pump;

private:
    std::unique_ptr<TempDir> home_;
    std::unique_ptr<ScopedEnv> env_;
    std::shared_ptr<zd::IMessagePump> previousPump_;
};

inline const std::string kSampleKey = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
