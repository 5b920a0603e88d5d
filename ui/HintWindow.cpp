#include "ui/HintWindow.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

std::unique_ptr<QLabel> ShowHintWindow(const QString& text, const QPoint& position, int maxWidth) {
    auto hint = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    hint->setObjectName(QStringLiteral("TemporaryHint"));
    hint->setAttribute(Qt::WA_ShowWithoutActivating);
    hint->setWordWrap(true);
    hint->setMargin(3);
    hint->setText(text);
    hint->ensurePolished();  // frame, padding and font of the visual style
    // The text's own width up to the limit, then as many lines as it takes at that width.
    const int chrome = hint->width() - hint->contentsRect().width();
    const int textWidth = std::max(1, maxWidth - chrome);
    const QFontMetrics metrics(hint->font());
    const QRect needed = metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text);
    const int chromeHeight = hint->height() - hint->contentsRect().height();
    hint->setFixedSize(std::min(maxWidth, needed.width() + chrome + 1), needed.height() + chromeHeight);
    QPoint at = position;
    if (QScreen* screen = QGuiApplication::screenAt(position)) {
        const QRect area = screen->availableGeometry();
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - hint->width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - hint->height())));
    }
    hint->move(at);
    hint->show();
    return hint;
}
