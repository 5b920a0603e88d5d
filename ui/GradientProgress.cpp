/*
 * Blends colours channel by channel and draws the rate bar. The setters store a value and repaint
 * only when it changes, ProgressWidth turns the position into filled pixels, and paintEvent clips
 * to a rounded rectangle, lets DrawGradient paint white, the gradient columns and centred bold
 * text, then draws a one-pixel black border outside the clip. Each column's colour depends on its
 * place in the full width, not the filled width, so a half-filled bar ends at yellow rather than
 * green.
 */
#include "ui/GradientProgress.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cfenv>
#include <cmath>

namespace {

// Nearest integer, ties to even (the default rounding mode), in extended precision.
long double RoundHalfEven(long double value) {
    // The rounding mode is set here because nearbyint follows whatever mode the thread is in.
    std::fesetround(FE_TONEAREST);
    return std::nearbyint(value);
}

TColor Blend(TColor c1, TColor c2, long double factor) {
    TColor result = 0;
    // Visits the three 8-bit channels at shifts 0, 8 and 16, so the top byte of the result stays
    // zero.
    for (int shift = 0; shift <= 16; shift += 8) {
        long double a = static_cast<long double>((c1 >> shift) & 0xFF);
        long double b = static_cast<long double>((c2 >> shift) & 0xFF);
        // Example: a channel going from 255 to 0 with factor 0.5 gives 127.5, which rounds to the
        // even 128.
        long double channel = RoundHalfEven(a + (b - a) * factor);
        // The negated test also rejects NaN, which a NaN factor would produce.
        if (!(channel >= 0.0L && channel <= 255.0L)) throw ERangeError("Range check error");
        result |= static_cast<TColor>(channel) << shift;
    }
    return result;
}

}  // namespace

TColor InterpolateColor(TColor Color1, TColor Color2, double Factor) {
    // Masking drops any top byte, so only the three colour channels take part.
    return Blend(Color1 & 0xFFFFFF, Color2 & 0xFFFFFF, static_cast<long double>(Factor));
}

TColor InterpolateColorSingle(TColor Color1, TColor Color2, float Factor) {
    return Blend(Color1 & 0xFFFFFF, Color2 & 0xFFFFFF, static_cast<long double>(Factor));
}

TGradientProgress::TGradientProgress(QWidget* parent) : QWidget(parent) {
    FColor = palette().color(QPalette::Window);
    // The corners outside the rounded shape show the parent.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

void TGradientProgress::SetMin(int value) {
    if (value != FMin) {
        FMin = value;
        update();
    }
}

void TGradientProgress::SetMax(int value) {
    if (value != FMax) {
        FMax = value;
        update();
    }
}

void TGradientProgress::SetPosition(int value) {
    // The position is clamped into FMin..FMax first, so an out-of-range value repaints only if the
    // clamped value differs.
    if (value < FMin) value = FMin;
    else if (value > FMax) value = FMax;
    if (value != FPosition) {
        FPosition = value;
        update();
    }
}

void TGradientProgress::SetProgressText(const QString& value) {
    if (value != FProgressText) {
        FProgressText = value;
        update();
    }
}

void TGradientProgress::SetColor(const QColor& value) {
    if (value != FColor) {
        FColor = value;
        update();
    }
}

int TGradientProgress::ProgressWidth(int totalWidth) const {
    // An empty or inverted scale has nothing to fill (it would divide by zero).
    if (totalWidth <= 0 || FMax <= FMin) return 0;
    // Widened to long long so that the position times the width cannot overflow int.
    long long product = static_cast<long long>(FPosition - static_cast<long long>(FMin)) * totalWidth;
    // Example: Min 0, Max 100, Position 50 and width 201 give 10050 / 100 = 100.5, which rounds to
    // the even 100.
    long double width = RoundHalfEven(static_cast<long double>(product) /
                                      static_cast<long double>(FMax - static_cast<long long>(FMin)));
    // A fill narrower than one pixel counts as none.
    if (width < 1.0L) return 0;
    return static_cast<int>(width);
}

void TGradientProgress::DrawGradient(QPainter& ACanvas) {
    const int totalWidth = width();
    if (totalWidth <= 0) return;
    const int h = height();
    ACanvas.fillRect(QRect(0, 0, totalWidth, h), Qt::white);
    const int progressWidth = ProgressWidth(totalWidth);
    if (progressWidth < 1) return;
    for (int i = 0; i < progressWidth; ++i) {
        // g runs from 0 at the left column to 1 at the right edge of the whole width, and a
        // one-pixel bar uses 0 to avoid dividing by zero. Example: width 201, column 100 gives g
        // 0.5, which is pure yellow.
        double g = totalWidth == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(totalWidth - 1);
        TColor color =
            g < 0.5 ? InterpolateColor(clRed, clYellow, g * 2) : InterpolateColor(clYellow, clGreen, (g - 0.5) * 2);
        ACanvas.fillRect(QRect(i, 0, 1, h), ToQColor(color));
    }
    if (!FProgressText.isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        ACanvas.setFont(bold);
        QFontMetrics metrics(bold);
        int textWidth = metrics.horizontalAdvance(FProgressText);
        int textHeight = metrics.height();
        // The text is centred on the whole control width, not on the filled part.
        int x = (width() - textWidth) / 2;
        int y = (h - textHeight) / 2;
        ACanvas.setPen(palette().color(QPalette::WindowText));
        ACanvas.setBrush(Qt::NoBrush);
        ACanvas.drawText(x, y + metrics.ascent(), FProgressText);
    }
}

void TGradientProgress::paintEvent(QPaintEvent*) {
    // Qt paints into a back buffer with the parent's background beneath, so the corners
    // outside the rounded clip show the parent.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int w = width();
    const int h = height();
    painter.save();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, w, h), 2.5, 2.5);
    painter.setClipPath(rounded);
    painter.fillRect(rect(), FColor);
    DrawGradient(painter);
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    // This is drawn after restore so the border is not clipped; the half-pixel offset lines the
    // 1-pixel pen up with whole pixels.
    painter.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 2, 2);
}
