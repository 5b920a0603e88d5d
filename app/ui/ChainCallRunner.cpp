#include "app/ui/ChainCallRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <exception>
#include <memory>
#include <thread>

#include "app/ui/ActivityIndicator.h"

void TQtChainCallRunner::Run(const std::function<void()>& work) {
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    QPointer<TActivityIndicator> indicator = indicator_;
    const bool wasTurning = indicator && indicator->Animate();
    if (indicator && !wasTurning) indicator->SetAnimate(true);

    std::exception_ptr error;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // Quits the loop on the window thread (also when it has not started yet: the
        // queued call then runs as soon as it does).
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();

    if (indicator && !wasTurning) indicator->SetAnimate(false);
    if (error) std::rethrow_exception(error);
}
