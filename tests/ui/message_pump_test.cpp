// The message pump: installing and restoring, and the windows' pump running Qt's queue.
#include <QLineEdit>
#include <QPushButton>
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
    QWidget window;
    window.setGeometry(100, 100, 300, 80);
    auto* button = new QPushButton(QStringLiteral("Press"), &window);
    button->setGeometry(10, 10, 100, 30);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(120, 10, 150, 30);
    window.show();
    QCoreApplication::processEvents();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    TQtMessagePump pump;
    bool timerRan = false;
    QTimer::singleShot(0, [&timerRan] { timerRan = true; });
    QueueClick(button);
    QueueKey(edit, Qt::Key_A, QStringLiteral("a"));
    pump.ProcessMessages();
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(edit->text().isEmpty());
    QCoreApplication::processEvents();  // nothing was kept for later
    EXPECT_EQ(clicks, 0);

    QTimer::singleShot(0, [&window] { CloseAsTheUser(window); });
    pump.ProcessMessages();
    EXPECT_FALSE(window.isVisible());

    // The window's own queue run takes input as usual.
    window.show();
    QueueClick(button);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}
