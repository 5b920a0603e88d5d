// The composition root: the one place that includes the headers of every window and
// wires them together. The windows themselves reach the main window through IMainWindow
// and one another through the commands set here.
#include "app/ui/Startup.h"

#include <QApplication>

#include "app/ui/DUroz.h"
#include "app/ui/Dialogs.h"
#include "app/ui/IMainWindow.h"
#include "app/ui/NetGeneration.h"
#include "app/ui/QtMessagePump.h"
#include "app/ui/ToolkitSettings.h"
#include "app/ui/UnitKeyList.h"
#include "app/ui/UnitProgress.h"
#include "app/ui/VisualStyle.h"
#include "device/ui/MstGen.h"
#include "platform/MessagePump.h"
#include "platform/NamedLock.h"
#include "security/ui/KeyFileCommands.h"
#include "security/ui/PasswordGate.h"

namespace {

// What the main window's buttons and the key list's "Save as File" start.
void WireWindows() {
    SetMainWindow(DIruru);
    TMainWindowCommands commands;
    commands.NetworkRun = [] { GetNetRND(); };
    commands.OpenKeyList = [] {
        FormKeyList->BoolSaveList = true;
        Dialogs().ExecModal(*FormKeyList);
    };
    commands.LoadKeyFile = [] { LoadKeysFromFile(*DIruru, *FormKeyList); };
    commands.SaveKeyFile = [] { SaveKeyToFile(*DIruru); };
    commands.DeviceSettings = [] { DeviceSettingsClick(); };
    DIruru->SetCommands(std::move(commands));
    FormKeyList->SaveCommand = [] { SaveKeyListToFile(*FormKeyList, DIruru); };
}

}  // namespace

void CreateWindows() {
    // Order: the main window first, then the key list and the progress window; the
    // generator window is made on first use. The windows of other areas are created
    // and wired here as they are added.
    KeepToolkitSettingsInDataFolder();
    if (!DIruru) DIruru = new TDIruru();
    if (!FormKeyList) FormKeyList = new TFormKeyList();
    if (!FormProgress) FormProgress = new TFormProgress();
    WireWindows();
}

void DestroyWindows() {
    SetMainWindow(nullptr);
    delete FormProgress;
    FormProgress = nullptr;
    delete FormKeyList;
    FormKeyList = nullptr;
    delete DIruru;
    DIruru = nullptr;
    GradientProgress = nullptr;
    ReleaseMainGlobals();
}

bool RunPasswordStep() { return RunPasswordGate(); }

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

    // 5. The windows, "Generate" through the hardware generator's window, then the
    // message loop until the main window closes.
    CreateWindows();
    InstallGeneratorDevice();
    DIruru->show();
    int result = application.exec();

    // 6. The end.
    DestroyWindows();
    instance->Unlock();
    return result;
}
