#pragma once
// "Import Tokens": the list of ERC-20 tokens (Ethereum) or BEP-20 tokens (BNB Smart
// Chain) the wallet panel offers. The caller sets Item (2 Ethereum, 4 BNB Smart Chain)
// and shows the window modally; every switch of a check box and every added token saves
// the chain's token file at once, and closing saves it again, so the window ends with
// Accepted whenever a save succeeded (the panel then rebuilds its token choice).
//
// Messages go through the application's IDialogs, so tests answer them without blocking.
// The file format and the rules live in chains/evm/TokenFiles.h.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "chains/evm/TokenFiles.h"

class QShowEvent;

class TTokenSearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TTokenSearchForm(QWidget* parent = nullptr);
    ~TTokenSearchForm() override;

    // Chain index set by the caller before showing the window: 2 selects
    // "TokensERC20.txt", 4 "TokensBNB.txt".
    uint8_t Item = 0;
    // False when the window is shown, True after every successful save.
    bool BoolResult = false;

    QLabel* LabelFind;
    QLineEdit* EditFind;
    QPushButton* ButtonAddTokens;
    QListWidget* CheckListBoxTokens;
    QWidget* PanelAddTokens;
    QLabel* LabelAddTitle;
    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label3;
    QLineEdit* Edit3;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    void FormShow();
    void FormClose();
    void LoadTokens();
    void SaveTokens();
    QString FormatTokenDisplay(const std::string& ALine) const;
    bool IsTokenSelected(const std::string& ALine) const;
    void UpdateTokenFlag(int AIndex, bool ASelected);
    void UpdateCheckListBox();
    void EditFindChange();
    void CheckListBoxTokensClickCheck(QListWidgetItem* item);
    void ButtonAddTokensClick();
    void ButtonCancelClick();
    void ButtonOkClick();
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();

    // The lines of the current file (empty while the window is not shown).
    const std::vector<std::string>& TokenLines() const;
    const std::filesystem::path& FileName() const { return FFileName; }

    // The input filters: a name or ticker keeps every ASCII letter and every character
    // that is not a letter, except "#"; a contract keeps only 0-9, A-F, a-f, X and x.
    static QString FilterNameText(const QString& text);
    static QString FilterContractText(const QString& text);

    // Ends the window: FormClose, then the result Accepted when BoolResult is set,
    // Rejected otherwise (whatever r asked for).
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ClearAddFields();
    static void ApplyFilter(QLineEdit* edit, QString (*filter)(const QString&));

    std::unique_ptr<TTokenFileText> FTokenList;
    // Why the list of this showing could not be read (null when it was read).
    std::exception_ptr FReadFailure;
    std::filesystem::path FFileName;
    bool FRebuilding = false;
    bool FClosing = false;
};

// The application's token window (created at start-up; null until then).
extern TTokenSearchForm* TokenSearchForm;
