/*
 * A fixed-size dialog for choosing and adding tokens, backed by the token file that TokenFilePath
 * gives for Item. Each showing reads the file into FTokenList and builds the checkable list,
 * filtered by the search text. A check change rewrites that line's flag and saves at once, and the
 * add panel covers the list and appends a checked new line. Closing saves the list if one was read
 * and then drops it, and BoolResult tells the caller whether anything was saved. Every handler
 * runs inside Guarded, and a read failure is kept in FReadFailure so that Add can report it.
 */
#include "chains/evm/ui/TokenSearchFormUnit.h"

#include <QShowEvent>
#include <QSignalBlocker>
#include <exception>

#include "platform/Strings.h"
#include "ui/Dialogs.h"
#include "ui/WidgetFactory.h"

TTokenSearchForm* TokenSearchForm = nullptr;

namespace {

QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength, const QRect& geometry) {
    auto* edit = Make<QLineEdit>(parent, name, geometry);
    // The limit caps typed and pasted text.
    edit->setMaxLength(maxLength);
    return edit;
}

// toStdString gives UTF-8, the encoding CheckNewToken and MakeTokenLine receive.
std::string Utf8(const QString& text) { return text.toStdString(); }

constexpr int kWidth = 420;
constexpr int kHeight = 480;

}  // namespace

TTokenSearchForm::TTokenSearchForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TokenSearchForm"));
    setWindowTitle(QStringLiteral("Import Tokens"));
    // Only the title bar, system menu and close button are shown; setFixedSize then keeps the size
    // from changing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);

    LabelFind = MakeLabel(this, "LabelFind", QStringLiteral("Search:"), QRect(12, 14, 60, 24));
    EditFind = MakeEdit(this, "EditFind", 130, QRect(72, 12, 290, 28));
    ButtonAddTokens = MakeNonDefaultButton(this, "ButtonAddTokens", QStringLiteral("+"), QRect(370, 12, 38, 28));
    ButtonAddTokens->setToolTip(QStringLiteral("Add a custom token"));
    // The list fills the dialog below the search row, with 12-pixel margins.
    CheckListBoxTokens = Make<QListWidget>(this, "CheckListBoxTokens", QRect(12, 50, kWidth - 24, kHeight - 62));

    // The panel covers the whole dialog, and with autoFillBackground it hides the list while it is
    // shown.
    PanelAddTokens = Make<QWidget>(this, "PanelAddTokens", QRect(0, 0, kWidth, kHeight));
    PanelAddTokens->setAutoFillBackground(true);
    LabelAddTitle =
        MakeLabel(PanelAddTokens, "LabelAddTitle", QStringLiteral("Add Custom Token:"), QRect(20, 20, 380, 24));
    QFont bold = LabelAddTitle->font();
    bold.setBold(true);
    LabelAddTitle->setFont(bold);
    Label1 = MakeLabel(PanelAddTokens, "Label1", QStringLiteral("Name:"), QRect(20, 60, 380, 20));
    Edit1 = MakeEdit(PanelAddTokens, "Edit1", 30, QRect(20, 82, 380, 28));
    Label2 = MakeLabel(PanelAddTokens, "Label2", QStringLiteral("Ticker:"), QRect(20, 120, 380, 20));
    Edit2 = MakeEdit(PanelAddTokens, "Edit2", 10, QRect(20, 142, 380, 28));
    Label3 = MakeLabel(PanelAddTokens, "Label3", QStringLiteral("Token Smart Contract:"), QRect(20, 180, 380, 20));
    Edit3 = MakeEdit(PanelAddTokens, "Edit3", 130, QRect(20, 202, 380, 28));
    ButtonOk = MakeNonDefaultButton(PanelAddTokens, "ButtonOk", QStringLiteral("Add"), QRect(208, 250, 90, 30));
    ButtonCancel =
        MakeNonDefaultButton(PanelAddTokens, "ButtonCancel", QStringLiteral("Cancel"), QRect(310, 250, 90, 30));
    // The panel stays hidden until the "+" button opens it.
    PanelAddTokens->hide();

    // Each connection runs its handler inside Guarded, so every handler goes through the same
    // wrapper.
    connect(EditFind, &QLineEdit::textChanged, this, [this] { Guarded([this] { EditFindChange(); }); });
    connect(CheckListBoxTokens, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // FRebuilding keeps changes made while UpdateCheckListBox rebuilds the list from being
        // taken as user clicks.
        if (!FRebuilding) Guarded([this, item] { CheckListBoxTokensClickCheck(item); });
    });
    connect(ButtonAddTokens, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonAddTokensClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonCancelClick(); }); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonOkClick(); }); });
    // The three add fields are filtered as their text changes.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Guarded([this] { Edit1Change(); }); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Guarded([this] { Edit2Change(); }); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { Guarded([this] { Edit3Change(); }); });
}

TTokenSearchForm::~TTokenSearchForm() = default;

const std::vector<std::string>& TTokenSearchForm::TokenLines() const {
    static const std::vector<std::string> kNone;
    // Without a list (before showing, after a failed read or after closing), a static empty vector
    // is returned, so callers need no null check.
    return FTokenList ? FTokenList->Lines : kNone;
}

void TTokenSearchForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only program-driven show events run FormShow; a show that comes from the window system does
    // not read the file again.
    if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

void TTokenSearchForm::done(int r) {
    (void)r;
    // FClosing stops re-entry: if closing leads to another done call, the nested call skips
    // FormClose and only finishes the dialog.
    if (!FClosing) {
        FClosing = true;
        Guarded([this] { FormClose(); });
        FClosing = false;
    }
    // The dialog is Accepted only when a save has set BoolResult during this showing.
    QDialog::done(BoolResult ? QDialog::Accepted : QDialog::Rejected);
}

void TTokenSearchForm::ClearAddFields() {
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
}

void TTokenSearchForm::FormShow() {
    PanelAddTokens->hide();
    ClearAddFields();
    // BoolResult starts false on each showing, so only saves made during this showing count.
    BoolResult = false;
    std::optional<std::filesystem::path> path = TokenFilePath(Item);
    // With no path for Item, FFileName stays empty; LoadTokens then gives an empty list, and
    // SaveTokens never writes it.
    FFileName = path ? *path : std::filesystem::path();
    FTokenList = std::make_unique<TTokenFileText>();
    FReadFailure = nullptr;
    try {
        LoadTokens();
    } catch (...) {
        // A file that exists but cannot be read is never overwritten by an empty list:
        // without a list nothing is saved until the next showing reads it again, and
        // "Add" says why with the read's own message.
        FTokenList.reset();
        FReadFailure = std::current_exception();
        UpdateCheckListBox();
        // The list box is rebuilt empty first, then the raise goes back to the Guarded call in
        // showEvent.
        throw;
    }
    // The list is built before the search text is cleared; clearing text that is already empty
    // emits no change, so the list is not rebuilt twice.
    UpdateCheckListBox();
    EditFind->clear();
    EditFind->setFocus();
}

void TTokenSearchForm::FormClose() {
    // The list is dropped and the panel cleared even when the save fails (the failure is
    // shown by the caller's guard after this).
    struct TCleanup {
        TTokenSearchForm* form;
        ~TCleanup() {
            // The cleanup runs in the destructor, so it still happens when SaveTokens raises.
            form->FTokenList.reset();
            form->FReadFailure = nullptr;
            form->PanelAddTokens->hide();
            form->ClearAddFields();
        }
    } cleanup{this};
    // A list exists only after a successful read, so a failed read is never followed by a save.
    if (FTokenList) SaveTokens();
}

void TTokenSearchForm::LoadTokens() {
    // The list is created if needed, so LoadTokens can also be called on its own.
    if (!FTokenList) FTokenList = std::make_unique<TTokenFileText>();
    if (FFileName.empty()) {
        *FTokenList = TTokenFileText();
        return;
    }
    *FTokenList = ReadTokenFile(FFileName);
}

void TTokenSearchForm::SaveTokens() {
    if (!FTokenList || FFileName.empty()) return;
    WriteTokenFile(FFileName, *FTokenList);
    // BoolResult is set only after WriteTokenFile returns without raising.
    BoolResult = true;
}

QString TTokenSearchForm::FormatTokenDisplay(const std::string& ALine) const {
    return QString::fromStdString(::FormatTokenDisplay(ALine));
}

bool TTokenSearchForm::IsTokenSelected(const std::string& ALine) const { return ::IsTokenSelected(ALine); }

void TTokenSearchForm::UpdateTokenFlag(int AIndex, bool ASelected) {
    // An index outside Lines, or the absence of a list, leaves everything as it is.
    if (!FTokenList || AIndex < 0 || static_cast<size_t>(AIndex) >= FTokenList->Lines.size()) return;
    std::optional<std::string> line = WithTokenFlag(FTokenList->Lines[static_cast<size_t>(AIndex)], ASelected);
    // When WithTokenFlag returns nothing, the line stays as it is and nothing is saved.
    if (!line) return;
    FTokenList->Lines[static_cast<size_t>(AIndex)] = *line;
    // Every check change is written to the file at once.
    SaveTokens();
}

void TTokenSearchForm::UpdateCheckListBox() {
    FRebuilding = true;
    // The blocker keeps itemChanged silent while items are cleared and added, and lifts the block
    // when it goes out of scope.
    QSignalBlocker block(CheckListBoxTokens);
    // Painting is paused so the list is not redrawn for each added item.
    CheckListBoxTokens->setUpdatesEnabled(false);
    CheckListBoxTokens->clear();
    QString filter = EditFind->text().trimmed().toLower();
    const std::vector<std::string>& lines = TokenLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        // The filter is a case-insensitive substring match against the raw file line, not the
        // display text.
        if (!filter.isEmpty() && !QString::fromStdString(lines[i]).toLower().contains(filter)) continue;
        auto* item = new QListWidgetItem(FormatTokenDisplay(lines[i]), CheckListBoxTokens);
        // The index into Lines is stored in the item, so a filtered row still updates the right
        // line.
        item->setData(Qt::UserRole, static_cast<int>(i));
        // A line of fewer than four fields shows its mark but cannot be switched.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (ParseTokenLine(lines[i])) flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        item->setCheckState(IsTokenSelected(lines[i]) ? Qt::Checked : Qt::Unchecked);
    }
    CheckListBoxTokens->setUpdatesEnabled(true);
    FRebuilding = false;
}

void TTokenSearchForm::EditFindChange() { UpdateCheckListBox(); }

void TTokenSearchForm::CheckListBoxTokensClickCheck(QListWidgetItem* item) {
    if (!item) return;
    CheckListBoxTokens->setCurrentItem(item);
    // The stored index selects the line; the new check state becomes its flag.
    UpdateTokenFlag(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
}

void TTokenSearchForm::ButtonAddTokensClick() {
    // Clearing the search emits textChanged, which rebuilds the list unfiltered.
    EditFind->clear();
    ClearAddFields();
    // The panel takes the dialog's current size before it is shown.
    PanelAddTokens->setGeometry(0, 0, width(), height());
    PanelAddTokens->show();
    // raise puts the panel above the list, which was created before it.
    PanelAddTokens->raise();
    Edit1->setFocus();
}

void TTokenSearchForm::ButtonCancelClick() {
    ClearAddFields();
    PanelAddTokens->hide();
}

void TTokenSearchForm::ButtonOkClick() {
    // Nothing can be added to a list that could not be read (saving it would replace the
    // user's file): the read's own message says why, whatever the fields hold.
    if (!FTokenList && FReadFailure) std::rethrow_exception(FReadFailure);
    // The three fields are read as UTF-8 after their filters have run.
    std::string name = Utf8(Edit1->text()), ticker = Utf8(Edit2->text()), contract = Utf8(Edit3->text());
    // The new token is checked against the lines already in the list; any result other than Ok is
    // shown through NewTokenMessage, and the panel stays open.
    TNewTokenCheck check = CheckNewToken(TokenLines(), name, ticker, contract);
    if (check != TNewTokenCheck::Ok) {
        Dialogs().Message(QString::fromStdString(NewTokenMessage(check)));
        return;
    }
    // A missing list with no stored read failure, as after closing, ends here without any message.
    if (!FTokenList) return;
    // The line is appended, saved, and the list is rebuilt so it shows the new line.
    FTokenList->Lines.push_back(MakeTokenLine(name, ticker, contract));
    SaveTokens();
    UpdateCheckListBox();
    ClearAddFields();
    PanelAddTokens->hide();
}

QString TTokenSearchForm::FilterNameText(const QString& text) {
    QString result;
    for (char32_t cp : text.toUcs4()) {
        // Letters are kept only when they are ASCII, and everything else except '#' is kept:
        // "Ün#1" becomes "n1".
        bool keep = QChar::isLetter(cp) ? ((cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z')) : cp != U'#';
        if (keep) result += QString::fromUcs4(&cp, 1);
    }
    return result;
}

QString TTokenSearchForm::FilterContractText(const QString& text) {
    QString result;
    for (QChar c : text) {
        char16_t u = c.unicode();
        // Only hex digits and 'x' or 'X' are kept, in any position: "0x12g" becomes "0x12".
        bool keep =
            (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f') || u == u'X' || u == u'x';
        if (keep) result += c;
    }
    return result;
}

void TTokenSearchForm::ApplyFilter(QLineEdit* edit, QString (*filter)(const QString&)) {
    QString filtered = filter(edit->text());
    // setText emits textChanged again, so the filter runs once more, finds nothing to change, and
    // stops; the cursor is then placed at the end.
    if (filtered != edit->text()) {
        edit->setText(filtered);
        edit->setCursorPosition(static_cast<int>(filtered.size()));
    }
}

// The name and the ticker use the same filter.
void TTokenSearchForm::Edit1Change() { ApplyFilter(Edit1, &FilterNameText); }
void TTokenSearchForm::Edit2Change() { ApplyFilter(Edit2, &FilterNameText); }
void TTokenSearchForm::Edit3Change() { ApplyFilter(Edit3, &FilterContractText); }
