#pragma once
// Small helpers that create a named child widget at a fixed place, as the windows lay
// out their controls by hand.
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

// A new child of `parent` of type T with the given object name and geometry.
template <class T>
inline T* Make(QWidget* parent, const char* name, const QRect& bounds) {
    T* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(bounds);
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
