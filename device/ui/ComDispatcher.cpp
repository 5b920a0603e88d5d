/*
 * Post queues tasks under a mutex from any thread and asks Qt for a queued call to Drain. Drain
 * then runs the tasks in order on this object's thread.
 */
#include "device/ui/ComDispatcher.h"

void TQtComDispatcher::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        tasks_.push_back(std::move(task));
    }
    QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

void TQtComDispatcher::Drain() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The task runs outside the lock, so it may Post again without deadlocking.
        task();
    }
}
