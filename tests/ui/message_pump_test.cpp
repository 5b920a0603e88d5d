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
