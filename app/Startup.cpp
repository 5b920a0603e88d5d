// The composition root: the one place that includes the headers of every window and
// wires them together. The windows themselves reach the main window through IMainWindow
// and one another through the commands set here.
#include "app/Startup.h"

#include <QApplication>
#include <cstdio>
#include <optional>

#include "app/DUroz.h"
#include "app/NetGeneration.h"
#include "app/UnitKeyList.h"
#include "app/UnitProgress.h"
#include "chains/evm/ui/TokenSearchFormUnit.h"
#include "chains/solana/SolanaStartup.h"
#include "device/ui/MstGen.h"
#include "platform/MessagePump.h"
#include "platform/NamedLock.h"
#include "platform/Settings.h"
#include "security/ui/KeyFileCommands.h"
#include "security/ui/PasswordGate.h"
#include "ui/Dialogs.h"
#include "ui/IMainWindow.h"
#include "ui/QtMessagePump.h"
#include "ui/ToolkitSettings.h"
#include "ui/VisualStyle.h"
#include "wallet/AppChains.h"
#include "wallet/WalletChainsProvider.h"
#include "wallet/ui/AllAddresses.h"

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
    // Order: the main window first, then the key list, the progress window, the
    // all-addresses window and the token window; the generator window is made on first
    // use.
    KeepToolkitSettingsInDataFolder();
    if (!DIruru) DIruru = new TDIruru();
    if (!FormKeyList) FormKeyList = new TFormKeyList();
    if (!FormProgress) FormProgress = new TFormProgress();
    if (!FormAllAdrresses) FormAllAdrresses = new TFormAllAdrresses(DIruru);
    if (!TokenSearchForm) TokenSearchForm = new TTokenSearchForm(DIruru);
    // The wallet panel opens "All Addresses" and "Import Tokens" through these
    // functions only.
    TWalletWindows windows;
    windows.ShowTokenWindow = [](int item) {
        TokenSearchForm->Item = static_cast<uint8_t>(item);
        Dialogs().ExecModal(*TokenSearchForm);
        // The window ends with OK after any save (every change is saved at once).
        return TokenSearchForm->BoolResult;
    };
    windows.ShowAllAddresses = [](const QString& memoText) {
        FormAllAdrresses->Memo1->clear();
        FormAllAdrresses->Memo1->setPlainText(memoText);
        Dialogs().ExecModal(*FormAllAdrresses);
    };
    DIruru->SetWalletWindows(std::move(windows));
    WireWindows();
}

void DestroyWindows() {
    SetMainWindow(nullptr);
    delete TokenSearchForm;
    TokenSearchForm = nullptr;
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

bool RunPasswordStep() { return RunPasswordGate(); }

TInstanceStart TakeSingleInstance(std::unique_ptr<zd::NamedLock>& instance, std::string& reason) {
    reason.clear();
    try {
        instance = std::make_unique<zd::NamedLock>(zd::kSingleInstanceLockName);
        if (instance->TryLock()) return TInstanceStart::First;
        instance.reset();
        return TInstanceStart::AlreadyRunning;
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "The single-instance lock cannot be taken.";
    }
    instance.reset();
    return TInstanceStart::LockUnusable;
}

int RunApplication(int argc, char** argv) {
    // 1. One instance only: a second start ends here, silently, before any window. A
    //    lock that cannot be used ends the start too, but says why.
    std::unique_ptr<zd::NamedLock> instance;
    std::string reason;
    switch (TakeSingleInstance(instance, reason)) {
        case TInstanceStart::First: break;
        case TInstanceStart::AlreadyRunning: return 0;
        case TInstanceStart::LockUnusable: {
            const std::string text = std::string(kMsgStartRefused) + "\n\n" + reason;
            std::fprintf(stderr, "%s\n", text.c_str());
            std::optional<QApplication> own;
            if (!QCoreApplication::instance()) own.emplace(argc, argv);
            Dialogs().Message(QString::fromStdString(text));
            return 1;
        }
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

    return RunMainWindow(*instance);
}

int RunMainWindow(zd::NamedLock& instance) {
    // 5. The wallet's chain clients from the settings, the windows, "Generate" through
    // the hardware generator's window, then the message loop until the main window closes.
    zd::wallet::TWalletChainsConfig chains;
    {
        TBtcExplorerConfig btc;
        btc.BaseUrl = zd::Settings::Instance().GetString(kBtcExplorerUrlKey, kDefaultBtcExplorerUrl);
        btc.Token = zd::Settings::Instance().GetString(kBtcExplorerTokenKey, kDefaultBtcExplorerToken);
        chains.Bitcoin = btc;
    }
    chains.Ethereum = evm::EthExplorerConfigFromSettings();
    chains.Bsc = evm::BscExplorerConfigFromSettings();
    chains.Solana = SolanaRpcConfigFromSettings(zd::Settings::Instance());
    zd::wallet::SetWalletChains(zd::wallet::MakeWalletChains(std::make_shared<zd::HttpClient>(), chains));
    SolanaStartup();  // libsodium once; a failure refuses the Solana operations with its message
    CreateWindows();
    InstallGeneratorDevice();
    DIruru->show();
    int result = QApplication::exec();

    // 6. The end. A query the close abandoned has its requests cut, so nothing here waits
    // for a service.
    DestroyWindows();
    instance.Unlock();
    return result;
}
