#pragma once
// The key list window "Private Keys Manager": the keys of the last generation run or of
// the last loaded key file, shown masked with their time stamps and rate bars.
#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/IKeyList.h"

class QLabel;
class QPainter;
class QToolButton;
class QStyleOptionViewItem;

// A string grid with one fixed header row: row 0 is the header, rows 1.. the data.
// Every cell is drawn by the owner's callback.
class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    // (painter, ACol, ARow, Rect, selected)
    using TDrawCell = std::function<void(QPainter&, int, int, const QRect&, bool)>;

    explicit TStringGrid(QWidget* parent = nullptr);

    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int count);  // at least 1 (the header row)
    int ColCount() const { return columnCount(); }
    void SetColCount(int count);
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    // The current row (0 when no data row is current).
    int Row() const;
    void SetRow(int row);
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }
    int ColWidth(int col) const { return columnWidth(col); }
    // Width inside the frame (the grid's client width).
    int ClientWidth() const;

    TDrawCell OnDrawCell;
};

// Draws the header row through the grid's callback.
class TStringGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TStringGridHeader(TStringGrid* grid);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TStringGrid* grid_;
};

class TFormKeyList : public QDialog, public IKeyList {
    Q_OBJECT
public:
    explicit TFormKeyList(QWidget* parent = nullptr);
    ~TFormKeyList() override;  // wipes the keys

    // "Save as File": set once by the composition root; raises when used unset.
    std::function<void()> SaveCommand;

    // IKeyList.
    QDialog& Dialog() override { return *this; }
    int KeyCount() const override;
    const std::string* Key(int i) const override;
    QString TimeStamp(int i) const override;
    QString RateText(int i) const override;
    void Reset(int count) override;
    void SetRow(int i, const std::string& key, const QString& timeStamp, const QString& rateText) override;
    bool Saved() const override { return BoolSaveList; }
    void SetSaved(bool saved) override { BoolSaveList = saved; }

    // Controls.
    QLabel* Label1;
    QLabel* Label2;
    TStringGrid* StringGrid1;
    QToolButton* SpeedButtonCopyList;
    QToolButton* SpeedButtonSave;
    QToolButton* SpeedButtonSelect;

    // The keys of the list: entry i is the key of grid row i + 1 (64 hex characters).
    // Entries keep a capacity of 255 characters so that a wipe covers the whole buffer.
    std::vector<std::string> PrivList;
    // True: closing needs no warning (saved, loaded or reopened); false after a run.
    bool BoolSaveList = true;

    // Sizes PrivList to count empty entries of capacity 255 (after wiping the old ones).
    void ResetPrivList(int count);
    // Copies key (at most 255 characters) into entry index without reallocating.
    void SetPrivListEntry(int index, const std::string& key);

    // Sizes the grid for NRowCount keys and writes the headers.
    void SetStringGrid(int NRowCount);
    // Wipes and empties PrivList; writes "000000000000" into column 0 of every data row.
    void SecureWipeFirstColumnAndClearPrivList(TStringGrid* Grid);

    // Handlers.
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void FormClose();
    void FormDestroy();
    void SpeedButtonCopyListClick();
    void SpeedButtonSaveClick();
    void SpeedButtonSelectClick();
    void StringGrid1DblClick();
    void StringGrid1DrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect, bool selected);

    // Window management: every close (title bar, Escape, close()) goes through the close query.
    void reject() override;

    // The text of the unsaved-list warning.
    static QString UnsavedWarning();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool TryClose();

    bool BoolForceClose = false;
    bool destroyed_ = false;
};

// The window, created at start-up.
extern TFormKeyList* FormKeyList;
