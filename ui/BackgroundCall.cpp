#include "ui/BackgroundCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

std::atomic<int> g_running{0};

bool IsUserInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return true;
        // A close asked for by the window system (the title bar's button); closes made
        // by the program itself are not input.
        case QEvent::Close: return event.spontaneous();
        default: return false;
    }
}

// Drops user input for every object of the window thread while it is installed.
class TInputBlocker : public QObject {
public:
    TInputBlocker() { QCoreApplication::instance()->installEventFilter(this); }
    ~TInputBlocker() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!IsUserInput(*event)) return false;
        event->ignore();
        return true;
    }
};

}  // namespace

bool BackgroundCallRunning() { return g_running.load() > 0; }

void RunOffWindowThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }

    ++g_running;
    struct Running {
        ~Running() { --g_running; }
    } running;
    TInputBlocker blocker;
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        // Wakes the loop below; if it has not started yet, the queued quit ends it at once.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!done) loop.exec();
    // The loop also ends when the application is told to quit; the call is then waited
    // for without the queue running.
    worker.join();
}
