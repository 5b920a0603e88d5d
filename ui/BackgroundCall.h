#pragma once
// Blocking calls (network requests) started from a window, run off the window thread.
//
//   TBlockDownloadResult r = RunInBackground([&] { return run.DownloadBlock(i); });
//
// The call runs on a worker thread. Meanwhile the window thread runs its event queue:
// windows repaint, timers fire and activity indicators turn, but the user's input (mouse,
// keyboard, wheel, shortcuts, text) aimed at the windows shown when the call began is not
// carried out: it is held and carried out once the caller's handler has ended, or dropped
// inside a TDropInput (the wallet panel's handlers, the network generation), and a close
// asked for by the window system is refused (InputGate.h). A window that opens meanwhile
// (a box) takes its input, and the program's own closes pass.
// When the call has returned, RunInBackground returns its result or rethrows its
// exception on the window thread, so the caller's steps and messages keep the order of a
// plain blocking call.
//
// The callable must not touch widgets or other window-thread state: it is plain C++ (a
// chain client, a download). Without an application object, or when called from a
// thread other than the window thread, the call simply runs in place.
//
// Timers that start network calls of their own should skip their tick while
// BackgroundCallRunning() is true (they still fire during a call).
//
// A call whose answer may be given up (a query: it changes nothing) names a window whose
// close asked for by the window system is let through: the window's close handler
// decides, and must make the call end (abandon its requests) when it accepts the close;
// the wait still lasts until the call has returned.
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

// Runs work on a worker thread while the window thread handles events with the input of
// the windows shown kept out, and their window-system closes refused but for one of
// closable (when given); returns when work has returned. work must not throw.
void RunOffWindowThread(const std::function<void()>& work, QWidget* closable = nullptr);

// True while a RunInBackground call of the window thread is waiting for its worker.
bool BackgroundCallRunning();

// Lets the window thread's queue run once (a handler's "let the message queue run"): a
// click or key that the queue holds for the windows shown is never carried out inside the
// handler that lets it run, so no handler runs inside another one. It is held and carried
// out after the handler has ended, in order, or dropped inside a TDropInput (one press of
// "Make Transfer" is one transfer; InputGate.h). A box that opens meanwhile takes its
// input; painting, timers and the other events run as usual. A close asked for by the
// window system passes: the window's close handler decides (the main window refuses it
// while a transfer or a network generation runs). Off the window thread, or without an
// application object, nothing happens.
void ProcessEventsWithoutInput();

template <class F>
auto RunInBackground(F&& call, QWidget* closable = nullptr) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_reference_v<R>, "RunInBackground returns values, not references");
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
        RunOffWindowThread(
            [&] {
                try {
                    call();
                } catch (...) {
                    error = std::current_exception();
                }
            },
            closable);
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<R> result;
        RunOffWindowThread(
            [&] {
                try {
                    result.emplace(call());
                } catch (...) {
                    error = std::current_exception();
                }
            },
            closable);
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
}
