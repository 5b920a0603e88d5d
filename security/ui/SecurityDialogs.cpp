/*
 * Provides ISecurityDialogs through a replaceable instance. SecurityDialogs returns the installed
 * object if there is one, else a process-wide TQtSecurityDialogs that shows real modal boxes and
 * file dialogs. A key-file dialog reuses the main window's dialog when one is supplied, otherwise
 * a temporary one parented to the given widget. Either way it is reconfigured on every call.
 */
#include "security/ui/SecurityDialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <mutex>

#include "platform/DataDir.h"
#include "ui/Dialogs.h"
#include "ui/IMainWindow.h"

namespace {

std::shared_ptr<ISecurityDialogs>& Installed() {
    // Function-local statics are created on first use, so this holder and the default dialogs
    // below have no initialisation-order dependence on other files.
    static std::shared_ptr<ISecurityDialogs> dialogs;
    return dialogs;
}

TQtSecurityDialogs& RealDialogs() {
    static TQtSecurityDialogs real;
    return real;
}

QString DataFolder() {
    try {
        // If DataDir throws, an empty text is passed on to setDirectory instead of failing the
        // dialog.
        return QString::fromStdString(zd::DataDir().string());
    } catch (...) {
        return QString();
    }
}

// Runs a configured file dialog; the owned dialog of the main window when there is one.
QString RunFileDialog(QFileDialog* shared, QWidget* parent, bool save) {
    std::unique_ptr<QFileDialog> own;
    QFileDialog* dialog = shared;
    if (!dialog) {
        own = std::make_unique<QFileDialog>(parent);
        dialog = own.get();
    }
    ConfigureKeyFileDialog(*dialog, save);
    // Cancelling gives an empty text; so does an accepted dialog with no selection.
    if (dialog->exec() != QDialog::Accepted) return QString();
    QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace

void ConfigureKeyFileDialog(QFileDialog& dialog, bool save) {
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString::fromLatin1(kKeyFileDefaultSuffix));
    dialog.setNameFilters(save ? KeyFileSaveFilters() : KeyFileOpenFilters());
    // Setting the option to false keeps the overwrite question even if a reused dialog had it
    // turned off.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // Qt's own dialog: a desktop's native one keeps a list of recent files of its own.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(save ? QStringLiteral("Save As") : QStringLiteral("Select file"));
    dialog.setDirectory(DataFolder());
    // Clears any name left from the previous use of a shared dialog.
    dialog.selectFile(QString());
}

QStringList KeyFileSaveFilters() {
    return {QStringLiteral(" Text Crypt Files (*.orv)"), QStringLiteral("All Files (*)")};
}

QStringList KeyFileOpenFilters() {
    return {QStringLiteral("Text Crypt Files (*.orv)"), QStringLiteral("All Files (*)")};
}

bool TQtSecurityDialogs::ConfirmYesCancel(const QString& message) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"), message,
                    QMessageBox::Yes | QMessageBox::Cancel);
    // Cancel is the default so that Enter does not confirm.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

int TQtSecurityDialogs::ExecPasswordWindow(QDialog& window) { return window.exec(); }

QString TQtSecurityDialogs::SaveKeyFileName(IMainWindow* main, QWidget* parent) {
    return RunFileDialog(main ? main->KeyFileDialog(true) : nullptr, parent, true);
}

QString TQtSecurityDialogs::OpenKeyFileName(IMainWindow* main, QWidget* parent) {
    return RunFileDialog(main ? main->KeyFileDialog(false) : nullptr, parent, false);
}

ISecurityDialogs& SecurityDialogs() {
    auto& installed = Installed();
    if (installed) return *installed;
    return RealDialogs();
}

std::shared_ptr<ISecurityDialogs> SetSecurityDialogs(std::shared_ptr<ISecurityDialogs> dialogs) {
    // After the swap, dialogs holds the previously installed object; installing null leaves
    // Installed() empty, so SecurityDialogs falls back to the real dialogs.
    std::swap(Installed(), dialogs);
    return dialogs;
}
