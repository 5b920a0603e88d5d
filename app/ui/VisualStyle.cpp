/*
 * Keeps one named style sheet and applies it to a QApplication. StyleSheetByName maps only
 * kVisualStyleName to its sheet. ApplyVisualStyle sets the Fusion style plus that sheet and
 * records the name, and AppliedVisualStyle reports the last name applied.
 */
#include "app/ui/VisualStyle.h"

#include <QApplication>
#include <QStyleFactory>

namespace {

// A function-local static, so the recorded name exists on first use whatever the static
// initialisation order across files; it stays empty until an apply succeeds.
QString& AppliedName() {
    static QString name;
    return name;
}

// Light slate surfaces with aqua accents.
const char* const kAquaLightSlate = R"(
QWidget {
    background-color: #e6eaef;
    color: #1f2a36;
    selection-background-color: #2fa4c9;
    selection-color: #ffffff;
}
QLabel { background: transparent; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {
    background-color: #ffffff;
    border: 1px solid #9aa8b8;
    border-radius: 4px;
    padding: 2px 4px;
}
QLineEdit:focus, QComboBox:focus, QSpinBox:focus { border: 1px solid #2fa4c9; }
QLineEdit:disabled, QComboBox:disabled { background-color: #eef1f4; color: #8a96a3; }
QLineEdit[readOnly="true"] { background-color: #f2f5f8; }
QPushButton {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7fafc, stop:1 #d5dde6);
    border: 1px solid #8796a8;
    border-radius: 5px;
    padding: 4px 12px;
}
QPushButton:hover { border: 1px solid #2fa4c9; background-color: #e3f3f9; }
QPushButton:pressed { background-color: #bfe3f0; }
QPushButton:disabled { color: #9aa5b1; border: 1px solid #c3ccd6; background-color: #e9edf1; }
QToolButton { background: transparent; border: none; padding: 2px; }
QToolButton:hover { background-color: #d4ecf5; border-radius: 4px; }
QFrame#Panel2 { background-color: #d3dae2; border-top: 1px solid #aab6c3; }
QFrame#Panel4 { background-color: #edf1f5; border: 1px solid #b5c1cd; border-radius: 6px; }
QTableView { background-color: #ffffff; gridline-color: #c0c0c0; }
QHeaderView::section { background-color: #d5dde6; border: 1px solid #aab6c3; }
QProgressBar {
    border: 1px solid #8796a8;
    border-radius: 4px;
    background-color: #ffffff;
    text-align: center;
}
QProgressBar::chunk { background-color: #2fa4c9; }
QCheckBox { background: transparent; }
)";

}  // namespace

// Any other name, an empty one included, yields an empty sheet, which ApplyVisualStyle treats as
// unknown.
QString StyleSheetByName(const QString& name) {
    if (name == QString::fromLatin1(kVisualStyleName)) return QString::fromLatin1(kAquaLightSlate);
    return {};
}

bool ApplyVisualStyle(QApplication& application, const QString& name) {
    QString sheet = StyleSheetByName(name);
    // For an unknown name this returns false before the style, the sheet or the recorded name
    // change.
    if (sheet.isEmpty()) return false;
    // If Fusion cannot be created, the current style stays and only the sheet is applied.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) application.setStyle(fusion);
    application.setStyleSheet(sheet);
    // The name is recorded only after the sheet is set, so AppliedVisualStyle names a sheet that
    // is actually in use.
    AppliedName() = name;
    return true;
}

QString AppliedVisualStyle() { return AppliedName(); }
