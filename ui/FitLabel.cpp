/*
 * Fit shrinks the preferred font in quarter-point steps until the text fits the contents width
 * minus the margins and one pixel. It stops at kLeastPointSize and turns word wrap on if the text
 * still does not fit. It runs after each font change, text change and resize.
 */
#include "ui/FitLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

void TFitLabel::SetPreferredFont(const QFont& font) {
    preferred_ = font;
    hasPreferred_ = true;
    Fit();
}

void TFitLabel::ShowText(const QString& text) {
    setText(text);
    Fit();
}

void TFitLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void TFitLabel::Fit() {
    // Without SetPreferredFont, the font at the first fit becomes the preferred one.
    if (!hasPreferred_) {
        preferred_ = font();
        hasPreferred_ = true;
    }
    const int room = contentsRect().width() - 2 * margin() - 1;
    QFont candidate = preferred_;
    qreal size = preferred_.pointSizeF();
    bool fits = QFontMetrics(candidate).horizontalAdvance(text()) <= room;
    // A preferred size of 9 pt allows at most eight tries: 8.75 down to 7.0.
    while (!fits && size - 0.25 >= kLeastPointSize) {
        size -= 0.25;
        candidate.setPointSizeF(size);
        fits = QFontMetrics(candidate).horizontalAdvance(text()) <= room;
    }
    setWordWrap(!fits);
    if (font() != candidate) setFont(candidate);
}
