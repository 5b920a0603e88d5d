/*
 * Implements IDialogs with real Qt boxes and keeps one process-wide replaceable instance.
 * Dialogs() returns the installed instance under a mutex, or else a static TQtDialogs. SetDialogs
 * swaps the instance and hands back the old one. The OK/Back box and the key-count dialog are
 * built by separate functions, so they can be made without being shown. ShowExceptionMessage
 * reports through Dialogs() and swallows any failure of the box itself.
 */
#include "ui/Dialogs.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <mutex>

namespace {

const char* const kApplicationTitle = "ZAVIRUDUZA GENERATOR";

// Function-local statics are created on first use, so no global constructor order is involved.
std::mutex& DialogsLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<IDialogs>& CurrentDialogs() {
    static std::shared_ptr<IDialogs> dialogs;
    return dialogs;
}

}  // namespace

std::unique_ptr<QMessageBox> CreateOkBackBox(const QString& message) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), message,
                                             QMessageBox::Ok | QMessageBox::Cancel);
    // Walk the box's buttons: the one that answers Cancel is captioned "Back".
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::RejectRole) button->setText(QStringLiteral("Back"));
    }
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

int RunOkBackBox(QMessageBox& box) {
    box.exec();
    // Any outcome other than a click on OK gives 2, including Escape (the escape button is Cancel)
    // and a close that clicks no button.
    return box.clickedButton() == box.button(QMessageBox::Ok) ? 1 : 2;
}

int TQtDialogs::OkBack(const QString& message) {
    std::unique_ptr<QMessageBox> box = CreateOkBackBox(message);
    int result = RunOkBackBox(*box);
    box.reset();  // destroyed before returning
    return result;
}

void TQtDialogs::Message(const QString& message) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle), message, QMessageBox::Ok);
    box.exec();
}

bool TQtDialogs::WarningYesNo(const QString& message) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), message, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so Enter alone never confirms a warning.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::unique_ptr<QInputDialog> CreateKeyCountDialog() {
    auto dialog = std::make_unique<QInputDialog>();
    dialog->setWindowTitle(QString::fromLatin1(kApplicationTitle));
    dialog->setLabelText(QStringLiteral("How many private keys to generate (1 - 999)?"));
    dialog->setInputMode(QInputDialog::IntInput);
    dialog->setIntRange(1, 999);
    dialog->setIntStep(1);
    dialog->setIntValue(1);
    return dialog;
}

std::optional<int> TQtDialogs::AskKeyCount() {
    std::unique_ptr<QInputDialog> dialog = CreateKeyCountDialog();
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    const int count = dialog->intValue();
    // Restates the 1 to 999 contract of AskKeyCount on the value actually returned, whatever the
    // dialog's range holds.
    if (count < 1 || count > 999) return std::nullopt;
    return count;
}

int TQtDialogs::ExecModal(QDialog& dialog) { return dialog.exec(); }

QString TQtDialogs::SaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) {
    // Qt's own dialog: a desktop's native one keeps a list of recent files of its own.
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString TQtDialogs::OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) {
    // Non-native for the same reason as SaveFileName.
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

bool TQtDialogs::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

IDialogs& Dialogs() {
    // Built once on first call and used whenever nothing is installed.
    static TQtDialogs real;
    std::lock_guard<std::mutex> guard(DialogsLock());
    // An installed instance always takes precedence over the real dialogs.
    if (CurrentDialogs()) return *CurrentDialogs();
    return real;
}

// Returning the previous instance lets a caller put it back afterwards; passing null brings back
// the real dialogs.
std::shared_ptr<IDialogs> SetDialogs(std::shared_ptr<IDialogs> dialogs) {
    std::lock_guard<std::mutex> guard(DialogsLock());
    std::shared_ptr<IDialogs> previous = CurrentDialogs();
    CurrentDialogs() = std::move(dialogs);
    return previous;
}

int ShowMsgOkBackDlg(const QString& Msg) { return Dialogs().OkBack(Msg); }

void ShowExceptionMessage(const char* what) {
    // Guarded passes null for exceptions that are not std::exception, which show as "Unknown
    // error".
    QString text = what ? QString::fromUtf8(what) : QStringLiteral("Unknown error");
    try {
        Dialogs().Message(text);
    } catch (...) {
        // A failing message box must not take the window system down with it.
    }
}
