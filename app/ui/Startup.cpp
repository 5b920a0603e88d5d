#include "app/ui/Startup.h"

#include <QApplication>

#include "app/ui/DUroz.h"
#include "app/ui/Dialogs.h"
#include "app/ui/QtMessagePump.h"
#include "app/ui/UnitKeyList.h"
#include "app/ui/UnitProgress.h"
#include "app/ui/VisualStyle.h"
#include "platform/MessagePump.h"
#include "platform/NamedLock.h"
#include "wallet/ui/AllAddresses.h"

#if __has_include("security/ui/PasswordGate.h")
#include "security/ui/PasswordGate.h"
#define ZD_HAVE_PASSWORD_GATE 1
#endif

void CreateWindows() {
    // Order: the main window first, then the generator window, the key list, the
    // progress window, the all-addresses window and the token window. The generator
    // window installs its link for "Generate" (SetGeneratorLink) when it is created; the
    // windows of the other areas are created here as they are added.
    if (!DIruru) DIruru = new TDIruru();
    if (!FormKeyList) FormKeyList = new TFormKeyList();
    if (!FormProgress) FormProgress = new TFormProgress();
    if (!FormAllAdrresses) FormAllAdrresses = new TFormAllAdrresses(DIruru);
    // The wallet panel opens "All Addresses" (and, once it is built in, "Import Tokens")
    // through these functions only.
    TWalletWindows windows;
    windows.ShowAllAddresses = [](const QString& memoText) {
        FormAllAdrresses->Memo1->clear();
        FormAllAdrresses->Memo1->setPlainText(memoText);
        Dialogs().ExecModal(*FormAllAdrresses);
    };
    DIruru->SetWalletWindows(std::move(windows));
}

void DestroyWindows() {
    delete FormAllAdrresses;
    FormAllAdrresses = nullptr;
    delete FormProgress;
    FormProgress = nullptr;
    delete FormKeyList;
    FormKeyList = nullptr;
    delete DIruru;
    DIruru = nullptr;
    GradientProgress = nullptr;
    ReleaseMainGlobals();
}

bool RunPasswordStep() {
#ifdef ZD_HAVE_PASSWORD_GATE
    return RunPasswordGate();
#else
    return true;
#endif
}

int RunApplication(int argc, char** argv) {
    // 1. One instance only: a second start ends here, silently, before any window.
    std::unique_ptr<zd::NamedLock> instance;
    try {
        instance = std::make_unique<zd::NamedLock>(zd::kSingleInstanceLockName);
        if (!instance->TryLock()) return 0;
    } catch (...) {
        return 0;
    }

    // 2. The application object and its style.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZAVIRUDUZA GENERATOR"));
    ApplyVisualStyle(application, QString::fromLatin1(kVisualStyleName));
    zd::ScopedMessagePump pump(std::make_shared<TQtMessagePump>());

    // 3-4. The password.
    bool confirmed = false;
    try {
        confirmed = RunPasswordStep();
    } catch (...) {
        confirmed = false;
    }
    if (!confirmed) {
        instance->Unlock();
        return 0;
    }

    // 5. The windows, then the message loop until the main window closes.
    CreateWindows();
    DIruru->show();
    int result = application.exec();

    // 6. The end.
    DestroyWindows();
    instance->Unlock();
    return result;
}
