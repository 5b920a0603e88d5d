#pragma once
// A gate that threads wait at until the test opens it. A fake's handler that must not
// answer before the client's time-out, or a thread that holds something while the test
// looks, waits here for the test instead of sleeping a guessed while, so how fast the
// machine runs decides nothing. Opening is final: later waits pass at once.
//
//   Gate gate;
//   std::thread holder([&] { lock.Lock(); gate.Wait(); lock.Unlock(); });
//   ... the test looks while the lock is held ...
//   gate.Open();
//   holder.join();
#include <chrono>
#include <condition_variable>
#include <mutex>

class Gate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool IsOpen() const {
        std::lock_guard<std::mutex> guard(lock_);
        return open_;
    }
    // Until the gate opens.
    void Wait() {
        std::unique_lock<std::mutex> guard(lock_);
        opened_.wait(guard, [this] { return open_; });
    }
    // Until the gate opens, at most limit (a generous bound that only a fault reaches);
    // true when it opened.
    bool WaitFor(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> guard(lock_);
        return opened_.wait_for(guard, limit, [this] { return open_; });
    }

private:
    mutable std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};
