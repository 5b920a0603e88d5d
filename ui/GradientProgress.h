#pragma once
// The randomness-rate bar: a rounded, double-buffered bar whose filled columns run from
// red over yellow to green by their place in the whole width, with a bold text centred
// on it.
#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <stdexcept>

class QPainter;

// A colour as 0x00BBGGRR.
using TColor = uint32_t;

inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clGreen = 0x008000;

inline QColor ToQColor(TColor color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Raised when a blended channel falls outside 0..255.
class ERangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Per channel c1 + (c2 - c1) * Factor, rounded to nearest with ties to even; a channel
// outside 0..255 raises ERangeError. Result red + green * 256 + blue * 65536.
TColor InterpolateColor(TColor Color1, TColor Color2, double Factor);
// The same with a single-precision factor (the key list's bars).
TColor InterpolateColorSingle(TColor Color1, TColor Color2, float Factor);

class TGradientProgress : public QWidget {
    Q_OBJECT
public:
    explicit TGradientProgress(QWidget* parent = nullptr);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    const QString& ProgressText() const { return FProgressText; }
    QColor Color() const { return FColor; }

    void SetMin(int value);
    void SetMax(int value);
    void SetPosition(int value);
    void SetProgressText(const QString& value);
    void SetColor(const QColor& value);
    // The visual style name the bar was given (kept for its owner; drawing is fixed).
    void SetStyleName(const QString& name) { FStyleName = name; }
    const QString& StyleName() const { return FStyleName; }

    // Filled width in pixels for the current values and a total width (0 when nothing
    // is filled or the scale is empty).
    int ProgressWidth(int totalWidth) const;
    // Draws white background, gradient columns and text onto a painter of the
    // control's size.
    void DrawGradient(QPainter& ACanvas);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    QString FProgressText;
    QColor FColor;
    QString FStyleName;
};
