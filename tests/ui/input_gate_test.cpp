// What becomes of the user's input while a handler lets the queue run or a call is
// waited for: a box that opens meanwhile takes its keys and clicks and the program's own
// closes; input held during a device wait is carried out after the handler, in order;
// the program can close a window the user cannot close during a wait.
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/UiTestSupport.h"
#include "ui/BackgroundCall.h"
#include "ui/InputGate.h"

namespace {

// A box shown as the windows show their messages, by a timer that fires in whatever loop
// runs next.
void OpenBoxSoon() {
    QTimer::singleShot(0, [] { Dialogs().Message(QStringLiteral("Box")); });
}

}  // namespace

// A box opened by a timer inside a plain queue run, inside a handler's queue run and during
// a call's wait takes Enter, a click on its button and the program's own done(): each closes
// it at once.
TEST(InputGate, ABoxOpenedDuringARunTakesItsKeysAndClicks) {
    TestApp();
    TRealDialogs realBoxes;
    TInputWindow w;
    TQtMessagePump pump;
    bool handlerOpensBox = false;
    QObject::connect(w.button, &QPushButton::clicked, [&] {
        if (!handlerOpensBox) return;
        OpenBoxSoon();
        pump.ProcessMessages();
    });
    struct Context {
        const char* name;
        std::function<void(const std::atomic<bool>& answered)> run;
    } contexts[] = {
        {"a plain queue run",
         [&](const std::atomic<bool>&) {
             OpenBoxSoon();
             pump.ProcessMessages();
         }},
        {"a handler's queue run",
         [&](const std::atomic<bool>&) {
             handlerOpensBox = true;
             ClickAsTheUser(w.button);
             handlerOpensBox = false;
         }},
        {"a call's wait",
         [&](const std::atomic<bool>& answered) {
             OpenBoxSoon();
             const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             RunOffWindowThread([&] {
                 while (!answered && std::chrono::steady_clock::now() < bound)
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
             });
         }},
    };
    const struct {
        const char* name;
        TBoxAnswerer::TAnswer answer;
    } answers[] = {{"Enter", TBoxAnswerer::TAnswer::Enter},
                   {"a click on its button", TBoxAnswerer::TAnswer::Click},
                   {"done()", TBoxAnswerer::TAnswer::Done}};
    for (const Context& context : contexts) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(context.name) + ", " + a.name);
            std::atomic<bool> answered{false};
            bool insideRun = false;
            TBoxAnswerer answerer(a.answer);
            answerer.onBox = [&](QMessageBox&) {
                insideRun = InputRunActive();
                answered = true;
            };
            context.run(answered);
            EXPECT_EQ(answerer.texts, std::vector<QString>{"Box"});
            EXPECT_EQ(answerer.dead, 0) << "the box did not close";
            EXPECT_TRUE(insideRun);
        }
    }
}

// Inside a device wait (THoldInput) the keys and clicks that come while the queue runs are
// held: none is carried out inside the handler, and all are carried out afterwards from
// the event loop, in the order given, also before a key that comes once the handler has
// ended but before the loop has carried out what was held.
TEST(InputGate, InputHeldDuringADeviceWaitIsCarriedOutAfterwardsInOrder) {
    TestApp();
    TInputWindow w;
    TQtMessagePump pump;
    w.button->setFocusPolicy(Qt::NoFocus);  // the keys stay with the edit
    w.edit->setFocus();
    std::vector<std::string> done;
    int insideHandler = 0;
    bool inHandler = false;
    QObject::connect(w.button, &QPushButton::clicked, [&] {
        done.push_back("click");
        insideHandler += inHandler;
    });
    QObject::connect(w.edit, &QLineEdit::textEdited, [&](const QString& text) {
        done.push_back(text.toStdString());
        insideHandler += inHandler;
    });
    {
        const THoldInput hold;
        inHandler = true;
        QueueText(w.edit, "ab");
        pump.ProcessMessages();
        QueueKey(w.edit, Qt::Key_Backspace);
        QueueClick(w.button);
        QueueClick(w.edit);  // elsewhere: each click keeps its own place
        QueueText(w.edit, "c");
        pump.ProcessMessages();
        EXPECT_TRUE(done.empty());
        inHandler = false;
    }
    KeyAsTheUser(w.edit, Qt::Key_D, QStringLiteral("d"));
    QCoreApplication::processEvents();
    EXPECT_EQ(done, (std::vector<std::string>{"a", "ab", "a", "click", "ac", "acd"}));
    EXPECT_EQ(insideHandler, 0);
    EXPECT_EQ(w.edit->text(), "acd");
}

// During a wait that lets no close through, the title bar's close is refused, but the
// program's own close(), done() and hide() close their windows.
TEST(InputGate, TheProgramClosesItsWindowsDuringAWait) {
    TestApp();
    TInputWindow w;
    QDialog dialog;
    dialog.setGeometry(200, 200, 200, 100);
    const struct {
        const char* name;
        QWidget* window;
        std::function<void()> close;
        bool closes;
    } rows[] = {
        {"the title bar", &w.window, [&] { CloseAsTheUser(w.window); }, false},
        {"close()", &w.window, [&] { w.window.close(); }, true},
        {"done()", &dialog, [&] { dialog.done(QDialog::Accepted); }, true},
        {"hide()", &w.window, [&] { w.window.hide(); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.window->show();
        QCoreApplication::processEvents();
        std::atomic<bool> closed{false};
        QTimer::singleShot(0, [&] {
            row.close();
            closed = true;
        });
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        RunOffWindowThread([&] {
            while (!closed && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(row.window->isVisible(), !row.closes);
    }
}
