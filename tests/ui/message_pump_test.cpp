// The message pump: installing and restoring, and the windows' pump running Qt's queue.
#include <QTimer>

#include "tests/support/UiTestSupport.h"
#include "ui/InputGate.h"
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

// Letting the queue run keeps the clicks and keys waiting in it out of the handler (a
// handler that lets the queue run never has another handler run inside it): they are
// carried out afterwards, or dropped where that would repeat the handler's action. Every
// other event runs; a close asked for by the window system passes, for the window to
// decide.
TEST(MessagePump, QtPumpKeepsQueuedInputOutButNotACloseOrOtherEvents) {
    TestApp();
    TInputWindow w;
    TQtMessagePump pump;
    w.button->setFocusPolicy(Qt::NoFocus);  // the keys stay with the edit
    w.edit->setFocus();
    bool timerRan = false;
    QTimer::singleShot(0, [&timerRan] { timerRan = true; });
    QueueClick(w.button);
    QueueKey(w.edit, Qt::Key_A, QStringLiteral("a"));
    pump.ProcessMessages();
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(w.clicks, 0);
    EXPECT_TRUE(w.edit->text().isEmpty());
    QCoreApplication::processEvents();  // carried out once the handler has ended
    EXPECT_EQ(w.clicks, 1);
    EXPECT_EQ(w.edit->text(), "a");

    {
        const TDropInput drop;
        QueueClick(w.button);
        QueueKey(w.edit, Qt::Key_B, QStringLiteral("b"));
        pump.ProcessMessages();
    }
    QCoreApplication::processEvents();  // nothing was kept for later
    EXPECT_EQ(w.clicks, 1);
    EXPECT_EQ(w.edit->text(), "a");

    QTimer::singleShot(0, [&w] { CloseAsTheUser(w.window); });
    pump.ProcessMessages();
    EXPECT_FALSE(w.window.isVisible());

    // The window's own queue run takes input as usual.
    w.window.show();
    QueueClick(w.button);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.clicks, 2);
}
