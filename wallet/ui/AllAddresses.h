#pragma once
// "All Addresses": the addresses of the four chains of the master key, in a read-only
// memo. The main window reaches it only through the function the start-up wires in.
#include <QDialog>
#include <QPlainTextEdit>

class TFormAllAdrresses : public QDialog {
    Q_OBJECT
public:
    explicit TFormAllAdrresses(QWidget* parent = nullptr);
    QPlainTextEdit* Memo1;
};

extern TFormAllAdrresses* FormAllAdrresses;
