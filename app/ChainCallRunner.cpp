#include "app/ChainCallRunner.h"

#include <QPointer>

#include "ui/ActivityIndicator.h"
#include "ui/BackgroundCall.h"

void TQtChainCallRunner::Run(const std::function<void()>& work) {
    focusReturn_.Arm();
    QPointer<TActivityIndicator> indicator = indicator_;
    const bool wasTurning = indicator && indicator->Animate();
    if (indicator && !wasTurning) indicator->SetAnimate(true);
    struct Stop {
        QPointer<TActivityIndicator>& indicator;
        bool wasTurning;
        ~Stop() {
            if (indicator && !wasTurning) indicator->SetAnimate(false);
        }
    } stop{indicator, wasTurning};
    RunInBackground([&] { work(); });
}
