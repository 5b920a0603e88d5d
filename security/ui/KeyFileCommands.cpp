#include "security/ui/KeyFileCommands.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Helpers.h"
#include "app/ui/DUroz.h"
#include "app/ui/Dialogs.h"
#include "app/ui/GradientProgress.h"
#include "app/ui/LocaleFormat.h"
#include "app/ui/UnitKeyList.h"
#include "security/core/AesText.h"
#include "security/core/KeyFile.h"
#include "security/core/TextFile.h"
#include "security/ui/PasswordForms.h"
#include "security/ui/SecurityDialogs.h"

namespace {

// Wipes a string when the command ends, however it ends.
class TWipeOnExit {
public:
    explicit TWipeOnExit(std::string& s) : s_(s) {}
    ~TWipeOnExit() { ZeroString(s_); }
    TWipeOnExit(const TWipeOnExit&) = delete;
    TWipeOnExit& operator=(const TWipeOnExit&) = delete;

private:
    std::string& s_;
};

// CryptAES256's errors appear as message boxes while a command runs.
class TAesErrorsAsMessages {
public:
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
    if (result != QDialog::Accepted) return std::nullopt;
    QString text = form.Edit1->text();
    WipeEdit(form.Edit1);
    std::string password = ToUtf8Wiped(text);
    ZeroQString(text);
    return password;
}

// Shows a password window of kind TForm in mode 1 with the given prompt, published
// through its global pointer while it is open, and returns the typed password.
template <class TForm>
std::optional<std::string> AskPassword(QWidget* parent, TForm*& global, const char* prompt) {
    auto form = std::make_unique<TForm>(parent);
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

void SaveKeyToFile(TDIruru& main) {
    if (!SecurityDialogs().ConfirmYesCancel(QString::fromLatin1(kMsgSaveUnsafe))) return;
    if (main.ButtonedEditPrivateKey->text().size() != 64) {
        Show(kMsgBadKeyLength);
        return;
    }
    std::optional<std::string> asked = AskNewFilePassword(&main);
    if (!asked) {
        Show(kMsgNoPassword);
        return;
    }
    std::string password = std::move(*asked);
    TWipeOnExit wipePassword(password);
    TAesErrorsAsMessages aesErrors;

    std::string rate = "00,000000";
    if (!main.PanelRate->isHidden() && GradientProgress) rate = RateField(GradientProgress->ProgressText());
    std::string key = ToUtf8Wiped(main.ButtonedEditPrivateKey->text());
    TWipeOnExit wipeKey(key);
    std::vector<std::string> lines{
        MakeKeyFileLine(key, password, main.EditTimeStamp->text().toStdString(), rate)};
    ZeroString(password);

    QString path = SecurityDialogs().SaveKeyFileName(&main, &main);
    if (path.isEmpty()) return;
    WriteTextFileLines(path.toStdString(), lines);
    Show(kMsgFileSaved);
}

void SaveKeyListToFile(TFormKeyList& list) {
    if (!SecurityDialogs().ConfirmYesCancel(QString::fromLatin1(kMsgSaveUnsafe))) return;
    if (list.StringGrid1->RowCount() <= 1) {
        Show(kMsgNoDataLines);
        return;
    }
    std::optional<std::string> asked = AskNewFilePassword(&list);
    if (!asked) {
        Show(kMsgNoPassword);
        return;
    }
    std::string password = std::move(*asked);
    TWipeOnExit wipePassword(password);
    TAesErrorsAsMessages aesErrors;

    std::vector<std::string> lines;
    for (int row = 1; row < list.StringGrid1->RowCount(); ++row) {
        if (static_cast<size_t>(row - 1) >= list.PrivList.size())
            throw EKeyFileError("The key list has fewer keys than rows. Nothing was saved.");
        std::string rate = RateField(list.StringGrid1->Cell(2, row));
        lines.push_back(MakeKeyFileLine(list.PrivList[static_cast<size_t>(row - 1)], password,
                                        list.StringGrid1->Cell(1, row).toStdString(), rate));
    }
    ZeroString(password);

    QString path = SecurityDialogs().SaveKeyFileName(DIruru, &list);
    if (path.isEmpty()) return;
    WriteTextFileLines(path.toStdString(), lines);
    list.BoolSaveList = true;
    Show(kMsgFileSaved);
}

void LoadKeysFromFile(TDIruru& main) {
    QString path = SecurityDialogs().OpenKeyFileName(&main, &main);
    if (path.isEmpty()) return;
    std::optional<std::string> asked = AskFilePassword(&main);
    if (!asked) return;
    std::string password = std::move(*asked);
    TWipeOnExit wipePassword(password);

    std::vector<std::string> lines = ReadTextFileLines(path.toStdString());
    TFormKeyList* list = FormKeyList;
    if (!list) throw EKeyFileError("The key list window does not exist.");
    const int count = static_cast<int>(lines.size());
    list->SetStringGrid(count);
    list->SecureWipeFirstColumnAndClearPrivList(list->StringGrid1);
    list->ResetPrivList(count);

    for (int i = 0; i < count; ++i) {
        TKeyFileEntry entry;
        bool ok = DecodeKeyFileLine(lines[static_cast<size_t>(i)], password, entry);
        TWipeOnExit wipeKey(entry.Key);
        if (!ok) {
            // A failed load leaves an empty list, not wiped rows with old stamps and rates.
            list->SecureWipeFirstColumnAndClearPrivList(list->StringGrid1);
            list->SetStringGrid(0);
            Show(kMsgDecryptionFailed);
            return;
        }
        list->SetPrivListEntry(i, entry.Key);
        list->StringGrid1->SetCell(0, i + 1, QStringLiteral("*") + QString::fromStdString(entry.Key.substr(59, 5)));
        list->StringGrid1->SetCell(1, i + 1, QString::fromStdString(entry.TimeStamp));
        list->StringGrid1->SetCell(2, i + 1, FormatRate(entry.Percent));
    }
    ZeroString(password);
    main.ButtonOpenList->setEnabled(true);
    list->BoolSaveList = true;
    Dialogs().ExecModal(*list);
}
