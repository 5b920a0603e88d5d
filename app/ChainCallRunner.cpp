/*
 * Runs the window's chain calls in two ways. Wait, behind Run and RunQuery, blocks its caller
 * while RunInBackground keeps the window painting. Start runs work on a thread of its own and
 * later posts its end to context_. Deliver puts that end off in 50 ms steps while input or a
 * handler is running, then Complete joins the thread, stops the indicator and runs done unless the
 * call's flag was set. Abandon sets the flags, and RunQuery and Finish turn a set flag into
 * TCallAbandoned.
 */
#include "app/ChainCallRunner.h"

#include <QCoreApplication>
#include <QTimer>

#include "ui/ActivityIndicator.h"
#include "ui/BackgroundCall.h"
#include "ui/Dialogs.h"
#include "ui/InputGate.h"

TQtChainCallRunner::TQtChainCallRunner(TActivityIndicator* indicator, QWidget* window)
    : indicator_(indicator), window_(window) {}

TQtChainCallRunner::~TQtChainCallRunner() {
    // The worker may still post its end to context_, which outlives this join. An
    // abandoned query's requests are cut, so this wait is short.
    if (startedWorker_.joinable()) startedWorker_.join();
}

void TQtChainCallRunner::Wait(const std::function<void()>& work, const std::shared_ptr<zd::RequestAbandon>& abandon) {
    // A started call given up at a close is waited for (its requests are cut) before
    // anything else runs: chain calls never overlap.
    if (started_ && startedAbandon_->IsSet()) FinishStarted();
    focusReturn_.Arm();
    QPointer<TActivityIndicator> indicator = indicator_;
    // The indicator is stopped afterwards only if this call turned it on, so an animation that was
    // already running is left alone.
    const bool wasTurning = indicator && indicator->Animate();
    if (indicator && !wasTurning) indicator->SetAnimate(true);
    // The destructor restores the indicator on any exit, including an exception thrown by work.
    struct Stop {
        QPointer<TActivityIndicator>& indicator;
        bool wasTurning;
        ~Stop() {
            if (indicator && !wasTurning) indicator->SetAnimate(false);
        }
    } stop{indicator, wasTurning};
    RunInBackground(
        [&] {
            zd::ScopedRequestAbandon scope(abandon);
            work();
        },
        abandon ? window_.data() : nullptr);
}

void TQtChainCallRunner::Run(const std::function<void()>& work) { Wait(work, nullptr); }

void TQtChainCallRunner::RunQuery(const std::function<void()>& work) {
    auto abandon = std::make_shared<zd::RequestAbandon>();
    query_ = abandon;
    struct Clear {
        std::shared_ptr<zd::RequestAbandon>& query;
        ~Clear() { query.reset(); }
    } clear{query_};
    Wait(work, abandon);
    // The answer is dropped by throwing, once the cut requests have ended the wait.
    if (abandon->IsSet()) throw zd::wallet::TCallAbandoned{};
}

void TQtChainCallRunner::Start(std::function<void()> work, std::function<void()> done) {
    if (started_) FinishStarted();  // one started call at a time
    auto abandon = std::make_shared<zd::RequestAbandon>();
    // Without an application there is no event queue to bring done back, so both run inline.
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
    startedAbandon_ = abandon;
    started_ = true;
    // The id tells a late delivery apart. For example, call 3 is completed by Finish, then Start
    // makes id 4; the queued Deliver(3) then matches nothing and returns.
    const unsigned id = ++startedId_;
    startedWorker_ = std::thread([this, id, abandon, work = std::move(work), ended = std::move(ended)]() mutable {
        {
            zd::ScopedRequestAbandon scope(abandon);
            work();
        }
        // The future is set before the end is posted, so a FinishStarted waiting on it returns
        // even if the posted event never runs.
        ended.set_value();
        QMetaObject::invokeMethod(
            &context_, [this, id] { Guarded([this, id] { Deliver(id); }); }, Qt::QueuedConnection);
    });
}

void TQtChainCallRunner::Deliver(unsigned id) {
    if (!started_ || id != startedId_) return;  // Finish completed it already
    if (InputRunActive() || (handlerRunning_ && handlerRunning_())) {
        QTimer::singleShot(50, &context_, [this, id] { Guarded([this, id] { Deliver(id); }); });
        return;
    }
    Complete();
}

bool TQtChainCallRunner::FinishStarted() {
    std::shared_future<void> ended = startedEnded_;
    std::shared_ptr<zd::RequestAbandon> abandon = startedAbandon_;
    focusReturn_.Arm();
    RunInBackground([&] { ended.wait(); }, window_);
    // If Deliver already completed the call, started_ is false and this does nothing; the flag is
    // still reported.
    Complete();
    return abandon->IsSet();
}

void TQtChainCallRunner::Finish() {
    if (started_ && FinishStarted()) throw zd::wallet::TCallAbandoned{};
}

void TQtChainCallRunner::Abandon() {
    if (query_) query_->Set();
    if (!started_) return;
    startedAbandon_->Set();
    // This stops the indicator at once, and it clears startedTurned_ so Complete does not stop it
    // again.
    StopStartedIndicator();
}

void TQtChainCallRunner::StopStartedIndicator() {
    if (startedTurned_ && indicator_) indicator_->SetAnimate(false);
    startedTurned_ = false;
}

void TQtChainCallRunner::Complete() {
    if (!started_) return;
    started_ = false;
    if (startedWorker_.joinable()) startedWorker_.join();  // its work has ended
    StopStartedIndicator();
    std::function<void()> done = std::move(startedDone_);
    // A moved-from std::function is left unspecified, so it is cleared here to keep done running
    // at most once.
    startedDone_ = nullptr;
    if (startedAbandon_->IsSet()) return;  // its answer is dropped
    done();
}
