#pragma once
// The message pump of the windows: runs Qt's event queue once, with the input of the
// windows shown kept out of the handler that lets it run (ProcessEventsWithoutInput,
// BackgroundCall.h); pauses are plain sleeps that block the user-interface thread.
#include "platform/MessagePump.h"

class TQtMessagePump : public zd::IMessagePump {
public:
    void ProcessMessages() override;
    void Sleep(int ms) override;
};
