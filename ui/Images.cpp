/*
 * Draws every picture in code with QPainter on transparent pixmaps rather than loading image
 * files. Each TImageList pairs a name with the icon at the same index, so IndexOf and Image agree
 * only while Names and Images keep the same order. Logo serves both the chain list and the
 * application icon.
 */
#include "ui/Images.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A new QPixmap's contents are undefined, so it is filled with transparent to keep the corners of
// the round icons see-through.
QPixmap Blank(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QIcon EyeIcon(bool hidden, const QColor& color) {
    QPixmap pixmap = Blank(32);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.2));
    QPainterPath outline;
    // Two quadratic curves from (3,16) to (29,16), one bowing up and one down, form an eye outline
    // centred on (16,16), where the pupil is drawn.
    outline.moveTo(3, 16);
    outline.quadTo(16, 3, 29, 16);
    outline.quadTo(16, 29, 3, 16);
    painter.drawPath(outline);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    if (hidden) {
        painter.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap));
        // The slash for the hidden state runs from lower left to upper right across the eye.
        painter.drawLine(QPointF(6, 27), QPointF(26, 5));
    }
    return QIcon(pixmap);
}

QIcon CopyIcon(const QColor& color) {
    QPixmap pixmap = Blank(32);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::white);
    // Two sheets offset by 7 and 6 pixels; the second is drawn later with a white brush and covers
    // part of the first.
    painter.drawRoundedRect(QRectF(5, 4, 15, 18), 2, 2);
    painter.drawRoundedRect(QRectF(12, 10, 15, 18), 2, 2);
    return QIcon(pixmap);
}

QIcon Logo(const QColor& fill, const QString& letter) {
    QPixmap pixmap = Blank(48);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(2, 2, 44, 44));
    QFont font;
    font.setBold(true);
    // Text longer than one character, such as "BNB", gets a smaller font so it fits inside the
    // 44-pixel circle.
    font.setPixelSize(letter.size() > 1 ? 13 : 24);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(2, 2, 44, 44), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

}  // namespace

TImageList MakeKeyFieldImages() {
    TImageList list;
    const QColor slate(0x33, 0x41, 0x55);
    list.Names = {QStringLiteral("free-icon-eye"), QStringLiteral("free-icon-hide"),
                  QStringLiteral("Copy1"),         QStringLiteral("Copy2"),
                  QStringLiteral("Eye"),           QStringLiteral("Eye_Hidden")};
    list.Images = {EyeIcon(false, slate),     EyeIcon(true, slate),
                   CopyIcon(slate),           CopyIcon(QColor(0x2f, 0xa4, 0xc9)),
                   EyeIcon(false, Qt::black), EyeIcon(true, Qt::black)};
    return list;
}

TImageList MakeChainLogos() {
    TImageList list;
    list.Names = {QStringLiteral("Bitcoin"), QStringLiteral("unused"), QStringLiteral("Ethereum"),
                  QStringLiteral("Solana"), QStringLiteral("BNB Smart Chain")};
    // Index 1 gets a grey logo with no letter, which keeps the later chains at their index
    // numbers.
    list.Images = {Logo(QColor(0xf7, 0x93, 0x1a), QStringLiteral("B")), Logo(QColor(0xb0, 0xb8, 0xc0), QString()),
                   Logo(QColor(0x62, 0x7e, 0xea), QStringLiteral("E")),
                   Logo(QColor(0x99, 0x45, 0xff), QStringLiteral("S")),
                   Logo(QColor(0xf0, 0xb9, 0x0b), QStringLiteral("BNB"))};
    return list;
}

QPixmap MakeGeneratorPicture(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(0x2f, 0xa4, 0xc9));
    gradient.setColorAt(1, QColor(0x33, 0x41, 0x55));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, width, height), 10, 10);
    // A stylised key: ring and bit.
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const double cy = height / 2.0;
    // Every key shape scales with the height: the ring is centred at 0.45h with radius 0.2h, the
    // shaft runs from 0.65h to 1.35h, and the two teeth are 0.15h long. Example: height 100 puts
    // the ring centre at x 45 and the end of the shaft at x 135.
    painter.drawEllipse(QPointF(height * 0.45, cy), height * 0.2, height * 0.2);
    painter.drawLine(QPointF(height * 0.65, cy), QPointF(height * 1.35, cy));
    painter.drawLine(QPointF(height * 1.2, cy), QPointF(height * 1.2, cy + height * 0.15));
    painter.drawLine(QPointF(height * 1.35, cy), QPointF(height * 1.35, cy + height * 0.15));
    QFont font;
    font.setBold(true);
    // The font size is a sixth of the height but at least 10 pixels; for height 48 that is 10. The
    // text starts at 1.5h, right of the key, and keeps 8 pixels clear at the right edge.
    font.setPixelSize(std::max(10, height / 6));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(height * 1.5, 0, width - height * 1.5 - 8, height), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("TRUE RANDOM\nPRIVATE KEYS"));
    return pixmap;
}

// Uses the same round logo drawing as the chain list, so the icon is 48 pixels square.
QIcon MakeApplicationIcon() { return Logo(QColor(0x2f, 0xa4, 0xc9), QStringLiteral("Z")); }
