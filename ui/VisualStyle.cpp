/*
 * Holds one built-in style sheet and applies it by name. ApplyVisualStyle registers the
 * compiled-in pictures, looks the sheet up with StyleSheetByName, switches the application to
 * Fusion, sets the sheet and records the name for AppliedVisualStyle. An unknown name changes
 * neither the look nor the recorded name. The sheet's url(:/look/...) images can only resolve once
 * the resources are registered, which is why registration comes first.
 */
#include "ui/VisualStyle.h"

#include <QApplication>
#include <QStyleFactory>

namespace {

// A function-local static shared by ApplyVisualStyle and AppliedVisualStyle; it stays empty until
// a style has been applied successfully.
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
QLineEdit { lineedit-password-character: 42; }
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

/* Disabled controls look disabled: grey text, grey boxes. */
QCheckBox:disabled, QRadioButton:disabled, QLabel:disabled { color: #9aa5b1; }
QSpinBox:disabled { background-color: #eef1f4; color: #8a96a3; }

/* Check boxes draw their box in both states (the sheet above leaves Fusion's box
   invisible). */
QCheckBox::indicator {
    width: 13px;
    height: 13px;
    border: 1px solid #5f6f82;
    border-radius: 3px;
    background-color: #ffffff;
}
QCheckBox::indicator:hover { border: 1px solid #2fa4c9; }
QCheckBox::indicator:checked { image: url(:/look/check.xpm); }
QCheckBox::indicator:disabled { border: 1px solid #b9c3ce; background-color: #eef1f4; }
QCheckBox::indicator:checked:disabled { image: url(:/look/check-disabled.xpm); }

/* Spin boxes: two real buttons with solid arrows. */
QSpinBox { padding-right: 20px; }
QSpinBox::up-button, QSpinBox::down-button {
    subcontrol-origin: border;
    width: 18px;
    border-left: 1px solid #9aa8b8;
    background-color: #eef2f6;
}
QSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: 4px; }
QSpinBox::down-button {
    subcontrol-position: bottom right;
    border-top: 1px solid #c3ccd6;
    border-bottom-right-radius: 4px;
}
QSpinBox::up-button:hover, QSpinBox::down-button:hover { background-color: #d4ecf5; }
QSpinBox::up-button:pressed, QSpinBox::down-button:pressed { background-color: #bfe3f0; }
QSpinBox::up-arrow { image: url(:/look/arrow-up.xpm); width: 9px; height: 5px; }
QSpinBox::down-arrow { image: url(:/look/arrow-down.xpm); width: 9px; height: 5px; }
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off { image: url(:/look/arrow-up-disabled.xpm); }
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off { image: url(:/look/arrow-down-disabled.xpm); }

/* Combo boxes: a drop-down button like the spin buttons, inside the box's frame, with a
   solid arrow while enabled and a greyed one while disabled. */
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: top right;
    width: 18px;
    border: none;
    border-left: 1px solid #9aa8b8;
    border-top-right-radius: 3px;
    border-bottom-right-radius: 3px;
    background-color: #eef2f6;
}
QComboBox::drop-down:hover { background-color: #d4ecf5; }
QComboBox::drop-down:disabled { border-left: 1px solid #c3ccd6; background-color: #eef1f4; }
QComboBox::down-arrow { image: url(:/look/arrow-down.xpm); width: 9px; height: 5px; }
QComboBox::down-arrow:disabled { image: url(:/look/arrow-down-disabled.xpm); }

/* The short hint beside the mouse pointer ("Text copied to clipboard"). */
QLabel#TemporaryHint {
    background-color: #ffffff;
    color: #1f2a36;
    border: 1px solid #8796a8;
    padding: 2px 4px;
}

/* Every control the keyboard can reach shows that it has the focus. */
QPushButton:focus { border: 2px solid #1f8fb8; padding: 3px 11px; }
QToolButton:focus { border: 1px dotted #1a6fa0; border-radius: 4px; padding: 1px; }
QCheckBox:focus { color: #1a6fa0; }
QCheckBox::indicator:focus { border: 2px solid #1f8fb8; width: 11px; height: 11px; }
QPlainTextEdit:focus, QTextEdit:focus, QTableView:focus { border: 1px solid #2fa4c9; }
QFrame#Panel3:focus { border: 1px dotted #1f8fb8; }
)";

}  // namespace

// Only kVisualStyleName maps to a sheet. Any other name, the empty one included, gives an empty
// string, which ApplyVisualStyle treats as an unknown style.
QString StyleSheetByName(const QString& name) {
    if (name == QString::fromLatin1(kVisualStyleName)) return QString::fromLatin1(kAquaLightSlate);
    return {};
}

// The pictures of the sheet (check marks, spin arrows) are compiled into this library; a
// static library's resources are registered explicitly.
static void RegisterLookResources() { Q_INIT_RESOURCE(Look); }

// Returns false and leaves the application untouched when the name has no sheet; otherwise it sets
// the style and sheet and returns true.
bool ApplyVisualStyle(QApplication& application, const QString& name) {
    // This runs on every call, before the name is checked, so it also runs for an unknown name.
    RegisterLookResources();
    QString sheet = StyleSheetByName(name);
    if (sheet.isEmpty()) return false;
    // Fusion is set before the sheet so that the sheet's rules are drawn on top of Fusion. If the
    // factory returns null, the current style stays and only the sheet is applied.
    // QApplication::setStyle takes ownership of the created style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) application.setStyle(fusion);
    // An application-wide sheet reaches every widget, both those already shown and those created
    // later.
    application.setStyleSheet(sheet);
    // The name is recorded only after the sheet is set, so AppliedVisualStyle reports the last
    // name that actually took effect.
    AppliedName() = name;
    return true;
}

// Returns an empty string until some ApplyVisualStyle call has succeeded.
QString AppliedVisualStyle() { return AppliedName(); }
