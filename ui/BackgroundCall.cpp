#include "ui/BackgroundCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>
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

// Which window-system closes an input blocker lets through.
enum class TCloses { Drop, OfClosable, All };

// Drops user input for every object of the window thread while it is installed, but for
// the closes it lets through: none, a close of the closable window (the widget, or the
// window-system window that carries it), or a close of any window. Blockers nest: an
// event passes only when every blocker installed lets it through.
class TInputBlocker : public QObject {
public:
    TInputBlocker(TCloses closes, QWidget* closable) : closes_(closes), closable_(closable) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TInputBlocker() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsUserInput(*event)) return false;
        if (event->type() == QEvent::Close && LetsCloseThrough(watched)) return false;
        event->ignore();
        return true;
    }

private:
    bool LetsCloseThrough(QObject* watched) const {
        switch (closes_) {
            case TCloses::All: return true;
            case TCloses::OfClosable:
                return closable_ && (watched == closable_ || watched == closable_->windowHandle());
            case TCloses::Drop: return false;
        }
        return false;
    }

    TCloses closes_;
    QPointer<QWidget> closable_;
};

}  // namespace

bool BackgroundCallRunning() { return g_running.load() > 0; }

void RunOffWindowThread(const std::function<void()>& work, QWidget* closable) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }

    ++g_running;
    struct Running {
        ~Running() { --g_running; }
    } running;
    TInputBlocker blocker(closable ? TCloses::OfClosable : TCloses::Drop, closable);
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

void ProcessEventsWithoutInput() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    TInputBlocker blocker(TCloses::All, nullptr);
    QCoreApplication::processEvents();
}
