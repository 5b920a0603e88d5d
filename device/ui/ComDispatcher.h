#pragma once
// Runs the serial port's deliveries on the user-interface thread. The tasks wait in a
// queue of this object; the window system is only asked to call Drain() on its thread.
#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

#include "device/core/BCPort.h"

class TQtComDispatcher : public QObject, public IComDispatcher {
    Q_OBJECT
public:
    explicit TQtComDispatcher(QObject* parent = nullptr) : QObject(parent) {}

    // Any thread: queue the task and have Drain() run on this object's thread.
    void Post(std::function<void()> task) override;

public slots:
    // This object's thread: runs the queued tasks in order.
    void Drain();

private:
    std::mutex lock_;
    std::deque<std::function<void()>> tasks_;
};
