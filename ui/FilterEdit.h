#pragma once
// A one-line edit whose typed characters pass a filter first, and whose paste shortcut
// (Ctrl+V, Shift+Insert) can be taken over. Other shortcuts (copy, cut, select-all,
// undo) work as in any edit.
#include <QLineEdit>
#include <functional>

class QKeyEvent;

// The typed-character step of the filtered edits: filter sees the typed character. A
// character set to QChar() is dropped (the event accepted), a changed one goes to passOn
// as a key event of the new character; true in both cases. False when the character
// passes unchanged: the caller hands the event on as it is.
bool ApplyKeyFilter(QKeyEvent* event, QChar typed, const std::function<void(QChar&)>& filter,
                    const std::function<void(QKeyEvent*)>& passOn);

class TFilterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TFilterEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

    // Called with each typed character; set it to QChar() to drop it.
    std::function<void(QChar&)> OnKeyPress;
    // Called for the paste shortcut instead of the edit's own paste.
    std::function<void()> OnPaste;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
