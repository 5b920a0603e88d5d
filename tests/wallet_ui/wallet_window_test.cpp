// The main window's wallet panel: controls and captions, the enabling rule with "Save
// to File", wallet creation through the window, "All Addresses", the amount filters in
// a comma and a point locale, a chain service that does not answer, the timed fee query
// that takes no input away (the buttons that make chain calls wait for it, its answer
// never comes inside a handler), the title bar's close during a query, and where the
// activity indicator sits.
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "ScriptedChains.h"
#include "chains/evm/ui/TokenSearchFormUnit.h"
#include "chains/key/ChainKey.h"
#include "device/ui/MstGen.h"
#include "platform/DataDir.h"
#include "platform/SerialPorts.h"
#include "tests/device/FakeGenerator.h"
#include "tests/support/Gate.h"
#include "tests/support/ReadWatch.h"
#include "tests/support/UiTestSupport.h"
#include "ui/BackgroundCall.h"
#include "wallet/WalletChainsProvider.h"
#include "wallet/ui/AllAddresses.h"

namespace {

class WalletWindowTest : public WindowsTest {
protected:
    void SetUp() override {
        chains = std::make_shared<TScriptedChains>();
        previous_ = zd::wallet::SetWalletChains(chains);
        WindowsTest::SetUp();
    }
    void TearDown() override {
        WindowsTest::TearDown();
        zd::wallet::SetWalletChains(previous_);
    }
    void PutKey() {
        DIruru->show();
        DIruru->ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
    }
    // Types one character into a widget, as the keyboard would.
    static void Type(QWidget* widget, QChar c, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int key = 0) {
        QKeyEvent press(QEvent::KeyPress, key ? key : c.unicode(), modifiers, c.isNull() ? QString() : QString(c));
        QApplication::sendEvent(widget, &press);
    }
    static void TypeText(QWidget* widget, const QString& text) {
        for (QChar c : text) Type(widget, c);
    }
    // The windows made again over other chains.
    void UseChains(std::shared_ptr<zd::wallet::IWalletChains> other) {
        DestroyWindows();
        zd::wallet::SetWalletChains(std::move(other));
        CreateWindows();
    }
    // A Bitcoin transfer of 0.5 with a commission of 0.001, typed into the send section.
    static void TypeBitcoinTransfer(TDIruru& w) {
        TypeText(w.Edit5, "3Recipient00000000000000000");
        TypeText(w.Edit6, "0.5");
        TypeText(w.Edit7, "0.001");
    }
    // The key shown, Bitcoin's balance of 1 checked, the transfer typed; its send answers
    // a txid of 64 'c'.
    static void ReadyBitcoinTransfer(TScriptedChains& over) {
        TDIruru& w = *DIruru;
        w.show();
        w.ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
        over.balances["btc_getAccoutBalance"] = 1;
        w.Button3->click();
        ASSERT_TRUE(w.Button6->isEnabled());
        TypeBitcoinTransfer(w);
        over.hashes["btc_sendRawTransaction"] = std::string(64, 'c');
    }

    std::shared_ptr<TScriptedChains> chains;

private:
    std::shared_ptr<zd::wallet::IWalletChains> previous_;
};

}  // namespace

TEST_F(WalletWindowTest, PanelControlsAsCreated) {
    TDIruru& w = *DIruru;
    struct Caption {
        QWidget* widget;
        QString text;
    };
    auto textOf = [](QWidget* widget) -> QString {
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) return b->text();
        if (auto* l = qobject_cast<QLabel*>(widget)) return l->text();
        return {};
    };
    for (const Caption& c : std::vector<Caption>{{w.Label3, "Networks:"},
                                                 {w.Button2, "Create Wallet"},
                                                 {w.ButtonShowAllAddresses, "Show Chains"},
                                                 {w.Label4, "Public Key:"},
                                                 {w.ButtonCopyPub, "Copy"},
                                                 {w.Label6, "Address:"},
                                                 {w.ButtonCopyAddress, "Copy"},
                                                 {w.Label15, "Tokens:"},
                                                 {w.Button7, "Import Tokens"},
                                                 {w.Button3, "Check Balance"},
                                                 {w.Label16, "Send Crypto:"},
                                                 {w.Label8, "Recipient Address:"},
                                                 {w.Label9, "Transfer Amount:"},
                                                 {w.Label10, "Commission:"},
                                                 {w.Button6, "Make Transfer"},
                                                 {w.Label11, "Transaction ID:"},
                                                 {w.ButtonCopyTransactionID, "Copy"},
                                                 {w.ButtonCheckStatus, "Check status"}})
        EXPECT_EQ(textOf(c.widget), c.text) << c.widget->objectName().toStdString();
    QStringList networks;
    for (int i = 0; i < w.ComboBox1->count(); ++i) networks << w.ComboBox1->itemText(i);
    EXPECT_EQ(networks, QStringList({"Bitcoin (Bitcoin core)", "Ethereum (ERC20)", "Solana (SPL)", "Binance (BEP20)"}));
    EXPECT_EQ(w.ComboBox1->currentIndex(), 0);
    EXPECT_TRUE(w.Button2->isHidden());
    EXPECT_TRUE(w.Edit3->isReadOnly());
    EXPECT_TRUE(w.Edit7->isReadOnly());
    EXPECT_EQ(w.Edit4->maxLength(), 100);
    EXPECT_EQ(w.Edit5->maxLength(), 100);
    EXPECT_EQ(w.Edit6->maxLength(), 100);
    EXPECT_EQ(w.Edit7->maxLength(), 100);
    EXPECT_EQ(w.Edit8->maxLength(), 130);
    EXPECT_FALSE(w.ComboBoxTokens->isEnabledTo(w.Panel4));
    EXPECT_EQ(w.ComboBoxTokens->itemText(0), "Bitcoin");
    EXPECT_EQ(w.ImageChain->parentWidget(), w.Panel5);
    EXPECT_EQ(w.ImageChain->objectName(), "Image1");
}

TEST_F(WalletWindowTest, A64CharacterKeyEnablesThePanelAndSaveToFile) {
    TDIruru& w = *DIruru;
    w.show();
    EXPECT_FALSE(w.Panel4->isEnabled());
    EXPECT_FALSE(w.ButtonSavetoFile->isEnabled());
    w.ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
    EXPECT_TRUE(w.Panel4->isEnabled());
    EXPECT_TRUE(w.ButtonSavetoFile->isEnabled());
    // The network change ran "Create Wallet": Bitcoin's public key and address.
    EXPECT_EQ(w.Edit3->text(), QString("0x02") + QString(64, 'a'));
    EXPECT_TRUE(w.Edit4->text().startsWith("3Btc"));
    EXPECT_FALSE(w.Button6->isEnabled());
    EXPECT_TRUE(w.ButtonCheckStatus->isEnabled());
    EXPECT_TRUE(dialogs->messages.empty());
    // A key shown at start-up takes the same road.
    w.close();
    DestroyWindows();
    CreateWindows();
    DIruru->ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
    DIruru->show();
    EXPECT_TRUE(DIruru->ButtonSavetoFile->isEnabled());
    DIruru->ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey.substr(0, 63)));
    EXPECT_FALSE(DIruru->ButtonSavetoFile->isEnabled());
    EXPECT_FALSE(DIruru->Panel4->isEnabled());
}

TEST_F(WalletWindowTest, NetworkChoiceThroughTheWindow) {
    TDIruru& w = *DIruru;
    PutKey();
    w.ComboBox1->setCurrentIndex(2);
    w.ComboBox1Change();
    EXPECT_EQ(w.Edit3->text(), "0x" + QString(64, 'B'));
    EXPECT_TRUE(w.Edit4->text().startsWith("Sol32Address"));
    EXPECT_EQ(w.Label14->text(), "SOL");
    EXPECT_FALSE(w.ComboBoxTokens->isEnabled());
    chains->balances["GetSolanaBalanceUsingAPISolana"] = 0.5;
    w.Button3->click();
    EXPECT_EQ(w.Label7->text(), "Amount:    0.500000000000000000");
    EXPECT_TRUE(w.Button6->isEnabled());
    EXPECT_EQ(w.Edit7->text(), "Automatic commission");
    EXPECT_FALSE(w.Edit7->isEnabled());
    // Typing into the address shows "Create Wallet".
    w.Edit4->setFocus();
    Type(w.Edit4, QLatin1Char('x'));
    EXPECT_FALSE(w.Button2->isHidden());
    EXPECT_TRUE(w.Edit3->text().isEmpty());
    EXPECT_TRUE(w.Label7->text().isEmpty());
}

// A FIFO where the Ethereum token list should be: choosing Ethereum neither waits for a
// writer nor reads it; the message names the file once, and the coin alone is offered
// and usable: address, public key, balance, "Import Tokens".
TEST_F(WalletWindowTest, ATokenListThatIsAFifoIsNotReadWhenEthereumIsChosen) {
    TDIruru& w = *DIruru;
    PutKey();
    const std::filesystem::path list = zd::DataFile("TokensERC20.txt");
    TReadWatch watch(list);
    w.ComboBox1->setCurrentIndex(1);
    emit w.ComboBox1->activated(1);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].toStdString(), "Cannot read file \"" + list.string() + "\".");
    ASSERT_EQ(w.ComboBoxTokens->count(), 1);
    EXPECT_EQ(w.ComboBoxTokens->itemText(0), "Ethereum");
    EXPECT_EQ(w.Label14->text(), "ETH");
    EXPECT_TRUE(w.Edit3->text().startsWith("0x04")) << w.Edit3->text().toStdString();
    EXPECT_TRUE(w.Edit4->text().startsWith("0x")) << w.Edit4->text().toStdString();
    EXPECT_TRUE(w.Button7->isEnabled());
    chains->balances["eth_getAccoutBalance"] = 1;
    w.Button3->click();
    EXPECT_EQ(w.Label7->text(), "Amount:    1.000000000000000000");
    EXPECT_EQ(dialogs->messages.size(), 1u);
    w.Button7->click();
    ASSERT_EQ(dialogs->modal.size(), 1u);
    EXPECT_EQ(dialogs->modal[0], TokenSearchForm);
    EXPECT_FALSE(watch.Hung()) << "the token list's read waited for the FIFO's writer";
    EXPECT_TRUE(std::filesystem::is_fifo(list));
}

TEST_F(WalletWindowTest, ShowChainsOpensAllAddresses) {
    TDIruru& w = *DIruru;
    PutKey();
    w.ButtonShowAllAddresses->click();
    ASSERT_EQ(dialogs->modal.size(), 1u);
    EXPECT_EQ(dialogs->modal[0], FormAllAdrresses);
    EXPECT_EQ(FormAllAdrresses->windowTitle(), "All Addresses");
    EXPECT_EQ(FormAllAdrresses->size(), QSize(663, 357));
    EXPECT_TRUE(FormAllAdrresses->Memo1->isReadOnly());
    const QString text = FormAllAdrresses->Memo1->toPlainText();
    EXPECT_TRUE(text.startsWith("1) Address for BTC:\n3Btc")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n\n4) Address for BNB:\n0x"));
}

TEST_F(WalletWindowTest, AmountFiltersInACommaAndAPointLocale) {
    TDIruru& w = *DIruru;
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        const QChar sep = locale.decimalPoint().at(0);
        SCOPED_TRACE(QString(sep).toStdString());
        PutKey();
        chains->balances["btc_getAccoutBalance"] = 1;
        w.Button3->click();
        ASSERT_TRUE(w.Edit6->isEnabled());
        for (TFilterEdit* edit : {w.Edit6, w.Edit7}) {
            edit->clear();
            edit->setFocus();
            Type(edit, QLatin1Char('.'));  // no separator in an empty field
            TypeText(edit, "1a .5,2");
            EXPECT_EQ(edit->text(), QString("1") + sep + "52");
            // Select-all and cut still work.
            Type(edit, QChar(), Qt::ControlModifier, Qt::Key_A);
            EXPECT_EQ(edit->selectedText(), edit->text());
            // Paste: a trimmed number replaces the selection; a number with a blank inside or
            // two separators does nothing.
            QGuiApplication::clipboard()->setText("  2.25 ");
            Type(edit, QChar(), Qt::ControlModifier, Qt::Key_V);
            EXPECT_EQ(edit->text(), QString("2") + sep + "25");
            QGuiApplication::clipboard()->setText("3 4");
            Type(edit, QChar(), Qt::ControlModifier, Qt::Key_V);
            EXPECT_EQ(edit->text(), QString("2") + sep + "25");
            QGuiApplication::clipboard()->setText(".1");
            Type(edit, QChar(), Qt::ControlModifier, Qt::Key_V);
            EXPECT_EQ(edit->text(), QString("2") + sep + "25");
        }
        EXPECT_EQ(w.Wallet().State().Edit6, (QString("2") + sep + "25").toStdString());
        // The recipient drops blanks.
        w.Edit5->setFocus();
        TypeText(w.Edit5, "3a b");
        EXPECT_EQ(w.Edit5->text(), "3ab");
        w.close();
    }
}

namespace {

// Bitcoin chains whose services do not answer: each call waits as for the client's
// time-out, then fails as a request that timed out does.
class TSilentChains : public TScriptedChains {
public:
    std::atomic<int> running{0};
    bool silentBalance = true;
    double btc_getAccoutBalance(const std::string& address) override {
        if (!silentBalance) return TScriptedChains::btc_getAccoutBalance(address);
        Wait();
        return -1;
    }
    TTxStatus btc_getTxOutcome(const std::string&) override {
        Wait();
        throw std::runtime_error("time-out");
    }
    std::string GetSignedBTCTransaction(const std::string&, const std::string&, double, double, const std::string&,
                                        const std::string&) override {
        Wait();
        throw std::runtime_error("time-out");
    }
    // Seen by the window thread's probe while a call runs.
    std::atomic<int> windowTicks{0};
    // A slow service: at least 600 ms, and until the window thread has been seen turning
    // eight times (at most 10 s), so that a loaded machine cannot make a responsive window
    // look frozen.
    void Wait() {
        ++running;
        const int start = windowTicks;
        const auto begin = std::chrono::steady_clock::now();
        for (;;) {
            const auto waited = std::chrono::steady_clock::now() - begin;
            if (waited >= std::chrono::seconds(10)) break;
            if (waited >= std::chrono::milliseconds(600) && windowTicks - start >= 8) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        --running;
    }
};

}  // namespace

TEST_F(WalletWindowTest, AServiceThatDoesNotAnswerLeavesTheWindowResponsive) {
    auto silent = std::make_shared<TSilentChains>();
    UseChains(silent);
    TDIruru& w = *DIruru;
    PutKey();

    // While a call runs the window thread keeps handling events (painting, timers), and
    // the control that started it is disabled; afterwards it is enabled again.
    int ticks = 0;
    bool disabledMeanwhile = false;
    QPushButton* watched = w.Button3;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (silent->running > 0) {
            ++ticks;
            ++silent->windowTicks;
            disabledMeanwhile = disabledMeanwhile || !watched->isEnabled();
        }
    });
    probe.start();
    w.Button3->click();
    EXPECT_GT(ticks, 5);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(w.Button3->isEnabled());
    EXPECT_EQ(w.Label7->text(), "Amount:    0");
    EXPECT_EQ(dialogs->messages, (std::vector<QString>{"No response received from the network"}));

    ticks = 0;
    disabledMeanwhile = false;
    watched = w.ButtonCheckStatus;
    w.Edit8->setFocus();
    TypeText(w.Edit8, QString(64, 'a'));
    w.ButtonCheckStatus->click();
    EXPECT_GT(ticks, 5);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(w.ButtonCheckStatus->isEnabled());

    // A transfer: the window is blocked while the service is silent, then unblocked with
    // the button enabled and the failure reported.
    silent->silentBalance = false;
    silent->balances["btc_getAccoutBalance"] = 1;
    w.Button3->click();
    ASSERT_TRUE(w.Button6->isEnabled());
    TypeBitcoinTransfer(w);
    ticks = 0;
    disabledMeanwhile = false;
    watched = w.Button6;
    bool windowBlocked = false;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (silent->running > 0) windowBlocked = windowBlocked || !w.isEnabled();
    });
    dialogs->messages.clear();
    w.Button6->click();
    EXPECT_GT(ticks, 5);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(windowBlocked);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.Button6->isEnabled());
    EXPECT_EQ(w.windowOpacity(), 1.0);
    EXPECT_FALSE(w.ActivityIndicator2->Animate());
    EXPECT_EQ(dialogs->messages, (std::vector<QString>{"Transaction failed.\ntime-out"}));
    w.close();
}

namespace {

// Ethereum chains whose fee query, while holdFee is set, waits until the test opens
// release; they note whether two chain calls ever ran at once (the fee query, the balance,
// a coin transfer's calls, the status).
class THeldFeeChains : public TScriptedChains {
public:
    std::atomic<bool> holdFee{false};
    std::atomic<bool> feeHeld{false};  // a held query is waiting
    std::shared_ptr<Gate> release = std::make_shared<Gate>();
    std::atomic<int> inCall{0};
    std::atomic<bool> overlapped{false};
    // Set once the thread that ran the held query has ended (for a started call: its end
    // has been posted to the window thread).
    std::shared_ptr<std::atomic<bool>> heldThreadEnded = std::make_shared<std::atomic<bool>>(false);

    bool eth_getFeeEstimates(double& a, double& b, double& c) override {
        Enter();
        if (holdFee) {
            std::shared_ptr<Gate> gate = release;
            // Set as the query's thread ends, after all it does once the query returns.
            struct TThreadEnd {
                std::shared_ptr<std::atomic<bool>> ended;
                ~TThreadEnd() {
                    if (ended) *ended = true;
                }
            };
            thread_local TThreadEnd threadEnd;
            threadEnd.ended = heldThreadEnded;
            feeHeld = true;
            gate->WaitFor(std::chrono::seconds(60));
        }
        const bool ok = TScriptedChains::eth_getFeeEstimates(a, b, c);
        Leave();
        return ok;
    }
    double eth_getAccoutBalance(const std::string& address) override {
        return Counted([&] { return TScriptedChains::eth_getAccoutBalance(address); });
    }
    bool EvmAmountIsZero(int chain, const std::string& contract, double amount) override {
        return Counted([&] { return TScriptedChains::EvmAmountIsZero(chain, contract, amount); });
    }
    std::string eth_sendEth(const std::string& s, const std::string& key, const std::string& r, double a) override {
        return Counted([&] { return TScriptedChains::eth_sendEth(s, key, r, a); });
    }
    TTxStatus eth_getTxOutcome(const std::string& hash) override {
        return Counted([&] { return TScriptedChains::eth_getTxOutcome(hash); });
    }
    // A new hold for the next query (no query runs now).
    void Hold() {
        release = std::make_shared<Gate>();
        heldThreadEnded = std::make_shared<std::atomic<bool>>(false);
        feeHeld = false;
        holdFee = true;
    }

private:
    // A call that finds another running is noted, and a held query goes on: the test
    // does not wait for a release that will not come.
    void Enter() {
        if (inCall++ > 0) {
            overlapped = true;
            release->Open();
        }
    }
    void Leave() { --inCall; }
    template <class F>
    auto Counted(F&& call) -> decltype(call()) {
        Enter();
        struct Left {
            THeldFeeChains& chains;
            ~Left() { chains.Leave(); }
        } left{*this};
        return call();
    }
};

// Runs the window thread's queue until condition() holds; false when a bound that only a
// fault reaches passed first.
bool SpinUntil(const std::function<bool()>& condition) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the queue until the held fee query waits, then action() from inside whatever loop
// the window thread is in at that moment (the tick's own, if the tick holds it); false
// when that never happened.
bool WhenFeeHeld(THeldFeeChains& chains, const std::function<void()>& action) {
    bool acted = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (acted || !chains.feeHeld) return;
        acted = true;
        action();
        loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    bound.start(60000);
    loop.exec();
    return acted;
}

}  // namespace

class TimedFeeRefreshTest : public WalletWindowTest {
protected:
    void SetUp() override {
        WalletWindowTest::SetUp();
        UseChains(held);
        // Ethereum with a balance shown: the fee timer runs.
        PutKey();
        DIruru->ComboBox1->setCurrentIndex(1);
        emit DIruru->ComboBox1->activated(1);
        held->balances["eth_getAccoutBalance"] = 1;
        DIruru->Button3->click();
    }
    void TearDown() override {
        held->release->Open();
        WalletWindowTest::TearDown();
    }
    // The timer's next tick, its query held.
    void TickHeld() {
        held->Hold();
        held->firstFee = 0.0005;
        DIruru->TimerGetFee->start(0);
    }

    std::shared_ptr<THeldFeeChains> held = std::make_shared<THeldFeeChains>();
};

// While the timer's fee query waits for the service, the window takes input: a click on
// "Check Balance" is carried out once the query has ended, and chain calls never overlap.
TEST_F(TimedFeeRefreshTest, AClickDuringTheQueryIsCarriedOut) {
    TDIruru& w = *DIruru;
    ASSERT_EQ(w.Edit7->text(), "0.000360000000000000");
    ASSERT_TRUE(w.TimerGetFee->isActive());

    // The answer alone: shown when it arrives, input taken meanwhile.
    TickHeld();
    bool inputDropped = true;
    bool buttonEnabled = false;
    QString edit7Meanwhile;
    ASSERT_TRUE(WhenFeeHeld(*held, [&] {
        inputDropped = BackgroundCallRunning();
        buttonEnabled = w.Button3->isEnabled();
        edit7Meanwhile = w.Edit7->text();
        held->release->Open();
    }));
    EXPECT_FALSE(inputDropped) << "input was dropped while the timed query ran";
    EXPECT_TRUE(buttonEnabled);
    EXPECT_EQ(edit7Meanwhile, "0.000360000000000000");
    EXPECT_TRUE(SpinUntil([&] { return w.Edit7->text() == "0.000600000000000000"; })) << w.Edit7->text().toStdString();
    EXPECT_TRUE(w.TimerGetFee->isActive());
    EXPECT_EQ(w.TimerGetFee->interval(), 15000);

    // A real click while the query waits. The query is released once the click's handler
    // waits for it (the window thread waits, and not in a chain call of the panel).
    TickHeld();
    held->firstFee = 0.0007;
    held->balances["eth_getAccoutBalance"] = 2;
    const int balanceQueries = held->Count("eth_getAccoutBalance");
    QTimer releaser;
    releaser.setInterval(5);
    QObject::connect(&releaser, &QTimer::timeout, [&] {
        if (BackgroundCallRunning() && !w.Wallet().Busy()) held->release->Open();
    });
    ASSERT_TRUE(WhenFeeHeld(*held, [&] {
        releaser.start();
        QTest::mouseClick(w.Button3, Qt::LeftButton);
    }));
    releaser.stop();
    EXPECT_TRUE(SpinUntil([&] { return !w.Wallet().FeeRefreshRunning() && !BackgroundCallRunning(); }));
    EXPECT_EQ(held->Count("eth_getAccoutBalance"), balanceQueries + 1) << "the click was dropped";
    EXPECT_EQ(w.Label7->text().toStdString(), "Amount:    2.000000000000000000");
    EXPECT_EQ(w.Edit7->text().toStdString(), "0.000840000000000000");
    EXPECT_FALSE(held->overlapped);
    // The held query, then the click's balance query and the fee query it runs.
    ASSERT_GE(held->calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(held->calls.end() - 3, held->calls.end()),
              (std::vector<std::string>{"eth_getFeeEstimates", "eth_getAccoutBalance", "eth_getFeeEstimates"}));
    EXPECT_TRUE(w.TimerGetFee->isActive());
    EXPECT_TRUE(dialogs->messages.empty());
}

// "Check Balance", "Make Transfer" (a coin transfer typed, a balance shown) and "Check
// status" (a hash typed), clicked while the timed query waits for the service, wait for
// it with their button disabled: none of their chain calls starts before the query has
// ended, and once it is let go they are made after it, never beside it.
TEST_F(TimedFeeRefreshTest, AClickThatMakesChainCallsWaitsForTheQuery) {
    TDIruru& w = *DIruru;
    const std::string txid = "0x" + std::string(64, 'f');
    const std::string checked = "0x" + std::string(64, 'e');
    struct Row {
        const char* name;
        QPushButton* button;
        std::function<void()> ready;     // what the user typed before
        std::vector<std::string> calls;  // the held query's, then the handler's
        std::function<void()> shown;
    } rows[] = {
        {"Check Balance",
         w.Button3,
         [&] { held->balances["eth_getAccoutBalance"] = 2; },
         {"eth_getFeeEstimates", "eth_getAccoutBalance", "eth_getFeeEstimates"},
         [&] { EXPECT_EQ(w.Label7->text(), "Amount:    2.000000000000000000"); }},
        {"Make Transfer",
         w.Button6,
         [&] {
             TypeText(w.Edit5, "0x" + QString(40, '3'));
             TypeText(w.Edit6, "0.1");
             held->hashes["eth_sendEth"] = txid;
         },
         {"eth_getFeeEstimates", "EvmAmountIsZero", "eth_sendEth"},
         [&] {
             EXPECT_DOUBLE_EQ(held->lastAmount, 0.1);
             EXPECT_EQ(w.Edit8->text().toStdString(), txid);
             EXPECT_EQ(dialogs->messages, (std::vector<QString>{"Transaction completed"}));
         }},
        {"Check status",
         w.ButtonCheckStatus,
         [&] {
             w.Edit8->setText(QString::fromStdString(checked));
             emit w.Edit8->textEdited(w.Edit8->text());
             held->statuses["eth_getTxOutcome"] = TTxStatus::Succeeded;
         },
         {"eth_getFeeEstimates", "eth_getTxOutcome"},
         [&] {
             EXPECT_EQ(held->lastHash, checked);
             EXPECT_EQ(w.StaticTextStatus->text(), "Successful");
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.ready();
        dialogs->messages.clear();
        held->overlapped = false;
        TickHeld();
        // The query is let go once the click's handler waits for it (the window thread
        // waits, and not in a chain call of the panel); a handler that does not wait is
        // caught by the overlap, which lets the query go as well.
        size_t callsBefore = 0;
        bool waited = false, enabledWhileWaiting = false;
        size_t callsWhileWaiting = 0;
        QTimer releaser;
        releaser.setInterval(5);
        QObject::connect(&releaser, &QTimer::timeout, [&] {
            if (waited || !BackgroundCallRunning() || w.Wallet().Busy()) return;
            waited = true;
            enabledWhileWaiting = r.button->isEnabled();
            callsWhileWaiting = held->calls.size() - callsBefore;
            held->release->Open();
        });
        ASSERT_TRUE(WhenFeeHeld(*held, [&] {
            callsBefore = held->calls.size();
            releaser.start();
            ClickAsTheUser(r.button);
        }));
        releaser.stop();
        ASSERT_TRUE(SpinUntil([&] { return !w.Wallet().FeeRefreshRunning() && !BackgroundCallRunning(); }));
        w.TimerGetFee->stop();  // no tick of its own before the next row
        EXPECT_TRUE(waited) << "the handler did not wait for the query";
        EXPECT_FALSE(enabledWhileWaiting);
        EXPECT_EQ(callsWhileWaiting, 0u);
        EXPECT_FALSE(held->overlapped);
        EXPECT_EQ(
            std::vector<std::string>(held->calls.begin() + static_cast<std::ptrdiff_t>(callsBefore), held->calls.end()),
            r.calls);
        EXPECT_TRUE(r.button->isEnabled());
        EXPECT_EQ(w.Edit7->text(), "0.000600000000000000");
        r.shown();
    }
}

// The query's answer arrives while a handler that makes no chain call lets the queue run
// (a "Copy" hint), or while a handler's window is open ("Show Chains"): it is not applied
// inside that handler, but once the handler has ended.
TEST_F(TimedFeeRefreshTest, TheAnswerIsNotAppliedInsideAHandler) {
    TDIruru& w = *DIruru;
    std::string edit7Inside;
    const struct {
        const char* name;
        QPushButton* button;
        bool windowOpens;  // else the handler lets the queue run once
    } rows[] = {{"Copy", w.ButtonCopyAddress, false}, {"Show Chains", w.ButtonShowAllAddresses, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TickHeld();
        bool posted = false;
        int runs = 0;
        size_t windows = 0;
        std::string edit7AfterHandler;
        edit7Inside.clear();
        // The window's own loop runs while it is open.
        dialogs->onModal = [&](QDialog&) {
            QCoreApplication::processEvents();
            edit7Inside = w.Edit7->text().toStdString();
        };
        ASSERT_TRUE(WhenFeeHeld(*held, [&] {
            held->release->Open();
            // The window thread does not run its queue here: the query's end waits in it
            // once the query's thread has gone.
            QElapsedTimer bound;
            bound.start();
            while (!*held->heldThreadEnded && bound.elapsed() < 60000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            posted = *held->heldThreadEnded;
            const int processed = pump->processed;
            const size_t modal = dialogs->modal.size();
            ClickAsTheUser(r.button);
            runs = pump->processed - processed;
            windows = dialogs->modal.size() - modal;
            edit7AfterHandler = w.Edit7->text().toStdString();
        }));
        dialogs->onModal = nullptr;
        ASSERT_TRUE(posted);
        EXPECT_EQ(runs, r.windowOpens ? 0 : 1);
        EXPECT_EQ(windows, r.windowOpens ? 1u : 0u);
        if (r.windowOpens) {
            EXPECT_EQ(edit7Inside, "0.000360000000000000") << "the answer was applied in the window";
        }
        EXPECT_EQ(edit7AfterHandler, "0.000360000000000000") << "the answer was applied inside the handler";
        EXPECT_TRUE(SpinUntil([&] { return w.Edit7->text() == "0.000600000000000000"; }))
            << w.Edit7->text().toStdString();
        EXPECT_FALSE(w.Wallet().FeeRefreshRunning());
        EXPECT_TRUE(w.TimerGetFee->isActive());
        // The next row starts from the commission before this answer.
        held->firstFee = 0.0003;
        w.Button3->click();
        ASSERT_EQ(w.Edit7->text(), "0.000360000000000000");
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), w.Edit4->text());
    EXPECT_TRUE(dialogs->messages.empty());
}

// While the timed query waits for the service the user chooses another network or token
// with the keyboard, types into "Address", the key field, "Transaction ID" and the
// transfer fields (one queued key at a time, with pastes and deletions among them). Each
// key lands in its control at once, in order, and the focus stays where the user put it:
// nothing waits for the query. Its answer is dropped when the send section changed
// (network, token, address, key) and shown otherwise; the next request is the chosen
// one's.
TEST_F(TimedFeeRefreshTest, WhatTheUserDoesDuringTheQueryStands) {
    TDIruru& w = *DIruru;
    const std::string contract = "0xdAC17F958D2ee523a2206206994597C13D831ec7";
    {
        std::ofstream list(zd::DataFile("TokensERC20.txt"), std::ios::binary);
        list << "1#Tether#USDT#" << contract << "\r\n";
    }
    const std::string hash = "0x" + std::string(64, 'd');
    const std::string otherKey = kSampleKey.substr(0, 61) + "2BC";
    const std::string otherAddress = "0x" + GetModifyPrivateKey(otherKey, "ETH").substr(0, 40);
    const std::string walletAddress = "0x" + GetModifyPrivateKey(kSampleKey, "ETH").substr(0, 40);
    const std::string typedAddress = walletAddress.substr(0, 41) + "7e";
    const QString answerFee = "0.000600000000000000";
    // The first request the next action makes (the commission may follow a balance).
    size_t callsBefore = 0;
    auto firstCall = [&] { return held->calls.size() > callsBefore ? held->calls[callsBefore] : std::string(); };
    auto clickCheckBalance = [&] {
        callsBefore = held->calls.size();
        QTest::mouseClick(w.Button3, Qt::LeftButton);
    };
    struct Row {
        const char* name;
        QWidget* control;
        std::function<void()> act;       // the user's keys, queued while the query waits
        std::function<QString()> shown;  // what the control shows of them
        QString expected;
        bool sectionChanged;         // the answer is then dropped
        std::function<void()> next;  // the next request, and what it asked
    } rows[] = {
        {"network", w.ComboBox1, [&] { QueueKey(w.ComboBox1, Qt::Key_Down); },
         [&] { return w.ComboBox1->currentText(); }, "Solana (SPL)", true,
         [&] {
             EXPECT_EQ(w.Label14->text(), "SOL");
             EXPECT_TRUE(w.Edit4->text().startsWith("Sol32Address"));
             held->balances["GetSolanaBalanceUsingAPISolana"] = 0.25;
             clickCheckBalance();
             EXPECT_EQ(firstCall(), "GetSolanaBalanceUsingAPISolana");
             EXPECT_EQ(w.Label7->text(), "Amount:    0.250000000000000000");
         }},
        {"token", w.ComboBoxTokens, [&] { QueueKey(w.ComboBoxTokens, Qt::Key_Down); },
         [&] { return w.ComboBoxTokens->currentText(); }, "Tether (USDT)", true,
         [&] {
             EXPECT_EQ(w.Label14->text(), "USDT");
             held->balances["eth_balanceOfToken"] = 3;
             clickCheckBalance();
             EXPECT_EQ(firstCall(), "eth_balanceOfToken");
             EXPECT_EQ(held->lastContract, contract);
         }},
        {"address", w.Edit4,
         [&] {
             QueueKey(w.Edit4, Qt::Key_Backspace);
             QueueText(w.Edit4, "7e");
         },
         [&] { return w.Edit4->text(); }, QString::fromStdString(typedAddress), true,
         [&] {
             EXPECT_FALSE(w.Button2->isHidden());
             EXPECT_TRUE(w.Label7->text().isEmpty());
             clickCheckBalance();
             EXPECT_EQ(firstCall(), "eth_getAccoutBalance");
             EXPECT_EQ(held->lastAddress, typedAddress);
         }},
        {"key", w.ButtonedEditPrivateKey,
         [&] {
             for (int i = 0; i < 3; ++i) QueueKey(w.ButtonedEditPrivateKey, Qt::Key_Backspace);
             QueueText(w.ButtonedEditPrivateKey, "2bc");  // typed letters are upper-cased
         },
         [&] { return w.ButtonedEditPrivateKey->text(); }, QString::fromStdString(otherKey), true,
         [&] {
             EXPECT_EQ(w.Edit4->text().toStdString(), otherAddress);
             clickCheckBalance();
             EXPECT_EQ(firstCall(), "eth_getAccoutBalance");
             EXPECT_EQ(held->lastAddress, otherAddress);
         }},
        {"transaction id", w.Edit8,
         [&] {
             QueueText(w.Edit8, "0x" + QString(63, 'd') + "x");
             QueueKey(w.Edit8, Qt::Key_Backspace);
             QueueKey(w.Edit8, Qt::Key_V, QString(), Qt::ControlModifier);  // the clipboard holds "d"
         },
         [&] { return w.Edit8->text(); }, QString::fromStdString(hash), false,
         [&] {
             held->statuses["eth_getTxOutcome"] = TTxStatus::NotIncluded;
             callsBefore = held->calls.size();
             QTest::mouseClick(w.ButtonCheckStatus, Qt::LeftButton);
             EXPECT_EQ(firstCall(), "eth_getTxOutcome");
             EXPECT_EQ(held->lastHash, hash);
             EXPECT_EQ(w.StaticTextStatus->text(), "Not confirmed yet");
         }},
        {"recipient", w.Edit5, [&] { QueueText(w.Edit5, "0x35 35"); }, [&] { return w.Edit5->text(); }, "0x3535", false,
         [&] { EXPECT_EQ(w.Wallet().State().Edit5, "0x3535"); }},
        {"amount", w.Edit6,
         [&] {
             QueueText(w.Edit6, "0.255");
             QueueKey(w.Edit6, Qt::Key_Backspace);
         },
         [&] { return w.Edit6->text(); }, "0.25", false, [&] { EXPECT_EQ(w.Wallet().State().Edit6, "0.25"); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Ethereum, its token list read, the wallet's own key and a balance shown.
        w.ButtonedEditPrivateKey->setText(QString::fromStdString(kSampleKey));
        w.ComboBox1->setCurrentIndex(1);
        emit w.ComboBox1->activated(1);
        held->firstFee = 0.0003;
        w.Button3->click();
        ASSERT_TRUE(w.TimerGetFee->isActive());
        ASSERT_EQ(w.Edit7->text(), "0.000360000000000000");
        QGuiApplication::clipboard()->setText("d");
        r.control->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(r.control)) edit->end(false);

        // A handler that waits for the query (the fault) is let go on, so that the test
        // ends; the keys queued behind it are then lost.
        bool waited = false;
        QTimer releaser;
        releaser.setInterval(5);
        QObject::connect(&releaser, &QTimer::timeout, [&] {
            if (!BackgroundCallRunning() || w.Wallet().Busy()) return;
            waited = true;
            held->release->Open();
        });
        TickHeld();
        bool refreshStillOut = false;
        ASSERT_TRUE(WhenFeeHeld(*held, [&] {
            releaser.start();
            r.act();
            QCoreApplication::processEvents();  // the queued keys, one event each
            refreshStillOut = w.Wallet().FeeRefreshRunning();
        }));
        releaser.stop();
        EXPECT_FALSE(waited) << "a handler waited for the query";
        EXPECT_TRUE(refreshStillOut);
        EXPECT_EQ(r.shown(), r.expected);
        EXPECT_TRUE(r.control->isEnabled());
        EXPECT_TRUE(r.control->hasFocus());
        held->release->Open();
        ASSERT_TRUE(SpinUntil([&] { return !w.Wallet().FeeRefreshRunning() && !BackgroundCallRunning(); }));
        // The timer's next turn, however soon a slow machine brings it, must not put a
        // query of its own before the next request.
        w.TimerGetFee->stop();
        EXPECT_EQ(r.shown(), r.expected) << "the answer undid the user's input";
        if (r.sectionChanged) EXPECT_NE(w.Edit7->text(), answerFee) << "an answer for a section left was shown";
        else EXPECT_EQ(w.Edit7->text(), answerFee);
        EXPECT_TRUE(r.control->hasFocus());
        r.next();
        EXPECT_FALSE(held->overlapped);
        EXPECT_TRUE(dialogs->messages.empty());
    }
}

// A handler that lets the queue run (here "Check Balance" after its query) gets no
// timed query started inside it: its own calls would overlap the query.
TEST_F(TimedFeeRefreshTest, NoQueryStartsInsideAHandler) {
    TDIruru& w = *DIruru;
    held->Hold();
    int turns = 0;
    bool startedInside = false;
    pump->onProcess = [&] {
        if (turns++ == 0) {
            w.TimerGetFee->start(0);  // its tick comes as the queue runs
            return;
        }
        startedInside = startedInside || w.Wallet().FeeRefreshRunning();
        held->release->Open();
    };
    w.Button3->click();
    pump->onProcess = nullptr;
    EXPECT_GE(turns, 3);
    EXPECT_FALSE(startedInside);
    EXPECT_FALSE(held->overlapped);
    EXPECT_TRUE(SpinUntil([&] { return !w.Wallet().FeeRefreshRunning(); }));
}

// The window goes while the timed query is out: its answer is dropped, nothing touches
// the destroyed panel.
TEST_F(TimedFeeRefreshTest, DestroyingTheWindowDropsTheAnswer) {
    TickHeld();
    ASSERT_TRUE(WhenFeeHeld(*held, [] {}));
    const int queries = held->Count("eth_getFeeEstimates");
    held->release->Open();
    DestroyWindows();  // waits for the query; its answer may already be in the queue
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(held->Count("eth_getFeeEstimates"), queries + 1);
    EXPECT_TRUE(dialogs->messages.empty());
    CreateWindows();  // for the fixture's tear-down
}

namespace {

// Bitcoin chains whose send waits until the test opens release.
class THeldSendChains : public TScriptedChains {
public:
    Gate release;
    std::atomic<bool> sending{false};
    std::string btc_sendRawTransaction(const std::string& tx) override {
        sending = true;
        release.WaitFor(std::chrono::seconds(60));
        return TScriptedChains::btc_sendRawTransaction(tx);
    }
};

}  // namespace

// A close stops the main window's timers (the rate bar ends at its last step) and no chain
// call starts afterwards, not even from a tick that was already due. The close marks the
// window closed first: a click that the rate bar's last step lets run (were it not
// dropped) starts no query either.
TEST_F(WalletWindowTest, ClosingStopsTheTimersAndStartsNoChainCall) {
    TDIruru& w = *DIruru;
    w.show();
    DisplayPrivateKey(kSampleKey, "2026.12.14 09:08:07:654", 99.5);
    w.ComboBox1->setCurrentIndex(1);
    emit w.ComboBox1->activated(1);
    chains->balances["eth_getAccoutBalance"] = 1;
    w.Button3->click();
    ASSERT_TRUE(w.TimerGetFee->isActive());
    ASSERT_TRUE(w.RateAnimationRunning());
    const size_t calls = chains->calls.size();
    int clicks = 0;
    pump->onProcess = [&] {
        ++clicks;
        w.Button3->click();
    };
    CloseAsTheUser(w);
    pump->onProcess = nullptr;
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.TimerGetFee->isActive());
    EXPECT_FALSE(w.RateAnimationRunning());
    w.TimerGetFeeTimer();
    EXPECT_THROW(w.Wallet().TimerGetFeeTimer(), zd::wallet::TCallAbandoned);
    EXPECT_EQ(chains->calls.size(), calls);
    EXPECT_FALSE(w.TimerGetFee->isActive());
    EXPECT_TRUE(dialogs->messages.empty());
}

// A transfer in flight keeps the window: a close asked for meanwhile is refused, the
// send is not cut, and its result is shown. That holds from the transfer's first step:
// also when the close comes while blocking the window lets the queue run, before the
// window is disabled.
TEST_F(WalletWindowTest, TheWindowCannotBeClosedWhileATransferRuns) {
    auto sendHeld = std::make_shared<THeldSendChains>();
    UseChains(sendHeld);
    TDIruru& w = *DIruru;
    ReadyBitcoinTransfer(*sendHeld);
    bool stayed = false;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!sendHeld->sending) return;
        closer.stop();
        CloseAsTheUser(w);
        stayed = w.isVisible();
        sendHeld->release.Open();
    });
    closer.start();
    bool closedWhileBlocking = false, stayedWhileBlocking = false;
    pump->onProcess = [&] {
        if (closedWhileBlocking || !w.ActivityIndicator2->Animate() || !w.isEnabled()) return;
        closedWhileBlocking = true;
        CloseAsTheUser(w);
        stayedWhileBlocking = w.isVisible();
    };
    w.Button6->click();
    pump->onProcess = nullptr;
    EXPECT_TRUE(closedWhileBlocking);
    EXPECT_TRUE(stayedWhileBlocking) << "the window closed as the transfer blocked it";
    EXPECT_TRUE(stayed) << "the window closed during a transfer";
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Edit8->text().toStdString(), std::string(64, 'c'));
    EXPECT_EQ(dialogs->messages, (std::vector<QString>{"Transaction completed"}));
    w.close();
}

namespace {

// Bitcoin chains whose balance and status queries wait until the test opens release.
class THeldQueryChains : public TScriptedChains {
public:
    Gate release;
    std::atomic<bool> querying{false};
    double btc_getAccoutBalance(const std::string& address) override {
        Held();
        return TScriptedChains::btc_getAccoutBalance(address);
    }
    TTxStatus btc_getTxOutcome(const std::string& hash) override {
        Held();
        return TScriptedChains::btc_getTxOutcome(hash);
    }

private:
    void Held() {
        querying = true;
        release.WaitFor(std::chrono::seconds(60));
    }
};

}  // namespace

// The title bar's close while "Check Balance" or "Check status" waits for the service,
// taken along the window system's road (at the window-system window, then the widget):
// the window goes at once, and the query's answer, when it comes, is dropped.
TEST_F(WalletWindowTest, TheTitleBarsCloseDuringAQueryClosesTheWindow) {
    struct Row {
        const char* name;
        QPushButton* TDIruru::*button;
    } rows[] = {{"Check Balance", &TDIruru::Button3}, {"Check status", &TDIruru::ButtonCheckStatus}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto held = std::make_shared<THeldQueryChains>();
        held->balances["btc_getAccoutBalance"] = 1;
        held->statuses["btc_getTxOutcome"] = TTxStatus::Succeeded;
        UseChains(held);
        TDIruru& w = *DIruru;
        PutKey();
        w.Edit8->setText(QString(64, 'a'));
        emit w.Edit8->textEdited(w.Edit8->text());
        bool closed = false, goneAtOnce = false;
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (closed || !held->querying) return;
            closed = true;
            CloseAsTheUser(w);
            goneAtOnce = !w.isVisible();
            held->release.Open();
        });
        closer.start();
        (w.*r.button)->click();
        closer.stop();
        EXPECT_TRUE(closed);
        EXPECT_TRUE(goneAtOnce) << "the window stayed after the close";
        EXPECT_TRUE(w.Label7->text().isEmpty());
        EXPECT_TRUE(w.StaticTextStatus->text().isEmpty());
        EXPECT_TRUE(dialogs->messages.empty());
    }
}

namespace {

// The visible widgets of the window that the indicator covers, other than its ancestors.
// A panel that holds visible controls counts by them, as long as the indicator lies
// wholly inside it (crossing a panel's edge covers the panel).
std::vector<std::string> CoveredBy(QWidget& window, QWidget& indicator) {
    auto inWindow = [&](QWidget* widget) { return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()); };
    const QRect spot = inWindow(&indicator);
    std::vector<std::string> covered;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget == &indicator || !widget->isVisible() || widget->isAncestorOf(&indicator)) continue;
        const QRect area = inWindow(widget);
        if (!area.intersects(spot)) continue;
        bool holdsControls = false;
        for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            holdsControls = holdsControls || child->isVisible();
        if (holdsControls && area.contains(spot)) continue;
        covered.push_back(widget->objectName().toStdString() + " (" + widget->metaObject()->className() + ")");
    }
    return covered;
}

}  // namespace

// The activity indicator, small and large (a transfer), covers no control and stays
// inside the window.
TEST_F(WalletWindowTest, TheActivityIndicatorCoversNoControl) {
    TDIruru& w = *DIruru;
    PutKey();
    chains->balances["btc_getAccoutBalance"] = 1;
    w.Button3->click();
    ASSERT_TRUE(w.Button6->isEnabled());
    TActivityIndicator& indicator = *w.ActivityIndicator2;
    auto check = [&](int side) {
        EXPECT_EQ(indicator.size(), QSize(side, side));
        EXPECT_TRUE(w.rect().contains(indicator.geometry())) << indicator.x() << "," << indicator.y();
        EXPECT_EQ(CoveredBy(w, indicator), std::vector<std::string>{});
    };
    check(24);
    // During a transfer, as the window lets its queue run after blocking.
    w.Edit5->setFocus();
    TypeBitcoinTransfer(w);
    chains->hashes["btc_sendRawTransaction"] = std::string(64, 'c');
    bool seen = false;
    pump->onProcess = [&] {
        if (seen || !indicator.Animate()) return;
        seen = true;
        SCOPED_TRACE("large");
        check(91);
    };
    w.Button6->click();
    pump->onProcess = nullptr;
    EXPECT_TRUE(seen);
    EXPECT_EQ(dialogs->messages, (std::vector<QString>{"Transaction completed"}));
    check(24);
    w.close();
}

// "Make Transfer" pressed twice: the second click waits in the queue (the window was busy,
// say with a "Copy" hint) and comes while the first one's handler blocks the window and
// lets the queue run. Clicks queued during each of that handler's queue runs ("Make
// Transfer", "Check Balance") are not carried out inside it either, nor after it: one
// press, one transfer. The button shows disabled from the handler's first step.
TEST_F(WalletWindowTest, OnePressOfMakeTransferIsOneTransfer) {
    TDIruru& w = *DIruru;
    ReadyBitcoinTransfer(*chains);
    const int balances = chains->Count("btc_getAccoutBalance");
    std::vector<bool> button6Enabled;
    pump->onProcess = [&] {
        button6Enabled.push_back(w.Button6->isEnabled());
        QueueClick(w.Button6);
        QueueClick(w.Button3);
    };
    QueueClick(w.Button6);
    QueueClick(w.Button6);
    QCoreApplication::processEvents();
    pump->onProcess = nullptr;
    QCoreApplication::processEvents();  // nothing is left for later either
    EXPECT_EQ(chains->Count("btc_sendRawTransaction"), 1);
    EXPECT_EQ(dialogs->messages, (std::vector<QString>{"Transaction completed"}));
    EXPECT_EQ(chains->Count("btc_getAccoutBalance"), balances) << "a click ran inside the transfer";
    // Blocking's queue run, then the four of the result.
    ASSERT_EQ(button6Enabled.size(), 5u);
    EXPECT_FALSE(button6Enabled[0]) << "the button was enabled while blocking let the queue run";
    EXPECT_TRUE(w.Button6->isEnabled());
    EXPECT_EQ(w.Edit8->text().toStdString(), std::string(64, 'c'));
    w.close();
}

// Two presses of "Make Transfer" that come while a read of the hardware generator's stream
// lets the queue run are both held; the first is carried out once the read has ended, and
// the transfer it starts drops the second with the rest of the input it finds waiting: one
// press or two, one transfer.
TEST_F(WalletWindowTest, TwoPressesOfMakeTransferHeldDuringADeviceReadAreOneTransfer) {
    TDIruru& w = *DIruru;
    ReadyBitcoinTransfer(*chains);
    TempDir files;
    zd::Settings::Instance().Set("device_random_file_dir", files.path().string());
    FakeGenerator fake;
    zd::ScopedSerialPortOverride ports(zd::TSerialPortOverride{{fake.SlavePath()}, false});
    TMasterGen& generator = MasterGenWindow();
    generator.InitRND();
    ASSERT_TRUE(generator.btnConnectClick());
    bool given = false;
    pump->onProcess = [&] {
        if (given || pump->depth > 0 || !generator.Receiver.StreamMode || generator.Receiver.MS.empty()) return;
        given = true;
        QueueClick(w.Button6);
        QueueClick(w.Button6);
    };
    generator.ButtonCreatRandomByteFileClick();  // a file run: the key field stays
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(given && w.Button6->isEnabled() && chains->Count("btc_sendRawTransaction") > 0) &&
           std::chrono::steady_clock::now() < bound)
        QCoreApplication::processEvents();
    pump->onProcess = nullptr;
    generator.btnDisconnectClick();
    // Whatever was still held has been carried out now.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(given);
    EXPECT_EQ(chains->Count("btc_sendRawTransaction"), 1);
    EXPECT_EQ(std::count(dialogs->messages.begin(), dialogs->messages.end(), "Transaction completed"), 1);
    DestroyMasterGen();
}

// "Check Balance" and "Check status" let the queue run between their pauses: a second
// press and a click on the other button, queued before or during those runs, are not
// carried out inside the handler, nor after it: one query each.
TEST_F(WalletWindowTest, ClicksQueuedDuringThePausesOfAQueryAreDropped) {
    TDIruru& w = *DIruru;
    PutKey();
    chains->balances["btc_getAccoutBalance"] = 1;
    chains->statuses["btc_getTxOutcome"] = TTxStatus::Succeeded;
    w.Edit8->setText(QString(64, 'a'));
    emit w.Edit8->textEdited(w.Edit8->text());
    struct Row {
        const char* name;
        QPushButton* pressed;
        const char* query;
    } rows[] = {{"Check Balance", w.Button3, "btc_getAccoutBalance"},
                {"Check status", w.ButtonCheckStatus, "btc_getTxOutcome"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int balances = chains->Count("btc_getAccoutBalance");
        const int statuses = chains->Count("btc_getTxOutcome");
        int turns = 0;
        pump->onProcess = [&] {
            ++turns;
            QueueClick(w.Button3);
            QueueClick(w.ButtonCheckStatus);
        };
        QueueClick(r.pressed);
        QueueClick(r.pressed);
        QCoreApplication::processEvents();
        pump->onProcess = nullptr;
        QCoreApplication::processEvents();
        EXPECT_EQ(turns, 4);
        EXPECT_EQ(chains->Count("btc_getAccoutBalance") - balances, r.pressed == w.Button3 ? 1 : 0);
        EXPECT_EQ(chains->Count("btc_getTxOutcome") - statuses, r.pressed == w.Button3 ? 0 : 1);
        EXPECT_TRUE(r.pressed->isEnabled());
    }
    EXPECT_EQ(w.Label7->text(), "Amount:    1.000000000000000000");
    EXPECT_EQ(w.StaticTextStatus->text(), "Successful");
    EXPECT_TRUE(dialogs->messages.empty());
}

// A "Copy" hint lets the queue run once and then holds the window: a second click on
// "Copy" that waits in the queue is not carried out inside the first one's hint.
TEST_F(WalletWindowTest, ASecondCopyClickDoesNotRunInsideTheFirstOnesHint) {
    TDIruru& w = *DIruru;
    PutKey();
    const int processed = pump->processed;
    const size_t sleeps = pump->sleeps.size();
    QueueClick(w.ButtonCopyAddress);
    QueueClick(w.ButtonCopyAddress);
    QCoreApplication::processEvents();
    EXPECT_EQ(pump->processed - processed, 1);
    EXPECT_EQ(pump->sleeps.size() - sleeps, 1u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), w.Edit4->text());
}
