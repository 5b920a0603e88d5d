/*
 * Provides a small always-on-top dialog holding a 0–100 progress bar, its window cut to a rounded
 * rectangle. Every close, by title bar or Escape, goes through FormCloseQuery, which allows it
 * only while AllowFormProgressClose is true. CentreOn places the window over an owner's frame.
 */
#include "app/UnitProgress.h"

#include <QCloseEvent>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegion>
#include <QVBoxLayout>

TFormProgress* FormProgress = nullptr;

namespace {
const qreal kCornerRadius = 8;
}

TFormProgress::TFormProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(QStringLiteral("Generation In Progress.  Please Wait..."));
    setFixedSize(618, 39);
    // Rounded corners: the window is cut to a rounded rectangle.
    QPainterPath outline;
    // The size is fixed first because the mask is taken once from rect(), 618 by 39 pixels.
    outline.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    setFont(QFont(QStringLiteral("Segoe UI")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    ProgressBarGenerate = new QProgressBar(this);
    ProgressBarGenerate->setObjectName(QStringLiteral("ProgressBarGenerate"));
    ProgressBarGenerate->setRange(0, 100);
    ProgressBarGenerate->setValue(0);
    layout->addWidget(ProgressBarGenerate);
}

// Whatever AllowFormProgressClose holds at the moment of closing decides; no question is asked.
void TFormProgress::FormCloseQuery(bool& CanClose) { CanClose = AllowFormProgressClose; }

void TFormProgress::reject() {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose) QDialog::reject();
}

void TFormProgress::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    // A vetoed close is ignored and the window stays up.
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    QDialog::done(QDialog::Rejected);
}

void TFormProgress::CentreOn(QWidget* owner) {
    // A null owner leaves the position unchanged.
    if (!owner) return;
    QRect area = owner->frameGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}
