/*
 * Implements the key list dialog and its grid. TStringGrid wraps QTableWidget so that grid row 0
 * is the header and data rows start at 1; every accessor shifts indices by one between that scheme
 * and Qt's. Both the item delegate and the header send painting to OnDrawCell, which the dialog
 * points at StringGrid1DrawCell. The full keys live only in PrivList, where entry i belongs to
 * grid row i + 1, while the grid shows "*" and the last five characters. Reset sizes the grid,
 * wipes the old keys and resizes PrivList, then SetRow fills one entry and its row; every close
 * goes through FormCloseQuery.
 */
#include "app/UnitKeyList.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <cfenv>
#include <cmath>
#include <stdexcept>

#include "platform/Bytes.h"
#include "platform/Hex.h"
#include "platform/MessagePump.h"
#include "ui/Dialogs.h"
#include "ui/GradientProgress.h"
#include "ui/IMainWindow.h"
#include "ui/LocaleFormat.h"

TFormKeyList* FormKeyList = nullptr;

namespace {

// Capacity reserved for each PrivList entry; SetPrivListEntry cuts longer keys, so a 300-character
// key keeps its first 255.
const int kKeyCapacity = 255;

// Paints data cells through OnDrawCell, turning Qt's 0-based row into the grid row by adding 1 (Qt
// row 0 is grid row 1); without a callback the default painting is used.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!grid_->OnDrawCell) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Saving and restoring keeps the callback's pen, font and clip from leaking into the next
        // cell.
        painter->save();
        grid_->OnDrawCell(*painter, index.column(), index.row() + 1, option.rect,
                          option.state.testFlag(QStyle::State_Selected));
        painter->restore();
    }

private:
    TStringGrid* grid_;
};

// Colours of the cells (0x00BBGGRR where the bar needs them).
const QColor kFrameSilver(0xC0, 0xC0, 0xC0);
const QColor kFrameGrey(0x80, 0x80, 0x80);
// Gradient stops of the rate bar in 0x00BBGGRR order: start to middle over the first 30 % of the
// cell width, middle to end over the rest.
const TColor kBarStart = 0x2C2CDC;
const TColor kBarMiddle = 0x32E6FF;
const TColor kBarEnd = 0x2CBA2C;

}  // namespace

// ---------------------------------------------------------------------------------------
// TStringGrid

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
    setHorizontalHeader(new TStringGridHeader(this));
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setItemDelegate(new TGridDelegate(this));
}

// count includes the header row, so Qt gets count - 1 rows: SetRowCount(4) makes 3 Qt rows and
// RowCount() returns 4; 1 or less leaves no data rows.
void TStringGrid::SetRowCount(int count) { setRowCount(count > 1 ? count - 1 : 0); }

// A negative count becomes 0; every column gets an empty header item so that Cell and SetCell on
// row 0 find one.
void TStringGrid::SetColCount(int count) {
    setColumnCount(count > 0 ? count : 0);
    for (int c = 0; c < columnCount(); ++c)
        if (!horizontalHeaderItem(c)) setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
}

// Out-of-range indices give an empty string instead of throwing; row 0 reads the header item, row
// r reads Qt row r - 1.
QString TStringGrid::Cell(int col, int row) const {
    if (col < 0 || col >= columnCount() || row < 0 || row >= RowCount()) return {};
    const QTableWidgetItem* cell = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return cell ? cell->text() : QString();
}

// Unlike Cell, a bad index throws std::out_of_range; a missing item is created.
void TStringGrid::SetCell(int col, int row, const QString& text) {
    if (col < 0 || col >= columnCount() || row < 0 || row >= RowCount())
        throw std::out_of_range("Grid index out of range");
    if (row == 0) {
        if (QTableWidgetItem* header = horizontalHeaderItem(col)) header->setText(text);
        else setHorizontalHeaderItem(col, new QTableWidgetItem(text));
        return;
    }
    if (QTableWidgetItem* cell = item(row - 1, col)) cell->setText(text);
    else setItem(row - 1, col, new QTableWidgetItem(text));
}

// Qt's -1 (no current row) maps to 0, the header row, which callers treat as "none".
int TStringGrid::Row() const { return currentRow() < 0 ? 0 : currentRow() + 1; }

// Row 0 and rows past the end are ignored, so the header can never become current.
void TStringGrid::SetRow(int row) {
    if (row >= 1 && row < RowCount()) setCurrentCell(row - 1, 0);
}

int TStringGrid::ClientWidth() const { return contentsRect().width(); }

// Clicks and highlighting are turned off so the header never sorts or marks a column.
TStringGridHeader::TStringGridHeader(TStringGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
    setSectionsClickable(false);
    setHighlightSections(false);
}

// The header is painted as grid row 0 and never as selected.
void TStringGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!grid_->OnDrawCell) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    grid_->OnDrawCell(*painter, logicalIndex, 0, rect, false);
    painter->restore();
}

// ---------------------------------------------------------------------------------------
// TFormKeyList

TFormKeyList::TFormKeyList(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormKeyList"));
    setWindowTitle(QStringLiteral("Private Keys Manager"));
    setFont(QFont(QStringLiteral("Segoe UI")));
    // The geometry below is fixed to this size: a 43-pixel header panel, a 121-pixel button panel,
    // and the 524 pixels between them for the grid.
    setFixedSize(533, 688);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("PanelHeader"));
    header->setGeometry(0, 0, 533, 43);
    Label1 = new QLabel(QStringLiteral("List of Generated Private Keys"), header);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(0, 3, 533, 19);
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = new QLabel(QStringLiteral("You can copy and save your keys or select one to work with."), header);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(0, 22, 533, 19);
    Label2->setAlignment(Qt::AlignCenter);

    StringGrid1 = new TStringGrid(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(0, 43, 533, 688 - 43 - 121);
    // Exceptions are swallowed here because the callback runs inside Qt's painting.
    StringGrid1->OnDrawCell = [this](QPainter& painter, int col, int row, const QRect& rect, bool selected) {
        try {
            StringGrid1DrawCell(painter, col, row, rect, selected);
        } catch (...) {
            // A cell that cannot be drawn stays as it is; painting must never throw.
        }
    };

    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("PanelBottom"));
    bottom->setGeometry(0, 688 - 121, 533, 121);
    // Buttons are stacked 40 pixels apart (tops 2, 42, 82), each 37 high, across the bottom panel.
    auto makeButton = [&](const char* name, const QString& caption, int top) {
        auto* button = new QToolButton(bottom);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setAutoRaise(true);
        button->setFont(bold);
        button->setGeometry(2, top, 529, 37);
        return button;
    };
    SpeedButtonCopyList = makeButton("SpeedButtonCopyList", QStringLiteral("Copy List"), 2);
    SpeedButtonSave = makeButton("SpeedButtonSave", QStringLiteral("Save as File"), 42);
    SpeedButtonSelect = makeButton("SpeedButtonSelect", QStringLiteral("Select Private Key for work with"), 82);

    connect(SpeedButtonCopyList, &QToolButton::clicked, this,
            [this] { Guarded([this] { SpeedButtonCopyListClick(); }); });
    connect(SpeedButtonSave, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButtonSaveClick(); }); });
    connect(SpeedButtonSelect, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButtonSelectClick(); }); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { Guarded([this] { StringGrid1DblClick(); }); });

    // Starts with only the header row, its titles and its column widths.
    SetStringGrid(0);
}

// FormDestroy checks destroyed_, so the wipe runs at most once.
TFormKeyList::~TFormKeyList() { FormDestroy(); }

QString TFormKeyList::UnsavedWarning() {
    return QStringLiteral(
        "You have not saved the data to a file yet. Closing the window will result in list data loss. Are you sure?");
}

// Old entries go through ZeroString before clear frees them; each new entry reserves 255 so later
// assigns of keys up to that length reuse the buffer. A negative count gives an empty list.
void TFormKeyList::ResetPrivList(int count) {
    for (std::string& entry : PrivList) ZeroString(entry);
    PrivList.clear();
    PrivList.resize(count > 0 ? static_cast<size_t>(count) : 0);
    for (std::string& entry : PrivList) entry.reserve(kKeyCapacity);
}

// The previous content is wiped first; capacity is raised only for entries not sized by
// ResetPrivList.
void TFormKeyList::SetPrivListEntry(int index, const std::string& key) {
    if (index < 0 || static_cast<size_t>(index) >= PrivList.size())
        throw std::out_of_range("Key list index out of range");
    std::string& entry = PrivList[static_cast<size_t>(index)];
    ZeroString(entry);
    if (entry.capacity() < kKeyCapacity) entry.reserve(kKeyCapacity);
    entry.assign(key.data(), std::min<size_t>(key.size(), kKeyCapacity));
}

// Counted from the grid rows, not PrivList: after SecureWipeFirstColumnAndClearPrivList the rows
// remain while Key(i) returns nullptr.
int TFormKeyList::KeyCount() const { return StringGrid1->RowCount() - 1; }

const std::string* TFormKeyList::Key(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= PrivList.size()) return nullptr;
    return &PrivList[static_cast<size_t>(i)];
}

// Time stamp and rate are read back from columns 1 and 2 of grid row i + 1.
QString TFormKeyList::TimeStamp(int i) const { return StringGrid1->Cell(1, i + 1); }

QString TFormKeyList::RateText(int i) const { return StringGrid1->Cell(2, i + 1); }

// The grid is sized first so the wipe also covers rows kept from an earlier list, whose old items
// Qt keeps; the wipe empties PrivList and ResetPrivList then sizes it for count.
void TFormKeyList::Reset(int count) {
    SetStringGrid(count);
    SecureWipeFirstColumnAndClearPrivList(StringGrid1);
    ResetPrivList(count);
}

void TFormKeyList::SetRow(int i, const std::string& key, const QString& timeStamp, const QString& rateText) {
    SetPrivListEntry(i, key);
    // Only the last five characters are shown: a key ending "a1b2c" is displayed as "*a1b2c"; a
    // shorter key is shown whole.
    const std::string tail = key.size() >= 5 ? key.substr(key.size() - 5) : key;
    StringGrid1->SetCell(0, i + 1, QStringLiteral("*") + QString::fromStdString(tail));
    StringGrid1->SetCell(1, i + 1, timeStamp);
    StringGrid1->SetCell(2, i + 1, rateText);
}

// Columns share the client width minus the scroll bar: 531 pixels and a 17-pixel bar give 171
// each; anything under 150 becomes 150 and the grid scrolls sideways.
void TFormKeyList::SetStringGrid(int NRowCount) {
    StringGrid1->SetRowCount((NRowCount > 0 ? NRowCount : 0) + 1);
    StringGrid1->SetColCount(3);
    StringGrid1->SetCell(0, 0, QStringLiteral("Private Key"));
    StringGrid1->SetCell(1, 0, QStringLiteral("Time Stamp"));
    StringGrid1->SetCell(2, 0, QStringLiteral("Rate (%)"));
    const int scrollBar = StringGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, StringGrid1);
    int width = (StringGrid1->ClientWidth() - scrollBar) / 3;
    if (width < 150) width = 150;
    for (int c = 0; c < 3; ++c) StringGrid1->SetColWidth(c, width);
}

// A null grid skips only the column overwrite; PrivList is wiped in every case and the masked
// tails are replaced by a fixed row of zeros.
void TFormKeyList::SecureWipeFirstColumnAndClearPrivList(TStringGrid* Grid) {
    for (std::string& entry : PrivList) ZeroString(entry);
    PrivList.clear();
    if (!Grid) return;
    for (int row = 1; row < Grid->RowCount(); ++row) Grid->SetCell(0, row, QStringLiteral("000000000000"));
}

// Spontaneous shows, such as a restore by the window system, skip centring on the main window and
// FormShow.
void TFormKeyList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (QWidget* owner = MainWindow() ? MainWindow()->Widget() : nullptr) {
        QRect area = owner->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    Guarded([this] { FormShow(); });
}

// Both the current cell and the selection are set on the first data row, so it is highlighted and
// the keyboard starts there.
void TFormKeyList::FormShow() {
    if (StringGrid1->RowCount() > 1) {
        StringGrid1->SetRow(1);
        StringGrid1->selectRow(0);
    }
    StringGrid1->setFocus();
}

// BoolForceClose is used once and cleared, so the next close asks again; a saved list closes at
// once; otherwise the user confirms the loss.
void TFormKeyList::FormCloseQuery(bool& CanClose) {
    if (BoolForceClose) {
        BoolForceClose = false;
        CanClose = true;
    } else if (BoolSaveList) {
        CanClose = true;
    } else {
        CanClose = Dialogs().WarningYesNo(UnsavedWarning());
    }
}

// Focus goes back to the main window's key area after a close.
void TFormKeyList::FormClose() {
    if (IMainWindow* main = MainWindow()) main->FocusKeyArea();
}

void TFormKeyList::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    SecureWipeFirstColumnAndClearPrivList(StringGrid1);
}

// canClose starts true and only the close query can veto it; FormClose runs only for an accepted
// close.
bool TFormKeyList::TryClose() {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose) FormClose();
    return canClose;
}

// If the guarded query throws, canClose stays false and the window stays open.
void TFormKeyList::reject() {
    bool canClose = false;
    Guarded([&] { canClose = TryClose(); });
    if (canClose) QDialog::reject();
}

// done(Rejected) ends a running exec; a vetoed or failed query ignores the event and keeps the
// window.
void TFormKeyList::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    Guarded([&] { canClose = TryClose(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    QDialog::done(QDialog::Rejected);
}

// Keys are joined with CRLF and no trailing separator; reserving the total (each size plus 2)
// keeps joined from reallocating before it is wiped.
void TFormKeyList::SpeedButtonCopyListClick() {
    std::string joined;
    size_t total = 0;
    for (const std::string& entry : PrivList) total += entry.size() + 2;
    joined.reserve(total);
    for (size_t i = 0; i < PrivList.size(); ++i) {
        if (i > 0) joined.append("\r\n");
        joined.append(PrivList[i]);
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(joined));
    ZeroString(joined);
}

// Throws std::logic_error when the composition root never set SaveCommand.
void TFormKeyList::SpeedButtonSaveClick() {
    if (!SaveCommand) throw std::logic_error("The key list's save command is not wired");
    SaveCommand();
}

// An unsaved list is confirmed first; with no current data row, or a row past PrivList (after a
// wipe), nothing happens. The rate is parsed before hiding, the window is hidden and messages
// processed before DisplayKey, and BoolForceClose stops close() from asking a second time.
void TFormKeyList::SpeedButtonSelectClick() {
    if (!BoolSaveList && !Dialogs().WarningYesNo(UnsavedWarning())) return;
    const int row = StringGrid1->Row();
    if (row <= 0 || static_cast<size_t>(row - 1) >= PrivList.size()) return;
    const double rate = ParseRateForSelect(StringGrid1->Cell(2, row));
    hide();
    zd::ProcessMessages();
    if (IMainWindow* main = MainWindow())
        main->DisplayKey(PrivList[static_cast<size_t>(row - 1)], StringGrid1->Cell(1, row), rate);
    BoolForceClose = true;
    close();
}

void TFormKeyList::StringGrid1DblClick() { SpeedButtonSelectClick(); }

// Row 0 draws bold header text on the button colour; columns 0 and 1 draw text on white or the
// highlight; column 2 draws the rate bar.
void TFormKeyList::StringGrid1DrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect, bool selected) {
    const QPalette& colours = palette();
    const QString text = StringGrid1->Cell(ACol, ARow);
    if (ARow == 0) {
        painter.fillRect(Rect, colours.color(QPalette::Button));
        QFont bold = painter.font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(colours.color(QPalette::WindowText));
        painter.setClipRect(Rect);
        painter.drawText(QRect(Rect.left() + 4, Rect.top() + 2, Rect.width() - 4, Rect.height() - 2),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        return;
    }
    const QColor background = selected ? colours.color(QPalette::Highlight) : QColor(Qt::white);
    const QColor frame = selected ? kFrameGrey : kFrameSilver;
    const QColor textColour = selected ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::WindowText);
    painter.setPen(textColour);
    if (ACol != 2) {
        painter.fillRect(Rect, background);
        painter.setClipRect(Rect);
        painter.drawText(QRect(Rect.left() + 4, Rect.top() + 2, Rect.width() - 4, Rect.height() - 2),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        return;
    }
    // The rate bar: position 0 is 99 %, 100 is 100 %.
    int value = 0;
    // The rate maps to 0..100 as ceil((rate - 99) * 100): "99.57" gives 57, "99.995" gives 100,
    // "98" clamps to 0, "100.5" clamps to 100; empty or non-positive text gives 0.
    if (!text.isEmpty()) {
        const long double number = ParseRateLocale(text);
        if (number > 0) {
            const long double steps = std::ceil((number - 99.0L) * 100.0L);
            value = steps >= 100.0L ? 100 : steps <= 0.0L ? 0 : static_cast<int>(steps);
        }
    }
    const int W = Rect.width();
    // Round-to-nearest is set so that nearbyint rounds the bar width: a 171-pixel cell at 57 gives
    // 97.47, so 97 pixels.
    std::fesetround(FE_TONEAREST);
    const int barWidth = static_cast<int>(std::nearbyint(static_cast<long double>(W) * value / 100.0L));
    painter.fillRect(Rect, background);
    for (int x = 0; x < barWidth; ++x) {
        // Position is measured against the whole cell (x / (W - 1)), not the bar, so each pixel's
        // colour depends only on x and a short bar shows just the gradient's start; a cell under 2
        // pixels uses 0.
        const float position = W < 2 ? 0.0f : static_cast<float>(static_cast<long double>(x) / (W - 1));
        TColor colour;
        if (static_cast<long double>(position) < 0.3L)
            colour = InterpolateColorSingle(kBarStart, kBarMiddle, static_cast<float>(position / 0.3L));
        else colour = InterpolateColorSingle(kBarMiddle, kBarEnd, static_cast<float>((position - 0.3L) / 0.7L));
        painter.fillRect(QRect(Rect.left() + x, Rect.top(), 1, Rect.height()), ToQColor(colour));
    }
    // The frame is drawn over the bar one pixel inside on the right and bottom, the text is
    // centred over both, and the brush is set back to solid afterwards.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(frame);
    painter.drawRect(Rect.adjusted(0, 0, -1, -1));
    painter.setPen(textColour);
    painter.drawText(Rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.setBrush(Qt::SolidPattern);
}
