#pragma once
// Small helpers that create a named child widget at a fixed place, as the windows lay
// out their controls by hand. Every one-line edit made here keeps its look when its state
// changes later (EditLook.h).
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>
#include <type_traits>

#include "ui/EditLook.h"

// A new child of `parent` of type T with the given object name and geometry.
template <class T>
inline T* Make(QWidget* parent, const char* name, const QRect& bounds) {
    T* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(bounds);
    if constexpr (std::is_base_of_v<QLineEdit, T>) KeepEditLook(widget);
    return widget;
}

inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& bounds) {
    QLabel* label = Make<QLabel>(parent, name, bounds);
    label->setText(caption);
    return label;
}

inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& bounds) {
    QPushButton* button = Make<QPushButton>(parent, name, bounds);
    button->setText(caption);
    return button;
}

// A push button that never acts as the window's default button: Enter is left to the
// window's own handling (its edits), never to a default button.
inline QPushButton* MakeNonDefaultButton(QWidget* parent, const char* name, const QString& caption,
                                         const QRect& bounds) {
    QPushButton* button = MakeButton(parent, name, caption, bounds);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}
