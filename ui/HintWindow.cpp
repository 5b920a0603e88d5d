#include "ui/HintWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

std::unique_ptr<QLabel> ShowHintWindow(const QString& text, const QPoint& position, int maxWidth) {
    auto hint = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    hint->setObjectName(QStringLiteral("TemporaryHint"));
    hint->setAttribute(Qt::WA_ShowWithoutActivating);
    hint->setMargin(3);
    hint->setText(text);
    // Shown first, so that the visual style's frame and padding are in place when the size
    // is worked out; nothing is painted before the caller lets the queue run.
    hint->show();
    QSize size = hint->sizeHint();  // the text on one line
    if (size.width() > maxWidth) {
        hint->setWordWrap(true);
        size = QSize(maxWidth, hint->heightForWidth(maxWidth));
    }
    hint->setFixedSize(size);
    QPoint at = position;
    if (QScreen* screen = QGuiApplication::screenAt(position)) {
        const QRect area = screen->availableGeometry();
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
    }
    hint->move(at);
    return hint;
}
