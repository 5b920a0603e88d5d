/*
 * Handles keys for TFilterEdit. The paste shortcut goes to OnPaste when it is set. A single typed
 * character without Ctrl or Meta goes through OnKeyPress via ApplyKeyFilter. A replaced character
 * is sent as a copied event with the same key code and modifiers, and that event's acceptance is
 * copied back to the original.
 */
#include "ui/FilterEdit.h"

#include <QKeyEvent>
#include <QKeySequence>

bool ApplyKeyFilter(QKeyEvent* event, QChar typed, const std::function<void(QChar&)>& filter,
                    const std::function<void(QKeyEvent*)>& passOn) {
    QChar key = typed;
    filter(key);
    if (key.isNull()) {
        event->accept();
        return true;
    }
    if (key != typed) {
        QKeyEvent mapped(event->type(), event->key(), event->modifiers(), QString(key), event->isAutoRepeat(),
                         event->count());
        passOn(&mapped);
        event->setAccepted(mapped.isAccepted());
        return true;
    }
    return false;
}

void TFilterEdit::keyPressEvent(QKeyEvent* event) {
    if (OnPaste && event->matches(QKeySequence::Paste)) {
        OnPaste();
        event->accept();
        return;
    }
    // Ctrl or Meta combinations skip the filter, so copy, cut and select-all reach the base edit.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // Empty or multi-character text skips the filter and goes straight to the base edit.
    if (!shortcut && OnKeyPress && event->text().size() == 1 &&
        ApplyKeyFilter(event, event->text().at(0), OnKeyPress, [this](QKeyEvent* e) { QLineEdit::keyPressEvent(e); }))
        return;
    QLineEdit::keyPressEvent(event);
}
