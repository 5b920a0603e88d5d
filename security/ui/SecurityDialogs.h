#pragma once
// The questions, file dialogs and password windows of the password step and the key-file
// commands go through ISecurityDialogs, so tests drive the flows without blocking.
// Plain messages and the key list go through the application's IDialogs (ui/Dialogs.h).
#include <QString>
#include <QStringList>
#include <memory>

class QDialog;
class QFileDialog;
class QWidget;
class IMainWindow;

class ISecurityDialogs {
public:
    virtual ~ISecurityDialogs() = default;
    // Confirmation with the buttons Yes and Cancel: true for Yes.
    virtual bool ConfirmYesCancel(const QString& message) = 0;
    // Shows a password window modally and returns its result (QDialog::Accepted for OK).
    virtual int ExecPasswordWindow(QDialog& window) = 0;
    // The main window's key-file dialogs, started in the data folder each time: the chosen
    // path, or an empty text when cancelled. The save dialog asks before overwriting.
    virtual QString SaveKeyFileName(IMainWindow* main, QWidget* parent) = 0;
    virtual QString OpenKeyFileName(IMainWindow* main, QWidget* parent) = 0;
};

class TQtSecurityDialogs : public ISecurityDialogs {
public:
    bool ConfirmYesCancel(const QString& message) override;
    int ExecPasswordWindow(QDialog& window) override;
    QString SaveKeyFileName(IMainWindow* main, QWidget* parent) override;
    QString OpenKeyFileName(IMainWindow* main, QWidget* parent) override;
};

ISecurityDialogs& SecurityDialogs();
// Installs dialogs (null restores the real ones); returns the ones replaced.
std::shared_ptr<ISecurityDialogs> SetSecurityDialogs(std::shared_ptr<ISecurityDialogs> dialogs);

// The key-file dialogs' settings.
inline constexpr const char* kKeyFileDefaultSuffix = "orv";
// Filters in the order shown; the save dialog's first filter starts with a blank.
QStringList KeyFileSaveFilters();
QStringList KeyFileOpenFilters();
// Sets a file dialog up as the save (or open) dialog of key files: filters, default
// suffix, overwrite question, title, and the data folder as start folder.
void ConfigureKeyFileDialog(QFileDialog& dialog, bool save);
