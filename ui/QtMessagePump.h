#pragma once
// The message pump of the windows: runs Qt's event queue once with user input dropped
// (ProcessEventsWithoutInput, BackgroundCall.h); pauses are plain sleeps that block the
// user-interface thread.
#include "platform/MessagePump.h"

class TQtMessagePump : public zd::IMessagePump {
public:
    void ProcessMessages() override;
    void Sleep(int ms) override;
};
