// The password step with the real modal windows: a timer plays the user inside the
// window's own event loop.
#include <QTimer>
#include <functional>

#include "SecurityUiSupport.h"
#include "security/core/PasswordStore.h"
#include "security/ui/PasswordGate.h"

namespace {

// Runs action on the modal window once it is up (polled from the modal event loop).
void WhenModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

}  // namespace

TEST_F(SecurityWindowsTest, FirstStartCreatesSecondStartAsksCancelEnds) {
    SetSecurityDialogs(nullptr);  // the real windows, shown modally
    const QString password = "Modal-Start 42";

    WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TPassCreateForm*>(modal);
        ASSERT_NE(form, nullptr);
        form->Edit1->setText(password);
        form->Edit2->setText(password);
        PressEnter(form->Edit2);
    });
    EXPECT_TRUE(RunPasswordGate());
    EXPECT_TRUE(VerifyPassword(password.toStdString()));

    WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TPassInputForm*>(modal);
        ASSERT_NE(form, nullptr);
        form->Edit1->setText("Modal-Start 41");
        PressEnter(form->Edit1);  // refused: the window stays
        form->Edit1->setText(password);
        PressEnter(form->Edit1);
    });
    EXPECT_TRUE(RunPasswordGate());
    EXPECT_EQ(dialogs->messages, std::vector<QString>{"Invalid password. Try again."});

    WhenModal([](QWidget* modal) { modal->close(); });  // the title bar's close
    EXPECT_FALSE(RunPasswordGate());
}
