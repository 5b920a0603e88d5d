// The message pump: installing and restoring, and the windows' pump running Qt's queue.
#include <QTimer>

#include "tests/support/UiTestSupport.h"
#include "ui/QtMessagePump.h"

TEST(MessagePump, ScopedPumpIsUsedAndRestored) {
    auto counting = std::make_shared<TCountingPump>();
    std::shared_ptr<zd::IMessagePump> before = zd::MessagePump();
    ASSERT_NE(before, nullptr);
    {
        zd::ScopedMessagePump scope(counting);
        zd::Pause(300);
        zd::Pause(100);
        EXPECT_EQ(counting->sleeps, (std::vector<int>{300, 100}));
        EXPECT_EQ(zd::MessagePump(), counting);
    }
    EXPECT_EQ(zd::MessagePump(), before);
    zd::SetMessagePump(nullptr);  // null means the default pump
    EXPECT_NE(zd::MessagePump(), nullptr);
    zd::SetMessagePump(before);
}

TEST(MessagePump, QtPumpRunsPendingEvents) {
    TestApp();
    TQtMessagePump pump;
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    pump.ProcessMessages();
    EXPECT_TRUE(ran);
}

// Letting the queue run drops the clicks and keys waiting in it (a handler that lets the
// queue run never has another handler run inside it) and runs everything else; a close
// asked for by the window system passes, for the window to decide.
TEST(MessagePump, QtPumpDropsQueuedInputButNotACloseOrOtherEvents) {
    TestApp();
    TInputWindow w;
    TQtMessagePump pump;
    bool timerRan = false;
    QTimer::singleShot(0, [&timerRan] { timerRan = true; });
    QueueClick(w.button);
    QueueKey(w.edit, Qt::Key_A, QStringLiteral("a"));
    pump.ProcessMessages();
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(w.clicks, 0);
    EXPECT_TRUE(w.edit->text().isEmpty());
    QCoreApplication::processEvents();  // nothing was kept for later
    EXPECT_EQ(w.clicks, 0);

    QTimer::singleShot(0, [&w] { CloseAsTheUser(w.window); });
    pump.ProcessMessages();
    EXPECT_FALSE(w.window.isVisible());

    // The window's own queue run takes input as usual.
    w.window.show();
    QueueClick(w.button);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.clicks, 1);
}
