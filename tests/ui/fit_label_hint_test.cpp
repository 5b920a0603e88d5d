// Two small widgets of the window kit: the amount label, which shrinks its font down to
// 7 pt and then wraps at blanks rather than lose a digit, and the copy hint, which stays
// inside the screen when asked for near its edge.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "tests/support/UiTestSupport.h"
#include "ui/FitLabel.h"
#include "ui/HintWindow.h"

namespace {

QFont AtSize(QFont font, qreal points) {
    font.setPointSizeF(points);
    return font;
}

int Advance(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

}  // namespace

// A text that fits at 7 pt but not at 7.25 pt shows at 7 pt on one line; a text too wide
// even at 7 pt shows at 7 pt wrapped at its blank, every digit within the label.
TEST(FitLabelTest, ShrinksToSevenPointsThenWrapsAtBlanks) {
    TestApp();
    const QString amount = QStringLiteral("999999999999999.000000000000000000");
    const QString text = QStringLiteral("Amount:    ") + amount;
    TFitLabel label;
    const QFont preferred = AtSize(label.font(), 12);
    const QFont least = AtSize(preferred, TFitLabel::kLeastPointSize);
    // The label leaves one pixel of its width unused (TFitLabel::Fit).
    const int exactAtLeast = Advance(least, text) + 1;
    ASSERT_GT(Advance(AtSize(preferred, TFitLabel::kLeastPointSize + 0.25), text) + 1, exactAtLeast);
    ASSERT_LT(Advance(least, amount) + 1, exactAtLeast - 1);
    struct Case {
        const char* name;
        int width;
        bool wraps;
    };
    for (Case c : {Case{"fits at 7 pt", exactAtLeast, false}, Case{"too wide at 7 pt", exactAtLeast - 1, true},
                   Case{"number alone fits", Advance(least, amount) + 1, true}}) {
        SCOPED_TRACE(c.name);
        label.resize(c.width, 30);
        label.SetPreferredFont(preferred);
        label.ShowText(text);
        EXPECT_EQ(label.text(), text);
        EXPECT_DOUBLE_EQ(label.font().pointSizeF(), TFitLabel::kLeastPointSize);
        EXPECT_EQ(label.wordWrap(), c.wraps);
        // Laid out as the label draws it: within the label, on one line or on two.
        const QFontMetrics metrics(label.font());
        const int flags = label.wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
        const QRect drawn = metrics.boundingRect(label.contentsRect(), flags, label.text());
        EXPECT_LE(drawn.width(), label.contentsRect().width());
        EXPECT_LE(drawn.height(), label.contentsRect().height());
        EXPECT_EQ(drawn.height() / metrics.lineSpacing(), c.wraps ? 2 : 1);
    }
}

// A hint asked for near an edge of the screen is moved inside it; one with room is shown
// where it was asked for.
TEST(HintWindowTest, StaysInsideTheScreen) {
    TestApp();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    const QPoint middle = area.center();
    struct Case {
        const char* name;
        QPoint asked;
        bool moved;
    };
    for (Case c :
         {Case{"room", middle, false}, Case{"right edge", QPoint(area.right() - 5, middle.y()), true},
          Case{"bottom edge", QPoint(middle.x(), area.bottom() - 2), true}, Case{"corner", area.bottomRight(), true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QLabel> hint = ShowHintWindow(QStringLiteral("Text copied to clipboard"), c.asked);
        const QRect shown = hint->frameGeometry();
        EXPECT_TRUE(area.contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        if (c.moved) EXPECT_NE(shown.topLeft(), c.asked);
        else EXPECT_EQ(shown.topLeft(), c.asked);
    }
}
