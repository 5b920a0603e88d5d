#include "ui/QtMessagePump.h"

#include <chrono>
#include <thread>

#include "ui/BackgroundCall.h"

void TQtMessagePump::ProcessMessages() {
    // Only the window thread runs the queue; a call made off it (RunInBackground) has
    // nothing to let run. The user's input waiting in the queue for the windows shown is
    // not carried out inside the handler that lets the queue run (held back and carried
    // out afterwards, or dropped where that would repeat the handler's action).
    ProcessEventsWithoutInput();
}

void TQtMessagePump::Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
