#include "ui/QtMessagePump.h"

#include <chrono>
#include <thread>

#include "ui/BackgroundCall.h"

void TQtMessagePump::ProcessMessages() {
    // Only the window thread runs the queue; a call made off it (RunInBackground) has
    // nothing to let run. User input waiting in the queue is dropped, so that no handler
    // of a window runs inside the one that lets the queue run.
    ProcessEventsWithoutInput();
}

void TQtMessagePump::Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
