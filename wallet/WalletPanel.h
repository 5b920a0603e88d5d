#pragma once
// The wallet operations panel of the main window, as plain C++: its state, its enabling
// rules, and every handler of the panel (network and token choice, "Create Wallet",
// "Show Chains", "Import Tokens", "Check Balance", the fee timer, "Make Transfer",
// "Check status"). The window holds the widgets, forwards each control event to the
// handler of the same name here and shows State() afterwards; tests drive this class
// directly.
//
// Chains are reached only through IWalletChains, each network call through
// IChainCallRunner (off the window thread in the application). Everything the panel
// needs from its window (the key field, message boxes, blocking the main window, the
// two other windows, the fee timer) comes through IWalletHost.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Bytes.h"
#include "wallet/WalletChains.h"

namespace zd::wallet {

// Chain indexes (the token window's Item uses the same numbers).
inline constexpr int kChainNone = -1;
inline constexpr int kBitcoin = 0;
inline constexpr int kEthereum = 2;
inline constexpr int kSolana = 3;
inline constexpr int kBsc = 4;

// The items of the network list, in order.
const std::vector<std::string>& NetworkItems();
// Chain index of a network-list item: 0 gives 0, i > 0 gives i + 1, anything else -1.
int ChainOfItem(int item);

// One row of the chain table.
struct TChainInfo {
    int Index;
    const char* Ticker;       // for GetModifyPrivateKey
    const char* CoinItem;     // first entry of the token list
    const char* TickerLabel;  // Label14 with the coin chosen
    const char* TokenFile;    // "" when the chain has none
};
// The row of a chain index, or nullptr for -1 and 1.
const TChainInfo* ChainInfo(int chain);

// Fee timer intervals.
inline constexpr int kFeeTimerInterval = 15000;
inline constexpr int kFeeTimerRetryInterval = 1500;

// Every edit, label, combo box and button directly inside the panel (the ones the
// enabling rule sets), by name.
const std::vector<std::string>& PanelControls();

class IWalletHost {
public:
    virtual ~IWalletHost() = default;
    // The master key as the key field holds it.
    virtual std::string KeyFieldText() = 0;
    // Empties the key field and its time stamp (an invalid key was entered).
    virtual void ClearKeyField() = 0;
    // A plain message box.
    virtual void Message(const std::string& text) = 0;
    // The main window translucent, its large activity indicator turning, no input; and back.
    virtual void BlockMainForm() = 0;
    virtual void UnBlockMainForm() = 0;
    // "All Addresses" with this text in its memo, shown modally.
    virtual void ShowAllAddresses(const std::string& memoText) = 0;
    // "Import Tokens" for a chain index, shown modally; true for the modal result OK.
    virtual bool ShowTokenWindow(int item) = 0;
    // The fee timer.
    virtual void StopFeeTimer() = 0;
    virtual void StartFeeTimer(int intervalMs) = 0;
    // The panel's state changed in the middle of a handler (before a chain call runs or
    // a message is shown): the window may show it now.
    virtual void StateChanged() {}
    // The timed commission refresh applied its answer (Edit7, its read-only state, the
    // fees): the window shows these now, and nothing else, since the user may be changing
    // other controls meanwhile.
    virtual void FeeChanged() { StateChanged(); }
};

// A row of the token list: its text and the 0-based line of TokenList it came from
// (-1 for the coin item).
struct TTokenEntry {
    std::string Text;
    int Line = -1;
    bool operator==(const TTokenEntry&) const = default;
};

// Colour of the status text: the label's normal text colour, green or red.
enum class TStatusColour { Normal, Green, Red };

// What the panel shows.
struct TPanelState {
    bool Panel4Enabled = false;
    bool ButtonSavetoFileEnabled = false;
    std::map<std::string, bool> Enabled;  // PanelControls() by name
    bool Button2Visible = false;
    int NetworkItem = 0;  // ComboBox1's item, -1 for none
    int Logo = -1;        // chain logo (chain index), -1 for none
    std::string Edit3, Edit4, Edit5, Edit6, Edit7, Edit8;
    bool Edit7ReadOnly = true;
    std::string Label7, Label14;
    std::vector<TTokenEntry> Tokens;  // ComboBoxTokens
    int TokenItem = 0;                // its chosen item, -1 for none
    std::string StaticTextStatus;
    TStatusColour StatusColour = TStatusColour::Green;
};

class TWalletPanel {
public:
    TWalletPanel(IWalletHost& host, std::shared_ptr<IWalletChains> chains,
                 std::shared_ptr<IChainCallRunner> runner = std::make_shared<TInlineCallRunner>());
    ~TWalletPanel();
    TWalletPanel(const TWalletPanel&) = delete;
    TWalletPanel& operator=(const TWalletPanel&) = delete;

    const TPanelState& State() const { return state_; }
    // The user's decimal separator ("," or "."), for amounts, fees and balances.
    void SetDecimalSeparator(char sep) { sep_ = sep; }
    char DecimalSeparator() const { return sep_; }
    // Folder of the token files (the data folder by default).
    void SetTokenFolder(std::filesystem::path folder) { tokenFolder_ = std::move(folder); }
    std::filesystem::path TokenFilePath(int chain) const;

    // Chain index of the network list.
    int GetIndex() const;

    // Enabling rule of the whole panel (also "Save to File"); runs ComboBox1Change.
    void UpdatePanel4();
    // The enabling part of UpdatePanel4 alone (the main window's first showing).
    void SetPanel4Enabled(bool enabled);

    // Network list: the user chose item (-1: none); then ComboBox1Change.
    void SelectNetwork(int item);
    // A token list that cannot be read raises its failure after the panel is built
    // with the coin alone (address, "Import Tokens", the send section's rule).
    void ComboBox1Change();
    // Token list: the user chose item; then ComboBoxTokensChange.
    void SelectToken(int item);
    void ComboBoxTokensChange();
    void UpdateComboBoxTokensFromFileTokens(int SelectIndex);
    void UpdateTransferPanel(bool BoolClearEdit);

    void Button2Click();                 // "Create Wallet"
    void ButtonShowAllAddressesClick();  // "Show Chains"
    void Button7Click();                 // "Import Tokens"
    // "Check Balance". Its answer is shown only if the network, token and address are
    // still the ones it was asked for.
    void Button3Click();
    void TimerGetFeeTimer();        // fee timer
    void Button6Click();            // "Make Transfer"
    void ButtonCheckStatusClick();  // "Check status"

    // The fee timer's tick as the window runs it: the query is started through the
    // runner's Start, so the window keeps taking input meanwhile, and its answer is applied
    // on the window thread with the steps of TimerGetFeeTimer that follow the query.
    // Nothing happens while a refresh is in flight. The answer is applied only to the
    // send section it was asked for: when anything has stopped or run the fee timer since
    // (a change of network, token, address, key or balance), it is dropped, and the fees,
    // Edit7, its read-only state and the timer stay as that change left them.
    void StartFeeRefresh();
    // Waits for the refresh in flight (if any) and applies its answer. Every handler that
    // makes chain calls ("Check Balance", "Make Transfer", "Check status") runs this first,
    // with what the user chose read before: such a click made during a refresh is carried
    // out once the refresh has ended, and chain calls never overlap on the chains object.
    // The other handlers (typing, choices, the windows) make no chain call and run beside
    // the refresh; a change of the send section drops its answer.
    void FinishFeeRefresh();
    bool FeeRefreshRunning() const { return feeRefreshing_; }

    // The window is closing: the fee timer stops, the query in flight (commission,
    // balance, status) is abandoned through the runner and its answer dropped, and no chain
    // call starts until the window is shown again (WindowShown). A transfer is never
    // abandoned: the window cannot be closed while one runs.
    void WindowClosing();
    void WindowShown() { closed_ = false; }

    // Field texts. Edit4 and Edit8 run their change handlers when their text changes;
    // focused tells whether the user is typing in Edit4.
    void SetEdit4(const std::string& text, bool focused);
    void Edit4Change(bool focused);
    void SetEdit5(const std::string& text) { state_.Edit5 = text; }
    void SetEdit6(const std::string& text) { state_.Edit6 = text; }
    void SetEdit7(const std::string& text) { state_.Edit7 = text; }
    void SetEdit8(const std::string& text);
    void Edit8Change();

    // The text "Show Chains" puts into "All Addresses" for a master key (raises as
    // GetModifyPrivateKey does).
    std::string AllAddressesText(const std::string& masterKey);

    // Panel globals.
    const std::string& PrivKey() const { return PrivKey_; }
    const std::string& PubKey() const { return PubKey_; }
    const TBytes& BytesPrivKeySolana() const { return BytesPrivKeySolana_; }
    double Balance() const { return Balance_; }
    double CurrentFee() const { return CurrentFee_; }
    double FirstFee() const { return FirstFee_; }
    double NextFee() const { return NextFee_; }
    const std::vector<std::string>& TokenList() const { return TokenList_; }
    // True while a chain call of a handler runs (the fee timer then waits for its next turn).
    bool Busy() const { return busy_ > 0; }
    // True while "Make Transfer" runs, from its first step to its last.
    bool TransferRunning() const { return transferRunning_; }

private:
    bool Enabled(const std::string& name) const;
    void SetEnabled(const std::string& name, bool enabled);
    void Say(const std::string& text);
    void ShowChainMessages();
    std::string AddressOf(int chain, const std::string& masterKey, std::string* pubKey, std::string* privKeySolana,
                          TBytes* bytesPrivKeySolana);
    // The token line of the chosen entry split at "#", or empty when the coin (or
    // nothing) is chosen.
    const TTokenEntry* ChosenToken() const;
    void ComboBoxTokensFinish(int select);
    // The fee query's outputs; ok when it succeeded.
    struct TFeeAnswer {
        bool ok = false;
        double current = 0, first = 0, next = 0;
    };
    static TFeeAnswer QueryFee(IWalletChains& chains);
    // The fee timer's steps after the query: the fees and Edit7, the timer restarted.
    void ApplyFee(const TFeeAnswer& answer);
    void SendTransfer(int chain, const std::string& sender, const std::string& recipient, double amount,
                      std::string& hash, bool& finished);

    // Runs a chain call through the runner; the call's own messages are shown after it.
    // A query changes nothing (a balance, a status, the commission): the window may be
    // closed while it runs, and the handler then ends with TCallAbandoned. Once the window
    // is closed no call starts.
    template <class F>
    auto Call(F&& f, bool query = false) -> decltype(f());
    template <class F>
    auto Query(F&& f) -> decltype(f()) {
        return Call(std::forward<F>(f), true);
    }
    // Stops the fee timer for a change of the send section: a refresh in flight is
    // superseded (its answer dropped).
    void StopFeeTimer();

    IWalletHost& host_;
    std::shared_ptr<IWalletChains> chains_;
    std::shared_ptr<IChainCallRunner> runner_;
    TPanelState state_;
    char sep_ = '.';
    std::filesystem::path tokenFolder_;
    int busy_ = 0;
    bool feeRefreshing_ = false;
    // Counts the changes of the send section (network, token, address, key, a balance
    // shown), each of which stops or runs the fee timer; a refresh or a balance whose
    // count is not the current one when its answer is to be shown is dropped.
    unsigned sectionChanges_ = 0;
    bool transferRunning_ = false;
    bool closed_ = false;

    std::string PrivKey_;
    std::string PubKey_;
    std::string PrivKeySolana_;
    TBytes BytesPrivKeySolana_;
    std::string WalletAddress_;  // the address "Create Wallet" derived
    double Balance_ = 0;
    double CurrentFee_ = 0, FirstFee_ = 0, NextFee_ = 0;
    std::vector<std::string> TokenList_;
};

template <class F>
auto TWalletPanel::Call(F&& f, bool query) -> decltype(f()) {
    if (closed_) throw TCallAbandoned{};
    host_.StateChanged();
    ++busy_;
    struct Done {
        TWalletPanel* panel;
        ~Done() { --panel->busy_; }
    } done{this};
    auto run = [&](const std::function<void()>& work) {
        try {
            if (query) runner_->RunQuery(work);
            else runner_->Run(work);
        } catch (const TCallAbandoned&) {
            chains_->TakeMessages();  // an abandoned call shows nothing
            throw;
        }
    };
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        run([&] { f(); });
        ShowChainMessages();
    } else {
        std::optional<R> result;
        try {
            run([&] { result.emplace(f()); });
        } catch (const TCallAbandoned&) {
            throw;
        } catch (...) {
            ShowChainMessages();
            throw;
        }
        ShowChainMessages();
        return std::move(*result);
    }
}

}  // namespace zd::wallet
