/*
 * Draws a spinner of twelve spokes around the widget's centre, each fainter the further it trails
 * the leading spoke. While animated, a timer moves the lead on by one spoke every 80 ms and asks
 * for a repaint. SetAnimate starts or stops that timer and repaints, so turning the animation off
 * clears the drawing. Mouse events pass through to whatever lies beneath.
 */
#include "ui/ActivityIndicator.h"

#include <QPainter>
#include <cmath>

namespace {
const int kLines = 12;
}

TActivityIndicator::TActivityIndicator(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % kLines;
        update();
    });
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TActivityIndicator::SetAnimate(bool on) {
    if (animate_ == on) return;
    animate_ = on;
    if (on) timer_.start();
    else timer_.stop();
    update();
}

void TActivityIndicator::paintEvent(QPaintEvent*) {
    if (!animate_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // Spokes run from 45% of the radius out to the inscribed circle, less one pixel.
    const double outer = side / 2.0 - 1.0;
    const double inner = outer * 0.45;
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kLines; ++i) {
        // With frame_ 3, spoke 3 has age 0 and alpha 255, and spoke 4 has age 11 and alpha 255 -
        // 2200/12 = 72, the faintest.
        int age = (frame_ - i + kLines) % kLines;
        QColor color(0, 0, 0, 255 - age * 200 / kLines);
        painter.setPen(QPen(color, std::max(1.5, side / 12.0), Qt::SolidLine, Qt::RoundCap));
        double angle = i * 2.0 * M_PI / kLines;
        painter.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         QPointF(std::cos(angle) * outer, std::sin(angle) * outer));
    }
}
