#include "ui/BackgroundCall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <thread>

#include "ui/InputGate.h"

namespace {

std::atomic<int> g_running{0};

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
    TInputRun run(closable ? TCloses::OfClosable : TCloses::Drop, closable);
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
    TInputRun run(TCloses::All);
    QCoreApplication::processEvents();
}
