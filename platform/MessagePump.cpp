/*
 * Keeps the pump in use behind a mutex. CurrentPump holds whatever SetMessagePump installed, and
 * MessagePump falls back to one shared TDefaultMessagePump while that is null. ProcessMessages and
 * Pause fetch the pump under the lock but call it after the lock is released. The returned
 * shared_ptr keeps that pump alive for the call, even if it is replaced meanwhile.
 */
#include "platform/MessagePump.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace zd {
namespace {

std::mutex& PumpLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<IMessagePump>& CurrentPump() {
    static std::shared_ptr<IMessagePump> pump;
    return pump;
}

std::shared_ptr<IMessagePump> DefaultPump() {
    // Built once on first use and never replaced, so every fallback returns the same object.
    static const std::shared_ptr<IMessagePump> pump = std::make_shared<TDefaultMessagePump>();
    return pump;
}

}  // namespace

void TDefaultMessagePump::Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::shared_ptr<IMessagePump> MessagePump() {
    std::lock_guard<std::mutex> guard(PumpLock());
    if (!CurrentPump()) return DefaultPump();
    return CurrentPump();
}

std::shared_ptr<IMessagePump> SetMessagePump(std::shared_ptr<IMessagePump> pump) {
    std::lock_guard<std::mutex> guard(PumpLock());
    std::shared_ptr<IMessagePump> previous = CurrentPump();
    CurrentPump() = std::move(pump);
    return previous;
}

void ProcessMessages() { MessagePump()->ProcessMessages(); }

void Pause(int ms) { MessagePump()->Sleep(ms); }

}  // namespace zd
