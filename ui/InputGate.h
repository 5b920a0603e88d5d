#pragma once
// What becomes of the user's input while the window thread lets its queue run inside a
// handler, or waits for a call (BackgroundCall.h).
//
// Such a run covers the windows that are shown when it begins. A click, key, wheel turn or
// input-method text aimed at a covered window is never carried out inside the run, so no
// handler runs inside another one. It is held back and carried out once no run covers its
// window any more (the handler has ended), from the event loop, in the order given, to the
// window it was aimed at; a window that opens meanwhile (a box from a timer, a device
// event or a call's end, or a window opened by held input carried out) is not covered and
// takes its own input at once, and held input waits while a modal window blocks its
// window. Input is dropped instead where carrying it out afterwards would repeat or
// overlap the handler's action: while a TDropInput lives, for the windows shown when it
// began. Touch, tablet and drag and drop cannot wait and are dropped.
//
// Held input is judged as it would have been when it came: a click or key aimed at a
// control or window that is disabled then is dropped, as the toolkit drops it; a click on
// a control whose own handler is still running then (its click or key is being delivered)
// is dropped too, as carrying it out afterwards would repeat that action; and held
// input still waiting when a dropping run begins for its window is dropped with the input
// that run finds in the queue. Input aimed at a hidden window is dropped while a run is in
// progress. A press that got through always gets its release: when its release cannot be
// carried out at once, the press is let go at once without a click (the click is carried
// out afterwards where it is held). Input-method text goes to the control that has the
// focus when it is carried out, as keys do.
//
// Closes: a close asked for by the window system (the title bar's button) reaches the
// widget as a spontaneous close event; a run says which of those pass for its covered
// windows (the window's own close handler then decides). The program's own closes
// (close(), done(), hide()) are never input and always pass.
//
// Everything here works on the window thread only; elsewhere, or without an application
// object, the classes do nothing.

class QWidget;

// Which window-system closes of covered windows a run lets through.
enum class TCloses {
    Drop,        // none
    OfClosable,  // the closable window's
    All,         // every one
};

// One queue run or wait of the window thread, for the life of the object.
class TInputRun {
public:
    explicit TInputRun(TCloses closes, QWidget* closable = nullptr);
    ~TInputRun();
    TInputRun(const TInputRun&) = delete;
    TInputRun& operator=(const TInputRun&) = delete;

private:
    bool active_ = false;
};

// A handler whose action a click or key carried out afterwards would repeat or overlap (the
// wallet panel's handlers and their chain calls, the network generation). While one lives,
// the user's input aimed at the windows shown when it began is dropped during its queue
// runs and waits, not held. Windows that open later (its boxes) keep the usual rule.
class TDropInput {
public:
    TDropInput();
    ~TDropInput();
    TDropInput(const TDropInput&) = delete;
    TDropInput& operator=(const TDropInput&) = delete;

private:
    bool active_ = false;
};

// True while a queue run or a wait of the window thread is in progress.
bool InputRunActive();
