#include "ui/QtMessagePump.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <thread>

void TQtMessagePump::ProcessMessages() {
    // Only the window thread runs the queue; a call made off it (RunInBackground) has
    // nothing to let run.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

void TQtMessagePump::Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
