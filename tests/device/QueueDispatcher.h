#pragma once
// A dispatcher for port tests: deliveries are queued and run by the test's own thread
// (standing in for the user-interface thread) while it waits for something.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "device/core/BCPort.h"

class TQueueDispatcher : public IComDispatcher {
public:
    void Post(std::function<void()> task) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            queue_.push_back(std::move(task));
        }
        cv_.notify_all();
    }

    // Runs queued deliveries on this thread until done() holds; false after timeoutMs (a
    // generous limit that only matters when something is broken).
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> guard(lock_);
                if (!cv_.wait_until(guard, deadline, [&] { return !queue_.empty(); })) return done();
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
        return true;
    }
    // Runs what is queued now.
    void RunPending() {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (queue_.empty()) return;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }
    size_t Pending() {
        std::lock_guard<std::mutex> guard(lock_);
        return queue_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};
