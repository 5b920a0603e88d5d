// The rate bar: colour blending, the filled width, and the pixels it paints.
#include <QPainter>

#include "tests/support/UiTestSupport.h"
#include "ui/GradientProgress.h"

namespace {

// TColor keeps red in its lowest byte, then green, then blue; for example 0x0080FF becomes
// qRgb(255, 128, 0).
QRgb Rgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A parent of a known colour holding one bar at (10, 10).
struct BarScene {
    QWidget parent;
    TGradientProgress* bar;
    BarScene(int width, int height) {
        parent.resize(width + 20, height + 20);
        parent.setAutoFillBackground(true);
        QPalette palette = parent.palette();
        // The parent's colour is neither the frame's black nor the empty bar's white, so a pixel
        // that shows it proves that the bar left that spot unpainted.
        palette.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
        parent.setPalette(palette);
        bar = new TGradientProgress(&parent);
        bar->setGeometry(10, 10, width, height);
    }
    // grab() renders the parent together with the bar; in RGB32 every pixel has full alpha, so
    // pixel() compares equal to qRgb values.
    QImage Image() { return parent.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // x and y are measured from the bar's top-left corner, which sits at (10, 10) in the parent.
    QRgb At(const QImage& image, int x, int y) const { return image.pixel(10 + x, 10 + y); }
};

}  // namespace

TEST(InterpolateColor, ChannelsRoundHalfToEven) {
    struct Case {
        TColor from, to;
        double factor;
        TColor expected;
    };
    const std::vector<Case> cases = {
        {clRed, clYellow, 0.0, clRed},        {clRed, clYellow, 1.0, clYellow},
        {clRed, clYellow, 0.5, 0x0080FF},     // green 127.5 -> 128
        {0x000000, 0x000001, 0.5, 0x000000},  // 0.5 -> 0
        {0x000000, 0x000003, 0.5, 0x000002},  // 1.5 -> 2
        {0x000000, 0x050000, 0.5, 0x020000},  // blue 2.5 -> 2
        {clYellow, clGreen, 0.5, 0x00C080},   // red 127.5 -> 128, green 191.5 -> 192
        {0x102030, 0x102030, 0.37, 0x102030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(InterpolateColor(c.from, c.to, c.factor), c.expected);
    }
    // Factors outside 0 to 1 are refused rather than clamped.
    EXPECT_THROW(InterpolateColor(clRed, clYellow, 2.0), ERangeError);
    EXPECT_THROW(InterpolateColor(clYellow, clRed, -1.0), ERangeError);
    EXPECT_EQ(InterpolateColorSingle(0x2C2CDC, 0x32E6FF, 0.5f), InterpolateColor(0x2C2CDC, 0x32E6FF, 0.5));
}

TEST(GradientProgress, SettersClampThePosition) {
    TestApp();
    TGradientProgress bar;
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_TRUE(bar.ProgressText().isEmpty());
    // Positions are clamped into Min..Max: -5 gives 0, and 101 gives 100.
    for (auto [set, got] : std::vector<std::pair<int, int>>{{50, 50}, {-5, 0}, {101, 100}, {100, 100}}) {
        bar.SetPosition(set);
        EXPECT_EQ(bar.Position(), got);
    }
    // Raising Min pulls later positions up to it: 10 becomes 20.
    bar.SetMin(20);
    bar.SetPosition(10);
    EXPECT_EQ(bar.Position(), 20);
}

TEST(GradientProgress, FilledWidthRoundsHalfToEven) {
    TestApp();
    TGradientProgress bar;
    struct Case {
        int position, total, width;
    };
    // The width is position / (Max - Min) * total, rounded half to even: 3 of 50 gives 1.5 and
    // then 2, 5 of 50 gives 2.5 and then 2, and 1 of 50 gives 0.5 and then 0.
    for (Case c :
         {Case{50, 200, 100}, Case{1, 50, 0}, Case{3, 50, 2}, Case{5, 50, 2}, Case{100, 37, 37}, Case{0, 200, 0}}) {
        bar.SetPosition(c.position);
        EXPECT_EQ(bar.ProgressWidth(c.total), c.width) << c.position << " of " << c.total;
    }
    bar.SetMax(0);  // empty scale: nothing to fill
    EXPECT_EQ(bar.ProgressWidth(200), 0);
}

TEST(GradientProgress, PaintsColumnsByTheirPlaceInTheWholeWidth) {
    TestApp();
    BarScene scene(200, 30);
    scene.bar->SetPosition(50);  // 100 columns filled
    const QImage image = scene.Image();
    const int mid = 15;
    // A column's colour depends on its place in the whole bar (x / 199), not on its place in the
    // filled part; in the first half the factor doubles, so x = 60 blends red to yellow at about
    // 0.603.
    for (int x : {1, 10, 60, 99}) {
        const double g = x / 199.0;
        EXPECT_EQ(scene.At(image, x, mid), Rgb(InterpolateColor(clRed, clYellow, g * 2))) << x;
    }
    // Columns from 100 onward are unfilled and stay white.
    EXPECT_EQ(scene.At(image, 100, mid), qRgb(255, 255, 255));
    EXPECT_EQ(scene.At(image, 180, mid), qRgb(255, 255, 255));
    EXPECT_EQ(scene.At(image, 100, 0), qRgb(0, 0, 0));         // frame, top edge
    EXPECT_EQ(scene.At(image, 199, mid), qRgb(0, 0, 0));       // frame, right edge
    EXPECT_EQ(scene.At(image, 0, 0), qRgb(0x12, 0x34, 0x56));  // rounded corner shows the parent

    scene.bar->SetPosition(100);
    const QImage full = scene.Image();
    // Past the middle the blend runs from yellow to green; x = 150 gives g ≈ 0.754 and a factor of
    // about 0.508.
    for (int x : {120, 150, 198}) {
        const double g = x / 199.0;
        EXPECT_EQ(scene.At(full, x, mid), Rgb(InterpolateColor(clYellow, clGreen, (g - 0.5) * 2))) << x;
    }
}

TEST(GradientProgress, EmptyBarShowsNoText) {
    TestApp();
    BarScene scene(200, 30);
    scene.bar->SetProgressText("99.000000%");
    scene.bar->SetPosition(0);
    const QImage empty = scene.Image();
    // The outer two pixels on each side belong to the frame and corners, so only the inside is
    // checked.
    for (int x = 2; x < 198; ++x)
        for (int y = 2; y < 28; ++y) ASSERT_EQ(scene.At(empty, x, y), qRgb(255, 255, 255)) << x << "," << y;

    // Once something is filled the text is drawn in the middle.
    scene.bar->SetPosition(100);
    const QImage withText = scene.Image();
    int dark = 0;
    // Pixels darker than grey 60 in the middle 80 by 20 area are taken to be text.
    for (int x = 60; x < 140; ++x)
        for (int y = 5; y < 25; ++y)
            if (qGray(scene.At(withText, x, y)) < 60) ++dark;
    EXPECT_GT(dark, 20);
}
