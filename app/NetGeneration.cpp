/*
 * Runs the network random-number key generation: after the user confirms, it downloads a fixed
 * number of random blocks from the configured server one at a time, asks how many keys to make,
 * then fills the key list window while the progress window counts them. Tests can swap the HTTP
 * fetch, the random source and the key maker through process-wide hooks, which are copied once at
 * the start of each run.
 */
#include "app/NetGeneration.h"

#include <QProgressBar>
#include <QWidget>
#include <optional>
#include <stdexcept>

#include "app/UnitKeyList.h"
#include "app/UnitProgress.h"
#include "platform/Bytes.h"
#include "platform/Hex.h"
#include "platform/Http.h"
#include "platform/MessagePump.h"
#include "platform/Settings.h"
#include "ui/BackgroundCall.h"
#include "ui/Dialogs.h"
#include "ui/IMainWindow.h"
#include "ui/LocaleFormat.h"

namespace {

TNetRndHooks& Hooks() {
    static TNetRndHooks hooks;
    return hooks;
}

}  // namespace

QString NetConfirmationText() {
    return QStringLiteral("RNG device is not connected  to your PC. Press OK in order to connect") + QLatin1Char('\n') +
           QLatin1Char('\r') +
           QStringLiteral("to a Server-based RNG device and generate unique  true-random number for your wallet.");
}

// Swaps in the new hooks and returns the old set, so a caller can put them back after its run.
TNetRndHooks SetNetRndHooks(TNetRndHooks hooks) {
    TNetRndHooks previous = Hooks();
    Hooks() = std::move(hooks);
    return previous;
}

void GetNetRND() {
    if (ShowMsgOkBackDlg(NetConfirmationText()) != 1) return;

    // A copy, so hooks changed while the message pump runs do not affect this run.
    const TNetRndHooks hooks = Hooks();
    // The client and the server's address of this run, from the settings.
    zd::HttpClient http;
    const std::string baseUrl = zd::Settings::Instance().GetString(kRandomServerUrlKey, kDefaultRandomServerUrl);
    std::optional<TNetKeyRun> made;
    // A set HttpGet hook takes the place of the real client; otherwise the local client is used.
    if (hooks.HttpGet) made.emplace(baseUrl, hooks.HttpGet, hooks.Random);
    else made.emplace(baseUrl, http, hooks.Random);
    TNetKeyRun& run = *made;
    run.ChooseBlockNumbers();
    for (int i = 0; i < kRandomBlockCount; ++i) {
        // The download runs off the window thread: the window keeps painting and the
        // spinner turning, and takes no input until the block is in.
        TBlockDownloadResult result = RunInBackground([&run, i] { return run.DownloadBlock(i); });
        zd::ProcessMessages();
        // The first block that fails ends the run with its message, and no keys are made.
        if (result != TBlockDownloadResult::Ok) {
            Dialogs().Message(QString::fromStdString(BlockDownloadMessage(result)));
            return;
        }
    }

    std::optional<int> asked = Dialogs().AskKeyCount();
    // A cancelled prompt or a count outside the allowed range ends the run without a message.
    if (!asked || *asked < kMinKeyCount || *asked > kMaxKeyCount) return;
    const int K = *asked;

    if (!MainWindow() || !FormKeyList || !FormProgress)
        throw std::logic_error("The windows of the run are not created");
    IMainWindow& main = *MainWindow();
    TFormKeyList& list = *FormKeyList;
    TFormProgress& progress = *FormProgress;
    list.SetStringGrid(K);
    const uint8_t level = Complication(K);
    progress.ProgressBarGenerate->setValue(0);
    progress.ProgressBarGenerate->setMaximum(K);
    progress.AllowFormProgressClose = false;
    main.Widget()->setEnabled(false);
    progress.CentreOn(main.Widget());
    progress.show();
    progress.repaint();
    // Clears the previous run's keys before any new ones are written.
    list.SecureWipeFirstColumnAndClearPrivList(list.StringGrid1);

    {
        // Closing steps, also when making a key raises.
        struct Closing {
            TFormProgress& progress;
            QWidget* window;
            // Runs on normal exit and when making a key throws, so the progress window always
            // closes and the main window is enabled again.
            ~Closing() {
                progress.AllowFormProgressClose = true;
                progress.close();
                progress.ProgressBarGenerate->setValue(0);
                window->setEnabled(true);
                zd::ProcessMessages();
            }
        } closing{progress, main.Widget()};

        list.ResetPrivList(K);
        const TPumpMessages pump = [] { zd::ProcessMessages(); };
        for (int p = 1; p <= K; ++p) {
            // p counts from 1: key p goes to private list slot p-1 and to grid row p.
            TGeneratedKey key = hooks.MakeKey ? hooks.MakeKey(run, p, level, pump) : run.MakeKey(p, level, pump);
            list.SetPrivListEntry(p - 1, key.KeyHex);
            // For a 64-character hex key, the grid shows "*" and its last 5 characters; a key
            // shorter than 5 characters is shown whole.
            const QString tail =
                QString::fromStdString(key.KeyHex.size() >= 5 ? key.KeyHex.substr(key.KeyHex.size() - 5) : key.KeyHex);
            ZeroString(key.KeyHex);
            list.StringGrid1->SetCell(0, p, QLatin1Char('*') + tail);
            list.StringGrid1->SetCell(1, p, CurrentTimeStamp());
            list.StringGrid1->SetCell(2, p, FormatRate(key.Rate.MinPercent));
            progress.ProgressBarGenerate->setValue(p);
            zd::ProcessMessages();
        }
    }

    main.EnableKeyList();
    // Marks the new list as not yet saved before it is shown.
    list.BoolSaveList = false;
    Dialogs().ExecModal(list);
}
