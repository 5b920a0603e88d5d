/*
 * Commands that move keys between the main window or key list and an encrypted key file. The two
 * save commands confirm first, check that there is something to save and ask for a new file
 * password. They then build one line per key with MakeKeyFileLine, ask for a path and write the
 * lines with WriteTextFileLines. Loading asks for a path, then a password, reads the lines and
 * decodes each into the key list before showing it. Passwords and keys are held under TWipeOnExit
 * guards and zeroed explicitly once used.
 */
#include "security/ui/KeyFileCommands.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "security/core/AesText.h"
#include "security/core/KeyFile.h"
#include "security/core/TextFile.h"
#include "security/ui/PasswordForms.h"
#include "security/ui/SecurityDialogs.h"
#include "ui/Dialogs.h"
#include "ui/IKeyList.h"
#include "ui/IMainWindow.h"
#include "ui/LocaleFormat.h"
#include "ui/QtWipe.h"

namespace {

// CryptAES256's errors appear as message boxes while a command runs.
class TAesErrorsAsMessages {
public:
    // Installs a reporter that shows each AES message in a box and keeps the one it replaced. The
    // destructor puts the previous one back, so the override lasts only for the guard's scope,
    // including when an exception leaves the command.
    TAesErrorsAsMessages()
        : previous_(SetAesErrorReporter([](const std::string& m) { Dialogs().Message(QString::fromStdString(m)); })) {}
    ~TAesErrorsAsMessages() { SetAesErrorReporter(previous_); }

private:
    TAesErrorReporter previous_;
};

void Show(const char* message) { Dialogs().Message(QString::fromUtf8(message)); }

// The text of a window's first edit after OK: read, then the edit is overwritten and
// cleared. Nothing when the window was refused.
template <class TForm>
std::optional<std::string> TakePassword(TForm& form, int result) {
    // A rejected window gives nullopt without reading the edit at all.
    if (result != QDialog::Accepted) return std::nullopt;
    QString text = form.Edit1->text();
    WipeEdit(form.Edit1);
    std::string password = ToUtf8Wiped(text);
    // The local QString copy is cleared too, so after the conversion the password lives only in
    // the returned string.
    ZeroQString(text);
    return password;
}

// Shows a password window of kind TForm in mode 1 with the given prompt, published
// through its global pointer while it is open, and returns the typed password.
template <class TForm>
std::optional<std::string> AskPassword(QWidget* parent, TForm*& global, const char* prompt) {
    auto form = std::make_unique<TForm>(parent);
    // The global pointer is reset both after a normal return and when ExecPasswordWindow throws.
    // It therefore never outlives the window that the unique_ptr destroys at the end of this
    // function.
    global = form.get();
    form->LabelMessage->setText(QString::fromLatin1(prompt));
    form->SetMode(1);
    int result = QDialog::Rejected;
    try {
        result = SecurityDialogs().ExecPasswordWindow(*form);
    } catch (...) {
        global = nullptr;
        throw;
    }
    // The edit is read while form is still alive, before the global pointer is cleared.
    auto password = TakePassword(*form, result);
    global = nullptr;
    return password;
}

std::optional<std::string> AskNewFilePassword(QWidget* parent) {
    return AskPassword(parent, PassCreateForm, kMsgCreateFilePassword);
}

std::optional<std::string> AskFilePassword(QWidget* parent) {
    return AskPassword(parent, PassInputForm, kMsgEnterFilePassword);
}

// A rate text as shown ("99,912345%") without its "%"; "00,000000" when there is none.
std::string RateField(const QString& shown) {
    QString rate = shown;
    if (rate.endsWith(QLatin1Char('%'))) rate.chop(1);
    rate = rate.trimmed();
    if (rate.isEmpty()) return "00,000000";
    return rate.toStdString();
}

}  // namespace

void SaveKeyToFile(IMainWindow& main) {
    // The confirmation comes before every check, so refusing it ends the command without any
    // message.
    if (!SecurityDialogs().ConfirmYesCancel(QString::fromLatin1(kMsgSaveUnsafe))) return;
    if (main.KeyText().size() != 64) {
        Show(kMsgBadKeyLength);
        return;
    }
    std::optional<std::string> asked = AskNewFilePassword(main.Widget());
    if (!asked) {
        Show(kMsgNoPassword);
        return;
    }
    std::string password = std::move(*asked);
    TWipeOnExit wipePassword(password);
    // Created after the password window, so it covers only the encryption in MakeKeyFileLine.
    TAesErrorsAsMessages aesErrors;

    const std::string rate = RateField(main.RateText());
    std::string key = ToUtf8Wiped(main.KeyText());
    TWipeOnExit wipeKey(key);
    // The key is encrypted before the path is asked, so the password is zeroed before the file
    // dialog opens. Cancelling that dialog returns silently, writes no file and shows no message.
    std::vector<std::string> lines{MakeKeyFileLine(key, password, main.TimeStampText().toStdString(), rate)};
    ZeroString(password);

    QString path = SecurityDialogs().SaveKeyFileName(&main, main.Widget());
    if (path.isEmpty()) return;
    WriteTextFileLines(path.toStdString(), lines);
    Show(kMsgFileSaved);
}

void SaveKeyListToFile(IKeyList& list, IMainWindow* main) {
    if (!SecurityDialogs().ConfirmYesCancel(QString::fromLatin1(kMsgSaveUnsafe))) return;
    if (list.KeyCount() <= 0) {
        Show(kMsgNoDataLines);
        return;
    }
    std::optional<std::string> asked = AskNewFilePassword(&list.Dialog());
    if (!asked) {
        Show(kMsgNoPassword);
        return;
    }
    std::string password = std::move(*asked);
    TWipeOnExit wipePassword(password);
    TAesErrorsAsMessages aesErrors;

    std::vector<std::string> lines;
    for (int i = 0; i < list.KeyCount(); ++i) {
        const std::string* key = list.Key(i);
        // A missing key stops the command before the file dialog, so no partial file is written.
        // The wipe guards still run as the exception leaves.
        if (!key) throw EKeyFileError("The key list has fewer keys than rows. Nothing was saved.");
        std::string rate = RateField(list.RateText(i));
        lines.push_back(MakeKeyFileLine(*key, password, list.TimeStamp(i).toStdString(), rate));
    }
    ZeroString(password);

    // main may be null; it is handed to SaveKeyFileName as it is.
    QString path = SecurityDialogs().SaveKeyFileName(main, &list.Dialog());
    if (path.isEmpty()) return;
    WriteTextFileLines(path.toStdString(), lines);
    // Reached only when the write returned; an EFileError skips marking the list as saved.
    list.SetSaved(true);
    Show(kMsgFileSaved);
}

void LoadKeysFromFile(IMainWindow& main, IKeyList& list) {
    // Unlike saving, loading asks for the path first. Cancelling the path or the password returns
    // with no message.
    QString path = SecurityDialogs().OpenKeyFileName(&main, main.Widget());
    if (path.isEmpty()) return;
    std::optional<std::string> asked = AskFilePassword(main.Widget());
    if (!asked) return;
    std::string password = std::move(*asked);
    TWipeOnExit wipePassword(password);

    // The list is reset only after reading, so a file that cannot be read leaves the list as it
    // was.
    std::vector<std::string> lines = ReadKeyFileLines(path.toStdString());
    const int count = static_cast<int>(lines.size());
    // Sizes the list to the line count before the rows are filled by index.
    list.Reset(count);

    for (int i = 0; i < count; ++i) {
        TKeyFileEntry entry;
        bool ok = DecodeKeyFileLine(lines[static_cast<size_t>(i)], password, entry);
        // Declared inside the loop, so each decoded key is wiped at the end of its iteration,
        // after SetRow and on the failure path alike.
        TWipeOnExit wipeKey(entry.Key);
        if (!ok) {
            // A failed load leaves an empty list, not wiped rows with old stamps and rates.
            list.Reset(0);
            Show(kMsgDecryptionFailed);
            return;
        }
        list.SetRow(i, entry.Key, QString::fromStdString(entry.TimeStamp), FormatRate(entry.Percent));
    }
    ZeroString(password);
    // Enabling, marking as saved and showing the list happen only after every line has decoded.
    main.EnableKeyList();
    list.SetSaved(true);
    Dialogs().ExecModal(list.Dialog());
}
