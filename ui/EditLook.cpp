/*
 * Attaches a watcher to a line edit. It re-applies the style whenever the edit's read-only or
 * enabled state changes. On each text change, and on becoming read-only, it moves a read-only
 * edit's cursor to the start. The watcher is a child of the edit, so it is deleted along with it.
 */
#include "ui/EditLook.h"

#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QStyle>

namespace {

// Lives as a child of its edit and watches that edit only.
class TEditLook : public QObject {
public:
    explicit TEditLook(QLineEdit* edit) : QObject(edit), edit_(edit) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] { ShowStartIfReadOnly(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::EnabledChange)) {
            Repolish();
            if (event->type() == QEvent::ReadOnlyChange) ShowStartIfReadOnly();
        }
        // Never consumes the event, so the edit handles it as usual.
        return false;
    }

private:
    void Repolish() {
        QStyle* style = edit_->style();
        style->unpolish(edit_);
        style->polish(edit_);
        edit_->update();
    }

    void ShowStartIfReadOnly() {
        // A cursor at 0 scrolls the view to the beginning of the text.
        if (edit_->isReadOnly() && edit_->cursorPosition() != 0) edit_->setCursorPosition(0);
    }

    QLineEdit* edit_;
};

}  // namespace

void KeepEditLook(QLineEdit* edit) {
    if (edit) new TEditLook(edit);
}
