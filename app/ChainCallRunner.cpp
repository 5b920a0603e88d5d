#include "app/ChainCallRunner.h"

#include <QCoreApplication>
#include <QTimer>

#include "ui/ActivityIndicator.h"
#include "ui/BackgroundCall.h"
#include "ui/Dialogs.h"

TQtChainCallRunner::TQtChainCallRunner(TActivityIndicator* indicator) : indicator_(indicator) {}

TQtChainCallRunner::~TQtChainCallRunner() {
    // The worker may still post its end to context_, which outlives this join.
    if (startedWorker_.joinable()) startedWorker_.join();
}

void TQtChainCallRunner::Run(const std::function<void()>& work) {
    focusReturn_.Arm();
    QPointer<TActivityIndicator> indicator = indicator_;
    const bool wasTurning = indicator && indicator->Animate();
    if (indicator && !wasTurning) indicator->SetAnimate(true);
    struct Stop {
        QPointer<TActivityIndicator>& indicator;
        bool wasTurning;
        ~Stop() {
            if (indicator && !wasTurning) indicator->SetAnimate(false);
        }
    } stop{indicator, wasTurning};
    RunInBackground([&] { work(); });
}

void TQtChainCallRunner::Start(std::function<void()> work, std::function<void()> done) {
    Finish();  // one started call at a time
    if (!QCoreApplication::instance()) {
        work();
        done();
        return;
    }
    startedTurned_ = indicator_ && !indicator_->Animate();
    if (startedTurned_) indicator_->SetAnimate(true);
    std::promise<void> ended;
    startedEnded_ = ended.get_future().share();
    startedDone_ = std::move(done);
    started_ = true;
    const unsigned id = ++startedId_;
    startedWorker_ = std::thread([this, id, work = std::move(work), ended = std::move(ended)]() mutable {
        work();
        ended.set_value();
        QMetaObject::invokeMethod(
            &context_, [this, id] { Guarded([this, id] { Deliver(id); }); }, Qt::QueuedConnection);
    });
}

void TQtChainCallRunner::Deliver(unsigned id) {
    if (!started_ || id != startedId_) return;  // Finish completed it already
    if (BackgroundCallRunning()) {
        QTimer::singleShot(50, &context_, [this, id] { Guarded([this, id] { Deliver(id); }); });
        return;
    }
    Complete();
}

void TQtChainCallRunner::Finish() {
    if (!started_) return;
    std::shared_future<void> ended = startedEnded_;
    RunInBackground([&] { ended.wait(); });
    Complete();
}

void TQtChainCallRunner::Complete() {
    if (!started_) return;
    started_ = false;
    if (startedWorker_.joinable()) startedWorker_.join();  // its work has ended
    if (startedTurned_ && indicator_) indicator_->SetAnimate(false);
    startedTurned_ = false;
    std::function<void()> done = std::move(startedDone_);
    startedDone_ = nullptr;
    done();
}
