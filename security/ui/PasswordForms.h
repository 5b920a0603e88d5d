#pragma once
// The password windows. Mode 0: the application password ("H.dat"); mode 1: the password
// of an encrypted key file, which the windows only collect (creation applies stricter
// rules and refuses the application password; entry accepts any non-empty text).
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <string>

#include "ui/QtWipe.h"

// Password rules of a mode (see PasswordRuleFailure), with the platform's Unicode
// categories: on failure the message of the first rule broken is shown and the result
// is false.
bool ValidatePassword(const QString& Password, uint8_t Mode);
// The first rule broken, or the empty text.
QString PasswordRuleMessage(const QString& Password, uint8_t Mode);

class TPassCreateForm : public QDialog {
    Q_OBJECT
public:
    explicit TPassCreateForm(QWidget* parent = nullptr);
    ~TPassCreateForm() override;

    uint8_t Mode() const { return FMode; }
    void SetMode(uint8_t mode) { FMode = mode; }

    QLabel* LabelMessage;
    QCheckBox* CheckBox1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QPushButton* ButtonCreatePass;
    QPushButton* ButtonCancel;

    void ButtonCreatePassClick();
    void ButtonCancelClick();
    void CheckBox1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    uint8_t FMode = 0;
};

class TPassInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TPassInputForm(QWidget* parent = nullptr);
    ~TPassInputForm() override;

    uint8_t Mode() const { return FMode; }
    void SetMode(uint8_t mode) { FMode = mode; }

    QLabel* LabelMessage;
    QCheckBox* CheckBox1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* ButtonOk;

    void ButtonOkClick();
    void CheckBox1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window has no cancel button: Escape does nothing; only the title bar's close
    // button ends it with Cancel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    uint8_t FMode = 0;
};

// The windows currently in use (set by their callers before showing them).
extern TPassCreateForm* PassCreateForm;
extern TPassInputForm* PassInputForm;

// The messages of the windows.
inline constexpr const char* kMsgPasswordsDontMatch = "Passwords dont match. Try again.";
inline constexpr const char* kMsgLoginPasswordReused = "The password must not match the login password. Try again.";
inline constexpr const char* kMsgNoWriteAccess = "No write access to disk.";
inline constexpr const char* kMsgInvalidPassword = "Invalid password. Try again.";
inline constexpr const char* kMsgCreateAppPassword = "Create password to access the application:";
inline constexpr const char* kMsgEnterAppPassword = "Enter your password to access the application:";
