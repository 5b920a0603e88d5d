#pragma once
// Every modal question, message box, file dialog and modal window of the application
// goes through IDialogs, so that tests can answer them without blocking.
#include <QString>
#include <memory>
#include <optional>

class QDialog;
class QInputDialog;
class QMessageBox;
class QUrl;
class QWidget;

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Confirmation box with OK and "Back": 1 for OK, 2 for Back or when the box is closed.
    virtual int OkBack(const QString& message) = 0;
    // Plain message box, centred on the screen.
    virtual void Message(const QString& message) = 0;
    // Warning box with Yes and No: true for Yes.
    virtual bool WarningYesNo(const QString& message) = 0;
    // Asks for the number of keys of a run: 1 to 999, or nothing when not confirmed.
    virtual std::optional<int> AskKeyCount() = 0;
    // Shows a window modally and returns its result.
    virtual int ExecModal(QDialog& dialog) = 0;
    // File dialogs: the chosen path, or an empty text when cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    // Opens a web page in the user's browser: false when nothing could open it.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The real boxes and dialogs.
class TQtDialogs : public IDialogs {
public:
    int OkBack(const QString& message) override;
    void Message(const QString& message) override;
    bool WarningYesNo(const QString& message) override;
    std::optional<int> AskKeyCount() override;
    int ExecModal(QDialog& dialog) override;
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override;
    bool OpenUrl(const QUrl& url) override;
};

// The dialogs in use (the real ones until others are installed).
IDialogs& Dialogs();
// Installs dialogs (null restores the real ones); returns the ones replaced.
std::shared_ptr<IDialogs> SetDialogs(std::shared_ptr<IDialogs> dialogs);

// The confirmation box of ShowMsgOkBackDlg, built but not shown: question icon, text
// message, buttons OK and Cancel with the Cancel button captioned "Back".
std::unique_ptr<QMessageBox> CreateOkBackBox(const QString& message);
// Shows CreateOkBackBox modally: 1 for OK, 2 for Back or a close of the box.
int RunOkBackBox(QMessageBox& box);

// The count question of a generation run, built but not shown: a whole number from 1 to
// 999 in a spin box, starting at 1.
std::unique_ptr<QInputDialog> CreateKeyCountDialog();

// A modal confirmation with OK and "Back" (through Dialogs()).
int ShowMsgOkBackDlg(const QString& Msg);

// Runs a handler body; any exception is shown as a message box with its message, so
// nothing escapes into the window system.
template <class F>
void Guarded(F&& body);

void ShowExceptionMessage(const char* what);

template <class F>
void Guarded(F&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        ShowExceptionMessage(error.what());
    } catch (...) {
        ShowExceptionMessage(nullptr);
    }
}
