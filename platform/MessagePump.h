#pragma once
// "Let the message queue run once" and short pauses, behind a tiny interface.
//
// Long operations on the user-interface thread keep the windows alive by letting the
// window system's message queue run between their steps, and pause with plain sleeps.
// The windows install an implementation that runs the toolkit's queue; plain C++ code and
// tests use the default (no queue, real sleeps) or install a recording one that never
// sleeps, so that tests do not wait on real time.
#include <memory>

namespace zd {

class IMessagePump {
public:
    virtual ~IMessagePump() = default;
    // Let pending window-system messages be handled once; returns without waiting.
    virtual void ProcessMessages() = 0;
    // Block the calling thread for about ms milliseconds (0 or less: no pause).
    virtual void Sleep(int ms) = 0;
};

// No message queue; Sleep really sleeps.
class TDefaultMessagePump : public IMessagePump {
public:
    void ProcessMessages() override {}
    void Sleep(int ms) override;
};

// The pump in use (never null; the default one until another is installed).
std::shared_ptr<IMessagePump> MessagePump();
// Installs pump (null restores the default); returns the one it replaces.
std::shared_ptr<IMessagePump> SetMessagePump(std::shared_ptr<IMessagePump> pump);

// Shorthands for MessagePump()->ProcessMessages() and MessagePump()->Sleep(ms).
void ProcessMessages();
void Pause(int ms);

// Installs a pump for the life of a scope and puts the previous one back afterwards.
class ScopedMessagePump {
public:
    explicit ScopedMessagePump(std::shared_ptr<IMessagePump> pump) : previous_(SetMessagePump(std::move(pump))) {}
    ~ScopedMessagePump() { SetMessagePump(previous_); }
    ScopedMessagePump(const ScopedMessagePump&) = delete;
    ScopedMessagePump& operator=(const ScopedMessagePump&) = delete;

private:
    std::shared_ptr<IMessagePump> previous_;
};

}  // namespace zd
