/*
 * Filters key presses before QLineEdit handles them: the paste shortcut goes only to OnPaste, and
 * a single typed character without Ctrl or Meta goes to OnKeyPress, which may drop the character
 * by nulling it or replace it.
 */
#include "app/ui/FilterEdit.h"

#include <QKeyEvent>
#include <QKeySequence>

void TFilterEdit::keyPressEvent(QKeyEvent* event) {
    if (OnPaste && event->matches(QKeySequence::Paste)) {
        OnPaste();
        event->accept();
        return;
    }
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!shortcut && OnKeyPress && event->text().size() == 1) {
        const QChar typed = event->text().at(0);
        QChar key = typed;
        OnKeyPress(key);
        if (key.isNull()) {
            event->accept();
            return;
        }
        // A replacement travels in a copy of the event that carries the new text, so mapping 'a'
        // to 'A' inserts 'A'.
        if (key != typed) {
            QKeyEvent mapped(event->type(), event->key(), event->modifiers(), QString(key), event->isAutoRepeat(),
                             event->count());
            QLineEdit::keyPressEvent(&mapped);
            event->setAccepted(mapped.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
