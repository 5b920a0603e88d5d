#include "ui/FocusReturn.h"

#include <QApplication>
#include <QEvent>

TFocusReturn::TFocusReturn(QObject* parent) : QObject(parent) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &TFocusReturn::FocusChanged);
}

TFocusReturn::~TFocusReturn() { Disarm(); }

void TFocusReturn::FocusChanged(QWidget* old, QWidget* now) {
    if (returning_) return;
    // A control loses the focus to its disabling while its disabled flag is already set.
    // When the control the focus went to is disabled in turn (the whole window, say), the
    // focus moves on for the same reason, and the first control keeps its claim.
    const bool movedOnByDisabling = old && !old->isEnabled();
    if (movedOnByDisabling) {
        if (!lost_ || lost_->isEnabled() || old != movedTo_.data()) lost_ = old;
        movedTo_ = now;
    } else {
        lost_ = nullptr;
        movedTo_ = nullptr;
    }
    if (armed_ && movedOnByDisabling && old == armedTo_.data()) {
        armedTo_ = now;
        return;
    }
    // Only a move to another control of the armed control's own window cancels its
    // return; the disabling itself, a message box's window and the way back do not.
    if (armed_ && old != armed_ && now && now != armedTo_.data() && now->window() == armed_->window()) Disarm();
}

void TFocusReturn::Arm() {
    if (!lost_ || lost_->isEnabled() || lost_->window()->focusWidget() != movedTo_.data()) return;
    if (armed_ == lost_) {
        armedTo_ = movedTo_;
        return;
    }
    Disarm();
    armed_ = lost_;
    armedTo_ = movedTo_;
    armed_->installEventFilter(this);
}

void TFocusReturn::Disarm() {
    if (armed_) armed_->removeEventFilter(this);
    armed_ = nullptr;
    armedTo_ = nullptr;
}

bool TFocusReturn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange && watched == armed_ && armed_->isEnabled()) {
        QWidget* control = armed_;
        QWidget* movedTo = armedTo_;
        Disarm();
        // The window's own focus counts, not the application's: while the user is in
        // another window or program the application's focus is there or nowhere, and the
        // window's focus goes back to the control all the same (setFocus sets it in an
        // inactive window too), so that the keyboard acts on it once the user is back.
        if (control->window()->focusWidget() == movedTo && control->isVisible()) {
            returning_ = true;
            control->setFocus(Qt::OtherFocusReason);
            returning_ = false;
        }
        lost_ = nullptr;
        movedTo_ = nullptr;
    }
    return false;
}
