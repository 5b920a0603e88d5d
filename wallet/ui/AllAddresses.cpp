/*
 * Builds the "All Addresses" dialog: one read-only plain-text memo fills the window with no
 * margins. The constructor only lays the widget out and leaves Memo1 empty; the global pointer
 * starts null.
 */
#include "wallet/ui/AllAddresses.h"

#include <QVBoxLayout>

TFormAllAdrresses* FormAllAdrresses = nullptr;

TFormAllAdrresses::TFormAllAdrresses(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormAllAdrresses"));
    setWindowTitle(QStringLiteral("All Addresses"));
    resize(663, 357);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // With no wrapping, long lines scroll sideways instead of breaking.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1);
}
