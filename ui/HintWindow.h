#pragma once
// A short hint shown beside the mouse pointer for a moment ("Text copied to clipboard").
#include <QLabel>
#include <QPoint>
#include <QString>
#include <memory>

// Builds and shows a hint window for text: at most maxWidth pixels wide (a longer text
// wraps onto more lines, never cut), its top left corner at position, moved inside the
// screen there. The window stays until the returned object is destroyed.
std::unique_ptr<QLabel> ShowHintWindow(const QString& text, const QPoint& position, int maxWidth = 200);
