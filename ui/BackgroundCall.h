#pragma once
// Blocking calls (network requests) started from a window, run off the window thread.
//
//   TBlockDownloadResult r = RunInBackground([&] { return run.DownloadBlock(i); });
//
// The call runs on a worker thread. Meanwhile the window thread runs its event queue:
// windows repaint, timers fire and activity indicators turn, but user input (mouse,
// keyboard, wheel, touch, shortcuts, drag and drop, a close asked for by the window
// system) is dropped for every window of the application. When the call has returned,
// RunInBackground returns its result or rethrows its exception on the window thread, so
// the caller's steps and messages keep the order of a plain blocking call.
//
// The callable must not touch widgets or other window-thread state: it is plain C++ (a
// chain client, a download). Without an application object, or when called from a
// thread other than the window thread, the call simply runs in place.
//
// Timers that start network calls of their own should skip their tick while
// BackgroundCallRunning() is true (they still fire during a call).
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Runs work on a worker thread while the window thread handles events with user input
// dropped; returns when work has returned. work must not throw.
void RunOffWindowThread(const std::function<void()>& work);

// True while a RunInBackground call of the window thread is waiting for its worker.
bool BackgroundCallRunning();

template <class F>
auto RunInBackground(F&& call) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_reference_v<R>, "RunInBackground returns values, not references");
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
        RunOffWindowThread([&] {
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<R> result;
        RunOffWindowThread([&] {
            try {
                result.emplace(call());
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
}
