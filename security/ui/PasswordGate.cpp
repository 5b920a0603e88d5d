/*
 * Runs the start-up password step: the entry window when the password file exists, the creation
 * window otherwise, both in mode 0. Each window is shown through SecurityDialogs so tests can
 * replace the modal run. The global form pointer is set only for the run's duration.
 */
#include "security/ui/PasswordGate.h"

#include <memory>

#include "security/core/PasswordStore.h"
#include "security/ui/PasswordForms.h"
#include "security/ui/SecurityDialogs.h"

bool RunPasswordGate() {
    // A rejected or closed window leaves this value, so the result is false.
    int result = QDialog::Rejected;
    if (PasswordFileExists()) {
        auto form = std::make_unique<TPassInputForm>();
        PassInputForm = form.get();
        form->LabelMessage->setText(QString::fromLatin1(kMsgEnterAppPassword));
        form->SetMode(0);
        result = SecurityDialogs().ExecPasswordWindow(*form);
        // Cleared before the unique_ptr deletes the form, so the global never points at a
        // destroyed window.
        PassInputForm = nullptr;
    } else {
        auto form = std::make_unique<TPassCreateForm>();
        PassCreateForm = form.get();
        form->LabelMessage->setText(QString::fromLatin1(kMsgCreateAppPassword));
        form->SetMode(0);
        result = SecurityDialogs().ExecPasswordWindow(*form);
        PassCreateForm = nullptr;
    }
    return result == QDialog::Accepted;
}
