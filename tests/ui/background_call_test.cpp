// Calls run off the window thread: results and exceptions come back to the caller in
// order, the window thread keeps painting and its timers run, and the user's input is not
// carried out until the call has returned (a chain call's wait drops it).
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "tests/support/UiTestSupport.h"
#include "ui/ActivityIndicator.h"
#include "ui/BackgroundCall.h"
#include "ui/InputGate.h"

namespace {

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

TEST(BackgroundCall, ReturnsResultsAndRethrowsOnTheCallingThread) {
    TestApp();
    const std::thread::id windowThread = std::this_thread::get_id();
    std::thread::id callThread;
    const int value = RunInBackground([&] {
        callThread = std::this_thread::get_id();
        return 42;
    });
    EXPECT_EQ(value, 42);
    EXPECT_NE(callThread, windowThread);
    EXPECT_FALSE(BackgroundCallRunning());

    const std::string text = RunInBackground([] { return std::string(100000, 'x'); });
    EXPECT_EQ(text.size(), 100000u);

    int sideEffect = 0;
    RunInBackground([&] { sideEffect = 7; });
    EXPECT_EQ(sideEffect, 7);

    try {
        RunInBackground([]() -> int { throw std::runtime_error("no answer"); });
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no answer");
    }
    EXPECT_THROW(RunInBackground([] { throw 5; }), int);
    EXPECT_FALSE(BackgroundCallRunning());
}

TEST(BackgroundCall, OffTheWindowThreadRunsInPlace) {
    TestApp();
    std::thread::id outer, inner;
    std::thread other([&] {
        outer = std::this_thread::get_id();
        RunInBackground([&] { inner = std::this_thread::get_id(); });
    });
    other.join();
    EXPECT_EQ(inner, outer);
}

TEST(BackgroundCall, WindowPaintsAndTakesNoInputWhileTheCallRuns) {
    TestApp();
    TInputWindow input;
    QWidget& window = input.window;
    QPushButton* button = input.button;
    QLineEdit* edit = input.edit;
    int& clicks = input.clicks;
    auto* spinner = new TActivityIndicator(&window);
    spinner->setGeometry(10, 60, 32, 32);
    TPaintCounter paints;
    spinner->installEventFilter(&paints);
    spinner->show();
    edit->setFocus();
    QCoreApplication::processEvents();
    spinner->SetAnimate(true);

    // The call lasts until the window thread has seen the spinner turn a few times and
    // has tried its input; it then lets the call end.
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    int ticks = 0, paintsAtStart = -1;
    std::set<int> frames;
    bool runningSeen = false;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!started) return;
        ++ticks;
        runningSeen = BackgroundCallRunning();
        if (paintsAtStart < 0) paintsAtStart = paints.paints;
        frames.insert(spinner->Frame());
        ClickAsTheUser(button);
        KeyAsTheUser(edit, Qt::Key_A, QStringLiteral("A"));
        CloseAsTheUser(window);
        if (ticks >= 25) release = true;
    });
    probe.start();

    // A chain call's wait, as the wallet panel's handlers make it: input is dropped.
    std::optional<TDropInput> drop(std::in_place);
    const auto begin = std::chrono::steady_clock::now();
    const int result = RunInBackground([&] {
        started = true;
        while (!release) {
            if (std::chrono::steady_clock::now() - begin > std::chrono::seconds(20)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 1;
    });
    probe.stop();
    drop.reset();
    ASSERT_EQ(result, 1);
    ASSERT_TRUE(release.load()) << "the window thread did not run while the call did";

    EXPECT_TRUE(runningSeen);
    EXPECT_GE(frames.size(), 2u) << "the spinner did not turn";
    EXPECT_GT(paints.paints, paintsAtStart) << "the spinner was not repainted";
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(window.isVisible());

    // Afterwards input reaches the window again.
    ClickAsTheUser(button);
    edit->setFocus();
    KeyAsTheUser(edit, Qt::Key_B, QStringLiteral("B"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("B"));
    spinner->SetAnimate(false);
}
