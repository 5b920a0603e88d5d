// How the windows look under the application's visual style, from offscreen grabs: check
// boxes draw their box, disabled controls look disabled, password edits mask with "*",
// the count prompt's spin arrows are readable, the progress window has rounded corners,
// every control the keyboard can reach shows that it has the focus, edits keep the ground
// of their state and show the start of a long read-only text, and combo boxes draw their
// drop-down button.
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "device/ui/MstGen.h"
#include "security/ui/PasswordForms.h"
#include "tests/support/UiTestSupport.h"
#include "ui/VisualStyle.h"
#include "ui/WidgetFactory.h"

namespace {

// Saves a grab for a look by eye when ZD_LOOK_DUMP names a folder.
void Dump(const QImage& image, const QString& name) {
    if (const char* folder = std::getenv("ZD_LOOK_DUMP"))
        image.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

// A control as it shows in its window: transparent controls over their window's background.
QImage Grab(QWidget& control) {
    QWidget* window = control.window();
    const QRect area(control.mapTo(window, QPoint(0, 0)), control.size());
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

int Luminance(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// The darkest pixel of a region of an image.
int Darkest(const QImage& image, const QRect& area) {
    int darkest = 255;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) darkest = std::min(darkest, Luminance(image.pixel(x, y)));
    return darkest;
}

// Pixels of a region darker than a limit.
int DarkPixels(const QImage& image, const QRect& area, int limit) {
    int count = 0;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) count += Luminance(image.pixel(x, y)) < limit;
    return count;
}

QRect IndicatorRect(QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    option.text = box.text();
    option.state |= box.isChecked() ? QStyle::State_On : QStyle::State_Off;
    return box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
}

// The controls of a window that Tab reaches, in tab order.
std::vector<QWidget*> TabStops(QWidget& window) {
    std::vector<QWidget*> stops;
    QWidget* w = &window;
    for (int i = 0; i < 500; ++i) {
        w = w->nextInFocusChain();
        if (w == &window) break;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) stops.push_back(w);
    }
    return stops;
}

class LookTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        ASSERT_TRUE(ApplyVisualStyle(TestApp(), QString::fromLatin1(kVisualStyleName)));
    }
    void TearDown() override {
        DestroyMasterGen();
        TestApp().setStyleSheet(QString());
        WindowsTest::TearDown();
    }
    static void Show(QWidget& window) {
        window.show();
        window.activateWindow();
        QCoreApplication::processEvents();
    }
};

}  // namespace

// Every check box shows its box, checked or not, enabled or not ("Show password" of both
// password windows, the generator window's "Set RTS", "Set DTR" and "CR+LF").
TEST_F(LookTest, CheckBoxesDrawTheirBoxInBothStates) {
    TPassCreateForm create;
    TPassInputForm input;
    TMasterGen& generator = MasterGenWindow();
    Show(create);
    Show(input);
    Show(generator);
    const std::vector<QCheckBox*> boxes = {create.CheckBox1, input.CheckBox1, generator.cbSetRTS, generator.cbSetDTR,
                                           generator.cbCRLF};
    const int background = Luminance(QColor(0xe6, 0xea, 0xef).rgb());
    for (QCheckBox* box : boxes) {
        for (bool enabled : {true, false}) {
            box->setEnabled(enabled);
            QImage states[2];
            for (bool checked : {false, true}) {
                box->setChecked(checked);
                QCoreApplication::processEvents();
                const QImage image = Grab(*box);
                states[checked] = image;
                const QString name = box->objectName() + "_" + box->window()->objectName() +
                                     (enabled ? "_on" : "_off") + (checked ? "_checked" : "");
                Dump(image, name);
                const QRect r = IndicatorRect(*box);
                ASSERT_GE(r.width(), 10) << name.toStdString();
                ASSERT_GE(r.height(), 10) << name.toStdString();
                // A frame on all four sides, set off from the window's background.
                const int midX = r.center().x(), midY = r.center().y();
                const QRect sides[] = {QRect(r.left(), midY, 2, 1), QRect(r.right() - 1, midY, 2, 1),
                                       QRect(midX, r.top(), 1, 2), QRect(midX, r.bottom() - 1, 1, 2)};
                for (const QRect& side : sides)
                    EXPECT_LE(Darkest(image, side), background - 30)
                        << name.toStdString() << " side at " << side.x() << "," << side.y();
            }
            // The check mark shows inside the box.
            const QRect inside = IndicatorRect(*box).adjusted(3, 3, -3, -3);
            EXPECT_NE(states[0].copy(inside), states[1].copy(inside)) << box->objectName().toStdString();
        }
    }
}

// "Set RTS" and "Set DTR" (checked and disabled while disconnected) and "CR+LF" look
// disabled: their captions are drawn lighter than when enabled.
TEST_F(LookTest, DisabledCheckBoxesLookDisabled) {
    TMasterGen& generator = MasterGenWindow();
    Show(generator);
    for (QCheckBox* box : {generator.cbSetRTS, generator.cbSetDTR, generator.cbCRLF}) {
        ASSERT_FALSE(box->isEnabled());
        const QRect indicator = IndicatorRect(*box);
        const QRect caption(indicator.right() + 3, 0, box->width() - indicator.right() - 3, box->height());
        const QImage disabled = Grab(*box);
        box->setEnabled(true);
        QCoreApplication::processEvents();
        const QImage enabled = Grab(*box);
        box->setEnabled(false);
        EXPECT_GE(Darkest(disabled, caption), Darkest(enabled, caption) + 40) << box->objectName().toStdString();
        EXPECT_NE(disabled.copy(indicator), enabled.copy(indicator)) << box->objectName().toStdString();
    }
}

// The password edits show "*" for each character, also after "Show password" was used,
// with or without the application's style.
TEST_F(LookTest, PasswordEditsMaskWithStars) {
    for (bool styled : {true, false}) {
        SCOPED_TRACE(styled);
        if (!styled) TestApp().setStyleSheet(QString());
        TPassCreateForm create;
        TPassInputForm input;
        for (QLineEdit* edit : {create.Edit1, create.Edit2, input.Edit1}) {
            edit->setText(QStringLiteral("Abc1!"));
            EXPECT_EQ(edit->displayText(), QStringLiteral("*****")) << edit->objectName().toStdString();
        }
        create.CheckBox1->click();
        input.CheckBox1->click();
        EXPECT_EQ(create.Edit1->displayText(), QStringLiteral("Abc1!"));
        create.CheckBox1->click();
        input.CheckBox1->click();
        for (QLineEdit* edit : {create.Edit1, create.Edit2, input.Edit1})
            EXPECT_EQ(edit->displayText(), QStringLiteral("*****")) << edit->objectName().toStdString();
    }
}

// The count question's spin box has two real buttons with solid arrows.
TEST_F(LookTest, CountPromptSpinArrowsAreReadable) {
    std::unique_ptr<QInputDialog> dialog = CreateKeyCountDialog();
    Show(*dialog);
    auto* spin = dialog->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 999);
    spin->setValue(500);  // both arrows enabled
    QCoreApplication::processEvents();
    const QImage image = Grab(*spin);
    Dump(Grab(*dialog), "count");
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_All;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    option.frame = true;
    for (QStyle::SubControl control : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect button = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, control, spin);
        EXPECT_GE(button.width(), 14) << control;
        EXPECT_GE(button.height(), 9) << control;
        // A solid arrow: a filled triangle, not a hairline.
        EXPECT_GE(DarkPixels(image, button, 110), 18) << control;
    }
}

// The progress window is cut to a rounded rectangle.
TEST_F(LookTest, ProgressWindowHasRoundedCorners) {
    TFormProgress& progress = *FormProgress;
    const QRegion mask = progress.mask();
    ASSERT_FALSE(mask.isEmpty());
    const int w = progress.width(), h = progress.height();
    for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(1, 1)})
        EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
    for (QPoint inside :
         {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, h / 2)})
        EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();
}

// Every control that Tab reaches draws itself differently while it has the focus: the
// main window, the key list, the generator window and both password windows.
TEST_F(LookTest, EveryTabStopShowsTheFocus) {
    TPassCreateForm create;
    TPassInputForm input;
    TMasterGen& generator = MasterGenWindow();
    FormKeyList->SetStringGrid(1);
    std::vector<QWidget*> windows = {DIruru, FormKeyList, &generator, &create, &input};
    int checked = 0;
    for (QWidget* window : windows) {
        Show(*window);
        // The generator window opens disconnected; all of its controls are tried.
        if (window == &generator)
            for (QWidget* control : generator.findChildren<QWidget*>()) control->setEnabled(true);
        ASSERT_EQ(QApplication::activeWindow(), window) << window->objectName().toStdString();
        for (QWidget* stop : TabStops(*window)) {
            window->setFocus();
            stop->clearFocus();
            QCoreApplication::processEvents();
            const QImage without = Grab(*stop);
            stop->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            ASSERT_TRUE(stop->hasFocus());
            const QImage with = Grab(*stop);
            Dump(with, "focus_" + window->objectName() + "_" + stop->objectName());
            EXPECT_NE(with, without) << window->objectName().toStdString() << " " << stop->objectName().toStdString();
            ++checked;
        }
        window->hide();
    }
    EXPECT_GE(checked, 20);
}

namespace {

// The ground of an edit: a pixel right of any text, inside the frame.
QRgb Ground(QWidget& edit) {
    const QImage image = Grab(edit);
    return image.pixel(image.width() - 8, image.height() / 2);
}

}  // namespace

// An edit's ground follows its state whenever code changes it, also after the window is
// shown: white while it takes input, grey while read-only, pale while disabled.
TEST_F(LookTest, EditGroundFollowsReadOnlyAndEnabledChanges) {
    QWidget window;
    auto* edit = Make<QLineEdit>(&window, "Changing", QRect(10, 10, 200, 30));
    auto* reference = Make<QLineEdit>(&window, "Reference", QRect(10, 50, 200, 30));
    window.resize(220, 90);
    edit->setReadOnly(true);  // as the commission field is made
    Show(window);
    const QRgb editable = Ground(*reference);
    const QRgb readOnly = qRgb(0xf2, 0xf5, 0xf8);
    const QRgb disabled = qRgb(0xee, 0xf1, 0xf4);
    ASSERT_EQ(editable, qRgb(0xff, 0xff, 0xff));
    EXPECT_EQ(Ground(*edit), readOnly);

    struct Step {
        const char* what;
        std::function<void()> change;
        QRgb ground;
    };
    const std::vector<Step> steps = {
        {"made editable", [&] { edit->setReadOnly(false); }, editable},
        {"read-only again", [&] { edit->setReadOnly(true); }, readOnly},
        {"editable and disabled", [&] { edit->setReadOnly(false), edit->setEnabled(false); }, disabled},
        {"enabled", [&] { edit->setEnabled(true); }, editable},
        {"disabled with its parent", [&] { window.setEnabled(false); }, disabled},
        {"enabled with its parent", [&] { window.setEnabled(true); }, editable},
    };
    for (const Step& step : steps) {
        step.change();
        QCoreApplication::processEvents();
        Dump(Grab(*edit), QString("edit_") + step.what);
        EXPECT_EQ(QColor(Ground(*edit)).name().toStdString(), QColor(step.ground).name().toStdString()) << step.what;
    }
}

// A read-only edit filled by code shows the start of a text longer than the field.
TEST_F(LookTest, FilledReadOnlyEditShowsItsStart) {
    QWidget window;
    auto* edit = Make<QLineEdit>(&window, "Key", QRect(10, 10, 200, 30));
    edit->setReadOnly(true);
    window.resize(220, 50);
    Show(window);
    for (const QString& text : {"0x04" + QString(128, 'a'), "0x04" + QString(128, 'b')}) {
        edit->setText(text);
        QCoreApplication::processEvents();
        EXPECT_EQ(edit->cursorPosition(), 0);
        const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        EXPECT_LT(cursor.left(), 12);  // at the left end of the field: its start is on show
    }
}

// Combo boxes draw their drop-down button like the other controls: no dark sunken frame,
// a clear arrow while enabled and a greyed one while disabled.
TEST_F(LookTest, ComboBoxDropDownLooksLikeTheOtherControls) {
    QWidget window;
    auto* combo = Make<QComboBox>(&window, "Combo", QRect(10, 10, 240, 30));
    combo->addItems({"Bitcoin (Bitcoin core)", "Ethereum (ERC20)"});
    window.resize(260, 50);
    Show(window);
    combo->clearFocus();  // the focus frame is another colour
    const QRect button(combo->width() - 22, 0, 22, combo->height());
    const QRect arrow = button.adjusted(3, 6, -3, -6);
    QImage images[2];
    for (bool enabled : {true, false}) {
        combo->setEnabled(enabled);
        QCoreApplication::processEvents();
        const QImage image = Grab(*combo);
        images[enabled] = image;
        Dump(image, enabled ? "combo_on" : "combo_off");
        // The frame's right and bottom edges are drawn in the border colour of the edits,
        // not darker (a sunken frame).
        const QRect rightEdge(combo->width() - 2, 6, 2, combo->height() - 12);
        const QRect bottomEdge(6, combo->height() - 2, combo->width() - 12, 2);
        EXPECT_GE(Darkest(image, rightEdge), Luminance(qRgb(0x9a, 0xa8, 0xb8)) - 10) << enabled;
        EXPECT_GE(Darkest(image, bottomEdge), Luminance(qRgb(0x9a, 0xa8, 0xb8)) - 10) << enabled;
    }
    // Enabled: a dark, solid arrow. Disabled: the arrow is still there, but pale.
    EXPECT_GE(DarkPixels(images[1], arrow, 80), 15);
    EXPECT_EQ(DarkPixels(images[0], arrow, 80), 0);
    EXPECT_LE(Darkest(images[0], arrow), 200);
    EXPECT_GE(Darkest(images[0], arrow), Darkest(images[1], arrow) + 60);
}
