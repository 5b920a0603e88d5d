/*
 * Builds the two modal password windows and the rule check they share. The creation window
 * compares its two edits and checks the mode's rules. In mode 1 it refuses a password that
 * VerifyPassword accepts; otherwise it salts, hashes and saves the password. The entry window
 * verifies the typed text in mode 0 and only requires non-empty text in mode 1. Password copies
 * taken from the edits are zeroed on every exit path, and the edits are wiped on success and in
 * the destructors. Enter in the last edit runs the same guarded handler as the button through an
 * event filter.
 */
#include "security/ui/PasswordForms.h"

#include <QEvent>
#include <QKeyEvent>

#include "platform/Bytes.h"
#include "platform/Hex.h"
#include "security/core/PasswordStore.h"
#include "ui/Dialogs.h"
#include "ui/QtWipe.h"
#include "ui/WidgetFactory.h"

// These are null except while RunPasswordGate has the matching window running; it sets the pointer
// before the modal run and clears it afterwards.
TPassCreateForm* PassCreateForm = nullptr;
TPassInputForm* PassInputForm = nullptr;

namespace {

QLineEdit* MakePasswordEdit(QWidget* parent, const char* name, const QRect& geometry) {
    auto* edit = Make<QLineEdit>(parent, name, geometry);
    edit->setMaxLength(130);
    // "*" for every character, whatever the platform's default. The edit reads the mask
    // character when its echo mode is set, so the sheet comes first.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

bool IsEnter(QEvent* event) {
    // Only key presses count, and both the main Return key and the keypad Enter key submit.
    if (event->type() != QEvent::KeyPress) return false;
    int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void SetupWindow(QDialog& window, const QString& caption, int width, int height) {
    window.setWindowTitle(caption);
    // CustomizeWindowHint drops the default decorations, so only the title, system menu and close
    // button listed here appear; with setFixedSize the window cannot be resized.
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    window.setFixedSize(width, height);
    window.setModal(true);
}

void Show(const QString& message) { Dialogs().Message(message); }

// Runs a handler; an error is shown as a message box and the window stays open.
template <class F>
void Handler(F&& body) {
    Guarded(std::forward<F>(body));
}

}  // namespace

QString PasswordRuleMessage(const QString& Password, uint8_t Mode) {
    // The password is copied as UTF-16 code units, so a character outside the basic plane arrives
    // as two surrogate units. Each surrogate falls into the default case and counts as Special.
    std::u16string units(reinterpret_cast<const char16_t*>(Password.utf16()), static_cast<size_t>(Password.size()));
    std::string message = PasswordRuleFailure(units, Mode, [](char16_t unit) {
        switch (QChar(unit).category()) {
            case QChar::Letter_Uppercase: return TPasswordCharClass::Capital;
            case QChar::Letter_Lowercase: return TPasswordCharClass::Lowercase;
            case QChar::Number_DecimalDigit: return TPasswordCharClass::Digit;
            default: return TPasswordCharClass::Special;
        }
    });
    // Zeroes the copy before it is freed; only the rule message leaves this function.
    SecureZero(units.data(), units.size() * sizeof(char16_t));
    return QString::fromStdString(message);
}

bool ValidatePassword(const QString& Password, uint8_t Mode) {
    QString message = PasswordRuleMessage(Password, Mode);
    // An empty message means no rule was broken.
    if (message.isEmpty()) return true;
    Show(message);
    return false;
}

// ---- creation window ----

TPassCreateForm::TPassCreateForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PassCreateForm"));
    SetupWindow(*this, QStringLiteral("Creating Password"), 406, 220);
    LabelMessage = Make<QLabel>(this, "LabelMessage", QRect(16, 12, 374, 28));
    LabelMessage->setText(QString::fromLatin1(kMsgCreateAppPassword));
    QFont big = LabelMessage->font();
    big.setPixelSize(16);
    LabelMessage->setFont(big);
    Label1 = Make<QLabel>(this, "Label1", QRect(16, 48, 200, 20));
    Label1->setText(QStringLiteral("Create password:"));
    Edit1 = MakePasswordEdit(this, "Edit1", QRect(16, 70, 374, 28));
    Label2 = Make<QLabel>(this, "Label2", QRect(16, 104, 200, 20));
    Label2->setText(QStringLiteral("Repeat password:"));
    Edit2 = MakePasswordEdit(this, "Edit2", QRect(16, 126, 374, 28));
    CheckBox1 = Make<QCheckBox>(this, "CheckBox1", QRect(16, 178, 150, 24));
    CheckBox1->setText(QStringLiteral("Show password"));
    ButtonCreatePass =
        MakeNonDefaultButton(this, "ButtonCreatePass", QStringLiteral("Create password"), QRect(170, 176, 130, 30));
    ButtonCancel = MakeNonDefaultButton(this, "ButtonCancel", QStringLiteral("Cancel"), QRect(308, 176, 82, 30));

    // Only Edit2 is filtered, so Enter submits from the repeat field.
    Edit2->installEventFilter(this);
    // The Handler wrapper means an exception, such as a failed save rethrown below, becomes a
    // message box and the window stays open.
    connect(ButtonCreatePass, &QPushButton::clicked, this, [this] { Handler([this] { ButtonCreatePassClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    Edit1->setFocus();
}

// Wiping here keeps typed text from outliving the window, whichever way it closed.
TPassCreateForm::~TPassCreateForm() {
    WipeEdit(Edit1);
    WipeEdit(Edit2);
}

bool TPassCreateForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit2 && IsEnter(event)) {
        Handler([this] { ButtonCreatePassClick(); });
        // Returning true consumes the key so QDialog does not also act on Enter.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPassCreateForm::ButtonCancelClick() { reject(); }

void TPassCreateForm::CheckBox1Click() {
    // Both edits switch together so the two entries stay comparable by eye.
    QLineEdit::EchoMode mode = CheckBox1->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    Edit1->setEchoMode(mode);
    Edit2->setEchoMode(mode);
    Edit1->setFocus();
}

void TPassCreateForm::ButtonCreatePassClick() {
    QString first = Edit1->text();
    QString second = Edit2->text();
    // On a mismatch both local copies are zeroed, but the edits keep their text so the user can
    // correct it.
    if (first != second) {
        ZeroQString(first);
        ZeroQString(second);
        Show(QString::fromLatin1(kMsgPasswordsDontMatch));
        Edit1->setFocus();
        return;
    }
    ZeroQString(second);
    if (!ValidatePassword(first, FMode)) {
        ZeroQString(first);
        return;
    }
    // From here the text lives only in password, and first is zeroed at once.
    std::string password = ToUtf8Wiped(first);
    ZeroQString(first);
    // In mode 1 the password must differ from the application password. VerifyPassword returning
    // true means it matches, so both edits are cleared and the window stays open. Otherwise only
    // Edit2 is wiped before accept, leaving Edit1's text in place.
    if (FMode == 1) {
        bool same = VerifyPassword(password);
        ZeroString(password);
        if (same) {
            WipeEdit(Edit1);
            WipeEdit(Edit2);
            Show(QString::fromLatin1(kMsgLoginPasswordReused));
            Edit1->setFocus();
            return;
        }
        WipeEdit(Edit2);
        accept();
        return;
    }
    // Mode 0 stores a new application password. The salt and hash are zeroed on both the normal
    // and the throwing path; the rethrow lets Handler show the error.
    std::string salt = GenerateSalt(16);
    std::string hash = PasswordHashText(salt, password);
    ZeroString(password);
    try {
        SaveSaltAndHashToFile(salt, hash);
    } catch (...) {
        ZeroString(salt);
        ZeroString(hash);
        throw;
    }
    ZeroString(salt);
    ZeroString(hash);
    // Success is judged by the file actually being present after the save. If it is missing, the
    // message is shown and the window stays open with its text.
    if (PasswordFileExists()) {
        WipeEdit(Edit1);
        WipeEdit(Edit2);
        accept();
    } else {
        Show(QString::fromLatin1(kMsgNoWriteAccess));
    }
}

// ---- entry window ----

TPassInputForm::TPassInputForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PassInputForm"));
    SetupWindow(*this, QStringLiteral("Enter your password"), 384, 166);
    LabelMessage = Make<QLabel>(this, "LabelMessage", QRect(16, 12, 352, 24));
    LabelMessage->setText(QString::fromLatin1(kMsgEnterAppPassword));
    Label1 = Make<QLabel>(this, "Label1", QRect(16, 44, 200, 20));
    Label1->setText(QStringLiteral("Enter your password:"));
    Edit1 = MakePasswordEdit(this, "Edit1", QRect(16, 66, 352, 28));
    CheckBox1 = Make<QCheckBox>(this, "CheckBox1", QRect(16, 118, 150, 24));
    CheckBox1->setText(QStringLiteral("Show password"));
    ButtonOk = MakeNonDefaultButton(this, "ButtonOk", QStringLiteral("Ok"), QRect(270, 114, 98, 30));

    Edit1->installEventFilter(this);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { Handler([this] { ButtonOkClick(); }); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    Edit1->setFocus();
}

TPassInputForm::~TPassInputForm() { WipeEdit(Edit1); }

bool TPassInputForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && IsEnter(event)) {
        Handler([this] { ButtonOkClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPassInputForm::keyPressEvent(QKeyEvent* event) {
    // Escape with any modifier still reaches QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPassInputForm::CheckBox1Click() {
    Edit1->setEchoMode(CheckBox1->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    Edit1->setFocus();
}

void TPassInputForm::ButtonOkClick() {
    if (FMode == 1) {
        // Mode 1 only collects the password: empty text leaves the window open silently, and the
        // text stays in Edit1 after accept.
        if (!Edit1->text().isEmpty()) accept();
        return;
    }
    QString text = Edit1->text();
    WipeEdit(Edit1);  // the edit drops its copy; ours is then the only one
    std::string password = ToUtf8Wiped(text);
    ZeroQString(text);
    std::string problem;
    bool ok = VerifyPassword(password, &problem);
    ZeroString(password);
    if (ok) {
        accept();
        return;
    }
    // A password file refused for its size is named, so that the user sees why no
    // password is accepted.
    Show(problem.empty() ? QString::fromLatin1(kMsgInvalidPassword) : QString::fromStdString(problem));
    // The edit was already wiped above, so the user types the password again.
    Edit1->setFocus();
}
