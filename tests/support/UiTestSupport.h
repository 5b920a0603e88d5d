#pragma once
// Shared pieces of the window tests: the application object, dialogs answered by the
// test, a message pump that never sleeps, and a fixture that creates the windows in a
// temporary data folder.
#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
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
#include "ui/QtMessagePump.h"

// QtGui's entry for input from the window system, as QTest declares it.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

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

// Lets the Qt queue run as the windows' pump does (so windows really show, and the user's
// input waiting in the queue is kept out of the handler) but never sleeps; counts both.
// onProcess, when set, runs first on every turn (what comes while a handler lets the
// queue run: a click queued with QueueClick, or something the test does right there).
// depth is above 0 while a handler lets the queue run.
class TCountingPump : public TQtMessagePump {
public:
    int processed = 0;
    int depth = 0;
    std::vector<int> sleeps;
    std::function<void()> onProcess;
    void ProcessMessages() override {
        ++processed;
        if (onProcess) onProcess();
        ++depth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{depth};
        TQtMessagePump::ProcessMessages();
    }
    void Sleep(int ms) override { sleeps.push_back(ms); }
};

// Closes a shown window as its title bar's close button does: the window system's close
// reaches the window's window-system window as a spontaneous close event, which Qt hands
// on to the widget (spontaneous too, as only the window system's closes are), and the
// window decides. It goes through the application's notify, as QTest's input does:
// QCoreApplication::sendEvent would mark it the program's own on the way.
inline void CloseAsTheUser(QWidget& window) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(window.windowHandle(), &close);
}

// The user's input as the window system gives it: through QtGui's entry (as QTest does
// for windows) to the window-system window of the widget's window, which hands it to the
// widget under the pointer or with the focus, as it does with real input. Carried out at
// once.

// A click in the middle of widget: the pointer moves there, presses and releases. It is
// never taken as the second click of a double click.
inline void ClickAsTheUser(QWidget* widget) {
    // The clock of these clicks: a second apart, well beyond any double-click interval.
    static int timestamp = 0;
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    const QPointF at = widget->mapTo(top, QPointF(widget->width() / 2.0, widget->height() / 2.0));
    const QPointF global = top->mapToGlobal(at);
    timestamp += 1000;
    qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier, timestamp);
    qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                        timestamp);
    qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                        timestamp + 1);
}

// A double click in the middle of widget, as the window system gives it: the second press
// comes 100 ms after the first one, at the same place, and Qt takes it for a double click
// (it sends the press and then a double-click event). First() gives the first click at
// once; QueueSecond() posts the second one, to come when the queue next runs.
class TDoubleClick {
public:
    explicit TDoubleClick(QWidget* widget) : widget_(widget) {
        // Far from ClickAsTheUser's clock, so that no click of another test pairs with these.
        static int clock = 1500000000;
        clock += 100000;
        time_ = clock;
    }
    void First() const {
        Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, time_);
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, time_);
        Mouse(QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton, time_ + 10);
    }
    void QueueSecond() const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, target = QPointer<QWidget>(widget_)] {
                if (!target) return;
                Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, time_ + 100);
                Mouse(QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton, time_ + 110);
            },
            Qt::QueuedConnection);
    }

private:
    void Mouse(QEvent::Type type, Qt::MouseButtons state, Qt::MouseButton button, int timestamp) const {
        QWidget* top = widget_->window();
        const QPointF at = widget_->mapTo(top, QPointF(widget_->width() / 2.0, widget_->height() / 2.0));
        qt_handleMouseEvent(top->windowHandle(), at, top->mapToGlobal(at), state, button, type, Qt::NoModifier,
                            timestamp);
    }

    QWidget* widget_;
    int time_ = 0;
};

// A double click on the main window's "Generate" (shown first), counting the runs its
// clicks start. GiveSecond() posts the second click, once.
struct TGenerateDoubleClick {
    int runs = 0;
    bool secondGiven = false;
    TDoubleClick click{DIruru->Button1};
    TGenerateDoubleClick() {
        DIruru->show();
        QCoreApplication::processEvents();
        QObject::connect(DIruru->Button1, &QPushButton::clicked, [this] { ++runs; });
    }
    void GiveSecond() {
        if (secondGiven) return;
        secondGiven = true;
        click.QueueSecond();
    }
};

// One key (a press and a release) for the focus widget of widget's window: a character,
// or a key such as Qt::Key_Backspace with an empty text.
inline void KeyAsTheUser(QWidget* widget, int key, const QString& text = QString(),
                         Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWindow* window = widget->window()->windowHandle();
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text, false, 1);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text, false, 1);
}

// Queues a click on widget as the window system queues one: it comes when the queue next
// runs (ClickAsTheUser from there).
inline void QueueClick(QWidget* widget) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target = QPointer<QWidget>(widget)] {
            if (target) ClickAsTheUser(target);
        },
        Qt::QueuedConnection);
}

// Queues one key for widget, which has the focus of its window (KeyAsTheUser when the
// queue next runs).
inline void QueueKey(QWidget* widget, int key, const QString& text = QString(),
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target = QPointer<QWidget>(widget), key, text, modifiers] {
            if (target) KeyAsTheUser(target, key, text, modifiers);
        },
        Qt::QueuedConnection);
}

// Queues text, one key a character.
inline void QueueText(QWidget* widget, const QString& text) {
    for (QChar c : text) QueueKey(widget, c.toUpper().unicode(), QString(c));
}

// The real boxes and dialogs for the life of the scope, in place of the ones the test had.
class TRealDialogs {
public:
    TRealDialogs() : previous_(SetDialogs(nullptr)) {}
    ~TRealDialogs() { SetDialogs(previous_); }
    TRealDialogs(const TRealDialogs&) = delete;
    TRealDialogs& operator=(const TRealDialogs&) = delete;

private:
    std::shared_ptr<IDialogs> previous_;
};

// Answers every message box that opens while it lives, as the user does, or as the program
// closes its own windows: Enter, a click on the button captioned clickOn (when empty, the
// default button, else the accepting one), both through the window system's entry, or
// the box's done(). It looks every few milliseconds from whatever loop runs (the box's own
// while it is open).
// The input is delivered at once, so a box still shown afterwards did not take it: it is
// counted as dead and hidden, so that the test goes on.
class TBoxAnswerer {
public:
    enum class TAnswer { Enter, Click, Done };

    std::vector<QString> texts;  // of the boxes answered, in turn
    int dead = 0;                // boxes the answer did not close
    // Runs as each box is found, before it is answered (what the test notes of the moment).
    std::function<void(QMessageBox&)> onBox;

    explicit TBoxAnswerer(TAnswer answer, QString clickOn = QString()) : answer_(answer), clickOn_(std::move(clickOn)) {
        poll_.setInterval(2);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Look(); });
        poll_.start();
    }

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == answered_) return;
        answered_ = box;
        texts.push_back(box->text());
        if (onBox) onBox(*box);
        switch (answer_) {
            case TAnswer::Enter: KeyAsTheUser(box, Qt::Key_Return); break;
            case TAnswer::Click: {
                QAbstractButton* button = box->defaultButton();
                for (QAbstractButton* b : box->buttons()) {
                    if (clickOn_.isEmpty() ? !button && box->buttonRole(b) == QMessageBox::AcceptRole
                                           : b->text() == clickOn_)
                        button = b;
                }
                if (button) ClickAsTheUser(button);
                break;
            }
            case TAnswer::Done: box->done(QMessageBox::Ok); break;
        }
        if (box->isVisible()) {
            ++dead;
            box->hide();
        }
    }

    TAnswer answer_;
    QString clickOn_;
    QPointer<QMessageBox> answered_;
    QTimer poll_;
};

// A shown window with a button (its clicks counted) and a line edit, for tests of what
// input reaches.
struct TInputWindow {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Press"), &window);
    QLineEdit* edit = new QLineEdit(&window);
    int clicks = 0;
    TInputWindow() {
        window.setGeometry(100, 100, 300, 120);
        button->setGeometry(10, 10, 100, 30);
        edit->setGeometry(120, 10, 150, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        QCoreApplication::processEvents();
    }
};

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
