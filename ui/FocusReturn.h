#pragma once
// Gives the focus back to the control that started a call once it is enabled again.
//
// A window disables the control that starts a chain call ("Check Balance") until the
// call is done. Qt moves the focus of a control that is disabled on to the next one in
// the tab order, and it stays there when the control comes back: after the call the
// keyboard would act on another field ("Transaction ID"). TFocusReturn notes which
// control lost the focus by being disabled and where the focus went. Arm(), called when
// a call starts, makes that control take the focus back as soon as it is enabled again,
// provided its window's focus is then where it went. The window's focus is what counts:
// when the user has gone to another window or program during the call, the window still
// gets the control back as its focus, and the keyboard acts on it once the user returns.
//
// A message box the call shows takes the focus while it is open, and the window system
// gives it back to the same field when the box closes: moves into another window (or to
// none, while the window is inactive) and back are the call's own and keep the return
// armed. A move to any other control of the same window is the user's doing (a click, a
// key) and cancels the return, as does the focus resting elsewhere when the control is
// enabled again. A control whose disabling moved the focus keeps its claim when the
// control the focus went to is disabled in turn (the program disabling the whole window
// next, say).
#include <QObject>
#include <QPointer>
#include <QWidget>

class TFocusReturn : public QObject {
public:
    explicit TFocusReturn(QObject* parent = nullptr);
    ~TFocusReturn() override;

    // Called as a call starts: arms the return for the control whose disabling moved the
    // focus last, while that control is still disabled and the focus has not moved since.
    void Arm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FocusChanged(QWidget* old, QWidget* now);
    void Disarm();

    QPointer<QWidget> lost_;     // the control that lost the focus by being disabled
    QPointer<QWidget> movedTo_;  // where the focus went then (may be none)
    QPointer<QWidget> armed_;    // the control waiting to be enabled again
    QPointer<QWidget> armedTo_;  // where the focus went when armed_ was disabled
    bool returning_ = false;
};
