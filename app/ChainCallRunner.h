#pragma once
// Runs the wallet panel's chain calls through RunInBackground (BackgroundCall.h): on a
// worker thread while the window thread keeps painting and drops user input, so the
// panel's steps and messages come in the order of a blocking call. The control that
// started a call and was disabled for it gets the focus back when it is enabled again.
//
// A started call (Start) runs on a worker thread of its own while the window keeps
// taking input; its done comes back through the window thread's event queue, once no
// handler of the window runs, no handler lets the queue run and no call is waited for.
// The indicator turns while a call of either kind runs.
//
// Queries (RunQuery, the started call, a Finish waiting for it) let a close of the window
// through while they wait, and each runs with a flag that abandons its requests
// (platform/Http.h): Abandon, called as the window closes, sets the flags of the queries
// in flight, so their requests are cut and the wait ends at once; their answers are
// dropped. Run's calls (a transfer) run without a flag and drop the close as any input.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "platform/Http.h"
#include "ui/FocusReturn.h"
#include "wallet/WalletChains.h"

class TActivityIndicator;

class TQtChainCallRunner : public zd::wallet::IChainCallRunner {
public:
    // indicator (may be null) turns while a call runs; window (may be null) is the window
    // whose close a query lets through.
    explicit TQtChainCallRunner(TActivityIndicator* indicator = nullptr, QWidget* window = nullptr);
    // Waits for the work of a started call; its done is dropped.
    ~TQtChainCallRunner() override;
    void Run(const std::function<void()>& work) override;
    void RunQuery(const std::function<void()>& work) override;
    void Start(std::function<void()> work, std::function<void()> done) override;
    void Finish() override;
    void Abandon() override;
    // Tells whether a handler of the window is running (it may show a box or a window of
    // its own, whose loop brings the started call's end): the end waits until it has
    // ended.
    void SetHandlerRunning(std::function<bool()> running) { handlerRunning_ = std::move(running); }
    // Arms the return of the focus to the control whose disabling moved it last, as a
    // call's start does (TFocusReturn::Arm): the window calls it when it shows a state that
    // disabled controls in the middle of a handler.
    void ArmFocusReturn() { focusReturn_.Arm(); }

private:
    // Runs work off the window thread with the indicator turning; a query (abandon not
    // null) lets the window's close through and runs with abandon installed for its
    // requests.
    void Wait(const std::function<void()>& work, const std::shared_ptr<zd::RequestAbandon>& abandon);
    // Waits for the started call's work and completes it; true when it was abandoned.
    bool FinishStarted();
    // Stops the indicator if the started call turned it.
    void StopStartedIndicator();
    // The started work's end as the event queue brings it: completes the call unless a
    // handler of the window runs, or any handler lets the queue run or a blocking call is
    // waiting (done changes what the window shows and may show messages: it never runs
    // inside another handler), then it tries again a little later.
    void Deliver(unsigned id);
    // On the window thread once the started work has ended: joins its thread, stops the
    // indicator if the call turned it, and runs done (once) unless it was abandoned.
    void Complete();

    QPointer<TActivityIndicator> indicator_;
    QPointer<QWidget> window_;
    std::function<bool()> handlerRunning_;
    TFocusReturn focusReturn_;
    // The flag of the RunQuery in flight, if any.
    std::shared_ptr<zd::RequestAbandon> query_;
    // The started call: its thread, the end of its work, its done, its flag.
    std::thread startedWorker_;
    std::shared_future<void> startedEnded_;
    std::function<void()> startedDone_;
    std::shared_ptr<zd::RequestAbandon> startedAbandon_;
    bool started_ = false;
    unsigned startedId_ = 0;  // tells a late delivery from the current call's
    bool startedTurned_ = false;
    // Receives the started work's end on the window thread; pending deliveries go with it.
    QObject context_;
};
