#pragma once
// What becomes of the user's input while the window thread lets its queue run inside a
// handler, or waits for a call (BackgroundCall.h).
//
// Such a run covers the windows that are shown when it begins. A click, key, wheel turn or
// touch aimed at a covered window is never carried out inside the run, so no handler runs
// inside another one (one press of a button is one run of its handler): it is dropped, or,
// while a THoldInput lives, held back and carried out in the order given once the handler
// has ended, from the event loop (touch, tablet and drag and drop cannot wait and are
// dropped). A window that opens during the run (a box shown by a timer, a device event or
// a call's end) is not covered: it takes its keys and clicks at once, and the toolkit's
// modality keeps a modal box's input away from the windows beneath it. A covered window
// that is hidden during the run is no longer covered; input aimed at a hidden window is
// dropped while a run is in progress.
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

// While one lives, the runs that start hold the input of their covered windows back
// instead of dropping it: the user's input during a device stream or a device wait is
// never lost. It is carried out once the last THoldInput has ended and no run is in
// progress. Scopes nest.
class THoldInput {
public:
    THoldInput();
    ~THoldInput();
    THoldInput(const THoldInput&) = delete;
    THoldInput& operator=(const THoldInput&) = delete;

private:
    bool active_ = false;
};

// True while a queue run or a wait of the window thread is in progress.
bool InputRunActive();
