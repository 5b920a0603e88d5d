// What becomes of the user's input while a handler lets the queue run or a call is
// waited for: a box that opens meanwhile takes its keys and clicks and the program's own
// closes; input held during a handler is carried out after it, in order, also to windows
// that held input opened; a press gets its release; held clicks keep their place; the
// program can close a window the user cannot close during a wait.
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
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

// Counts the events of one type that reach an object.
struct TEventCounter : QObject {
    QEvent::Type type;
    int* count;
    TEventCounter(QObject* target, QEvent::Type t, int* c) : type(t), count(c) { target->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type) ++*count;
        return false;
    }
};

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

// The keys and clicks that come while a handler lets the queue run are held: none is
// carried out inside the handler, and all are carried out afterwards from the event loop,
// in the order given, also before a key that comes once the handler has ended but before
// the loop has carried out what was held.
TEST(InputGate, InputHeldDuringAHandlerIsCarriedOutAfterwardsInOrder) {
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

namespace {

// A handler that lets the queue run once, as a device read does: what `during` gives comes
// while the queue runs.
void Read(TQtMessagePump& pump, const std::function<void()>& during) {
    if (during) during();
    pump.ProcessMessages();
}

// A clock for the events the tests give with MouseAsTheUser, far from ClickAsTheUser's (a
// press close to an earlier one in place and time would be taken for a double click).
int Clock(int offset) { return 2000000000 + offset; }

// A mouse event at the middle of widget, through the window system's entry, with the given
// clock.
void MouseAsTheUser(QWidget* widget, QEvent::Type type, Qt::MouseButtons state, Qt::MouseButton button, int timestamp) {
    QWidget* top = widget->window();
    const QPointF at = widget->mapTo(top, QPointF(widget->width() / 2.0, widget->height() / 2.0));
    qt_handleMouseEvent(top->windowHandle(), at, top->mapToGlobal(at), state, button, type, Qt::NoModifier, timestamp);
}

// Input-method text as the platform's input context gives it: to the focus object of the
// moment.
void TextAsTheInputMethod(const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    if (QObject* focus = QGuiApplication::focusObject()) QCoreApplication::sendEvent(focus, &commit);
}

// The active modal window, once it is shown.
QWidget* ActiveModal() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() ? modal : nullptr;
}

// A fault's bound: a window that never gets the input it waits for is hidden after a
// while, so that the test goes on (and fails).
struct TBound {
    bool hit = false;
    QTimer timer;
    explicit TBound(int ms = 30000) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* modal = ActiveModal()) {
                hit = true;
                modal->hide();
            }
        });
        timer.start(ms);
    }
};

// A second button in a TInputWindow, below the first, its clicks counted.
struct TOtherButton {
    QPushButton* button;
    int clicks = 0;
    explicit TOtherButton(TInputWindow& w) : button(new QPushButton(QStringLiteral("Other"), &w.window)) {
        button->setGeometry(10, 60, 100, 30);
        button->show();
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
};

// Opens a box; while it is open, a timer lets the queue run and Enter comes during that
// run. True when the box took the Enter (it closed without the fault's bound).
bool BoxTakesEnterDuringATimersRun(TQtMessagePump& pump) {
    QTimer::singleShot(0, [&pump] {
        if (QWidget* box = ActiveModal()) QueueKey(box, Qt::Key_Return);
        pump.ProcessMessages();
    });
    TBound bound;
    Dialogs().Message(QStringLiteral("Box"));
    return !bound.hit;
}

// A modal dialog with a text field, opened by a click on a window's button that is given
// during a read (held, then carried out from the event loop).
struct TDialogOpenedByAHeldClick {
    TInputWindow w;
    QDialog dialog;
    QLineEdit* edit = new QLineEdit(&dialog);
    bool opened = false;
    TDialogOpenedByAHeldClick() {
        dialog.setGeometry(200, 200, 200, 80);
        edit->setGeometry(10, 10, 150, 30);
        QObject::connect(w.button, &QPushButton::clicked, &dialog, [this] {
            opened = true;
            dialog.exec();
        });
    }
    // Gives the click and, while the dialog is open, lets reads keep coming: onTick runs
    // every millisecond, from the dialog's loop. Returns once the dialog has closed; false
    // when it never opened or the fault's bound had to close it.
    bool Run(TQtMessagePump& pump, const std::function<void()>& onTick) {
        QTimer stream;
        stream.setInterval(1);
        QObject::connect(&stream, &QTimer::timeout, onTick);
        Read(pump, [this] { QueueClick(w.button); });
        stream.start();
        TBound bound;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while ((!opened || dialog.isVisible()) && std::chrono::steady_clock::now() < limit)
            QCoreApplication::processEvents();
        return opened && !bound.hit;
    }
};

}  // namespace

// Roads of held input that were seen lost or overtaken. The user's input during a handler
// reaches its window, in the order given, also when a box or a window that the held input
// itself opened waits for it; a press gets its release; text follows the focus that held
// clicks set. Input is not carried out where it would repeat a running handler (a second
// click on its button) or into a window that has gone, nor inside a replayed click's
// handler.
TEST(InputGate, HeldInputReachesItsWindowInOrder) {
    TestApp();
    TRealDialogs realBoxes;
    TQtMessagePump pump;
    const struct {
        const char* name;
        std::function<void()> run;
    } rows[] = {
        {"a box opened by a handler that holds input, Enter during a timer's run",
         [&] {
             TInputWindow w;
             // The handler lets the queue run (a click for its window is held until it
             // ends), then opens a box; while the box is open, a timer lets the queue run
             // and Enter comes during that run.
             Read(pump, [&] { QueueClick(w.button); });
             EXPECT_TRUE(BoxTakesEnterDuringATimersRun(pump));
             EXPECT_EQ(w.clicks, 0) << "the click ran inside the handler";
             QCoreApplication::processEvents();
             EXPECT_EQ(w.clicks, 1) << "the click was lost";
         }},
        {"a box open when a timer's run begins, Enter during that run",
         [&] { EXPECT_TRUE(BoxTakesEnterDuringATimersRun(pump)); }},
        {"a window opened by a replayed click, Escape during a read",
         [&] {
             TDialogOpenedByAHeldClick opened;
             int escapesInsideARun = 0;
             bool given = false;
             QObject::connect(&opened.dialog, &QDialog::rejected, [&] { escapesInsideARun += InputRunActive(); });
             const bool closed = opened.Run(pump, [&] {
                 Read(pump, [&] {
                     if (given || !opened.dialog.isVisible()) return;
                     given = true;
                     QueueKey(&opened.dialog, Qt::Key_Escape);
                 });
             });
             EXPECT_TRUE(given) << "the dialog never opened";
             EXPECT_TRUE(closed) << "the dialog did not take Escape";
             EXPECT_EQ(opened.dialog.result(), QDialog::Rejected);
             EXPECT_EQ(escapesInsideARun, 0);
         }},
        {"a window opened by a replayed click, \"a\" during a read and \"b\" between reads",
         [&] {
             TDialogOpenedByAHeldClick opened;
             int step = 0;
             QString text;
             const bool closed = opened.Run(pump, [&] {
                 if (!opened.dialog.isVisible()) {
                     Read(pump, nullptr);
                     return;
                 }
                 if (step == 0) {
                     step = 1;
                     opened.edit->setFocus();
                     Read(pump, [&] { QueueText(opened.edit, "a"); });
                     KeyAsTheUser(opened.edit, Qt::Key_B, QStringLiteral("b"));
                 } else if (opened.edit->text().size() >= 2 || ++step > 2000) {
                     text = opened.edit->text();
                     opened.dialog.done(QDialog::Accepted);
                 } else {
                     Read(pump, nullptr);
                 }
             });
             EXPECT_TRUE(closed);
             EXPECT_EQ(text, "ab");
         }},
        {"a release during a dropping run after a press that got through",
         [&] {
             TInputWindow w;
             int movesAtEdit = 0;
             w.edit->setMouseTracking(true);
             TEventCounter moves(w.edit, QEvent::MouseMove, &movesAtEdit);
             MouseAsTheUser(w.button, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Clock(1000));
             MouseAsTheUser(w.button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Clock(1000));
             ASSERT_TRUE(w.button->isDown());
             {
                 const TDropInput drop;
                 Read(pump, [&] {
                     QMetaObject::invokeMethod(
                         &w.window,
                         [&] {
                             MouseAsTheUser(w.button, QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton,
                                            Clock(1100));
                         },
                         Qt::QueuedConnection);
                 });
                 EXPECT_FALSE(w.button->isDown()) << "the button stayed pressed";
             }
             QCoreApplication::processEvents();
             EXPECT_EQ(w.clicks, 0);
             MouseAsTheUser(w.edit, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Clock(1200));
             EXPECT_GT(movesAtEdit, 0) << "the pointer stayed with the button";
         }},
        {"a release during a holding run after a press that got through",
         [&] {
             TInputWindow w;
             MouseAsTheUser(w.button, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Clock(2000));
             MouseAsTheUser(w.button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Clock(2000));
             Read(pump, [&] {
                 QMetaObject::invokeMethod(
                     &w.window,
                     [&] {
                         MouseAsTheUser(w.button, QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton,
                                        Clock(2100));
                     },
                     Qt::QueuedConnection);
             });
             EXPECT_FALSE(w.button->isDown()) << "the button stayed pressed";
             EXPECT_EQ(w.clicks, 0) << "the click ran inside the handler";
             QCoreApplication::processEvents();
             EXPECT_EQ(w.clicks, 1) << "the click was lost";
         }},
        {"a second click on a button whose handler lets the queue run, and a click on another one",
         [&] {
             TInputWindow w;
             TOtherButton other(w);
             bool running = false, given = false;
             int inside = 0;
             QObject::connect(other.button, &QPushButton::clicked, [&] { inside += running; });
             QObject::connect(w.button, &QPushButton::clicked, [&] {
                 inside += running;
                 running = true;
                 Read(pump, [&] {
                     if (given) return;
                     given = true;
                     QueueClick(w.button);
                     QueueClick(other.button);
                 });
                 running = false;
             });
             ClickAsTheUser(w.button);
             QCoreApplication::processEvents();
             EXPECT_EQ(w.clicks, 1) << "the second click repeated the handler";
             EXPECT_EQ(other.clicks, 1) << "the click on the other button was lost";
             EXPECT_EQ(inside, 0);
         }},
        {"a click given while a replayed click's handler lets the queue run",
         [&] {
             TInputWindow w;
             TOtherButton other(w);
             bool running = false;
             int inside = 0;
             QObject::connect(other.button, &QPushButton::clicked, [&] { inside += running; });
             QObject::connect(w.button, &QPushButton::clicked, [&] {
                 running = true;
                 Read(pump, [&] { QueueClick(other.button); });
                 running = false;
             });
             Read(pump, [&] { QueueClick(w.button); });
             QCoreApplication::processEvents();
             EXPECT_EQ(w.clicks, 1);
             EXPECT_EQ(other.clicks, 1) << "the click was lost";
             EXPECT_EQ(inside, 0) << "the click ran inside the replayed click's handler";
         }},
        {"a click held for a window that is hidden before it is carried out",
         [&] {
             TInputWindow w;
             Read(pump, [&] { QueueClick(w.button); });
             w.window.hide();
             QCoreApplication::processEvents();
             EXPECT_EQ(w.clicks, 0) << "the click was carried out into the hidden window";
         }},
        {"input-method text after a held click",
         [&] {
             TInputWindow w;
             auto* second = new QLineEdit(&w.window);
             second->setGeometry(120, 60, 150, 30);
             second->show();
             w.window.activateWindow();  // the input method writes to the active window
             w.edit->setFocus();
             QCoreApplication::processEvents();
             Read(pump, [&] {
                 QueueClick(second);
                 QMetaObject::invokeMethod(
                     &w.window, [] { TextAsTheInputMethod(QStringLiteral("\u00e9")); }, Qt::QueuedConnection);
                 QueueKey(second, Qt::Key_X, QStringLiteral("x"));
             });
             QCoreApplication::processEvents();
             EXPECT_EQ(w.edit->text(), "");
             EXPECT_EQ(second->text(), QStringLiteral("\u00e9x"));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.run();
        QCoreApplication::processEvents();
    }
}

// Held mouse events keep their own place: a click held during a handler, then the pointer
// moved elsewhere, still clicks where it was given. The click's press and release come in
// one millisecond of the window system's clock: the pointing device then still shares its
// point with the release it made, and moves that point on with the next event.
TEST(InputGate, AHeldClickKeepsItsPlace) {
    TestApp();
    TInputWindow w;
    TQtMessagePump pump;
    Read(pump, [&] {
        QMetaObject::invokeMethod(
            &w.window,
            [&] {
                MouseAsTheUser(w.button, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Clock(5000));
                MouseAsTheUser(w.button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Clock(5000));
                MouseAsTheUser(w.button, QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton, Clock(5000));
                MouseAsTheUser(w.edit, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Clock(5001));
            },
            Qt::QueuedConnection);
    });
    EXPECT_EQ(w.clicks, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.clicks, 1);
}
