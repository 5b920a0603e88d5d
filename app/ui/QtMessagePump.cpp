/*
 * Qt backing for the message pump: it processes pending events only when an application object
 * exists, and it sleeps only for a positive delay.
 */
#include "app/ui/QtMessagePump.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

void TQtMessagePump::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void TQtMessagePump::Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
