#pragma once
// A one-line label that always shows its whole text (an amount with 18 decimals).
//
// The text is drawn in the preferred font when it fits the label's width; otherwise in the
// largest smaller size that fits, in steps of a quarter point, down to kLeastPointSize.
// Should even that be too wide, the text wraps at its blanks within the label's height.
// Characters are never elided or cut off.
#include <QFont>
#include <QLabel>
#include <QString>

class TFitLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr qreal kLeastPointSize = 7.0;

    explicit TFitLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    // The font used whenever the text fits in it.
    void SetPreferredFont(const QFont& font);
    // Shows text, in the font that lets it fit (see above).
    void ShowText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();

    QFont preferred_;
    bool hasPreferred_ = false;
};
