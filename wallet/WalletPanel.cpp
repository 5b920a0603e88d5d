/*
 * Implements the wallet panel's behaviour as state that the window shows. Choosing a network or
 * token rebuilds the token list and derives the wallet's public key and address from the key
 * field. A balance query opens the transfer section, and a transfer checks its fields, balances
 * and fees before signing and sending through IWalletChains. Network calls go through the call
 * runner so the window keeps painting. A counter that every fee-timer stop moves lets late balance
 * and fee answers be dropped once the section has changed. Private keys live in members that are
 * wiped when replaced or destroyed, and per-chain derived keys are wiped when each call ends.
 */
#include "wallet/WalletPanel.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "chains/evm/TokenFiles.h"
#include "chains/key/ChainKey.h"
#include "chains/solana/solana2.h"
#include "keygen/KeyGeneration.h"
#include "platform/Base64.h"
#include "platform/DataDir.h"
#include "platform/Hex.h"
#include "platform/MessagePump.h"
#include "wallet/WalletText.h"

namespace zd::wallet {

namespace {

// Label7 holds this prefix followed by the balance text. When it equals kAmountFailed (a zero
// balance or a failed query), UpdateTransferPanel keeps the transfer section closed.
const char* const kAmountPrefix = "Amount:    ";
const char* const kAmountFailed = "Amount:    0";

const char* const kLowBalance = "Low balance. Transaction not started.";
const char* const kFillIn = "Fill in the address fields and transfer amount. Transaction not started.";
const char* const kUnknownFee = "Unknown transfer Fee. Transaction not started.";
const char* const kBadFee = "Check that the transfer Fee is correct. Transaction not started.";
const char* const kNoCommission =
    "Error receiving commission. Repeat the commission calculation. Transaction not started.";
const char* const kBadAmount = "Check that the transfer amount is correct. Transaction not started.";
const char* const kDust =
    "Information! If the amount is small, the transaction may not go through due to dust restrictions!";
const char* const kNoResponseNotStarted = "No response received from the network. Transaction not started.";
const char* const kLowCommission = "Low balance to pay the commission. Transaction not started.";
const char* const kFailed = "Transaction failed.";
const char* const kCompleted = "Transaction completed";
// Not one of the chain's own messages: shown instead of "Transaction failed." when the
// send request went out and no answer refused it, with the transaction's own hash in the
// Transaction ID field.
const char* const kUnconfirmedSend =
    "No answer confirmed the transaction. It may still have reached the network: check its status with the "
    "Transaction ID before sending again.";
const char* const kNoResponse = "No response received from the network";
const char* const kSuccessful = "Successful";
const char* const kUnsuccessful = "Unsuccessful";
// Not one of the chain's own texts: the service answered and does not report the
// transaction as included (pending, or not known yet).
const char* const kNotConfirmedYet = "Not confirmed yet";
const char* const kAddressNotCorrect = "Address not correct";
const char* const kInvalidHash = "Invalid hash";
const char* const kNot32Bytes = "The private key is not equal to 32 bytes!";
// Not one of the chain's own messages: a typed sender that is not this wallet's address
// cannot be signed for, so it is refused before anything is built or signed.
const char* const kNotOwnSender =
    "The address field does not hold this wallet's address. Press \"Create Wallet\". Transaction not started.";

// An empty token file name marks a chain without tokens; TokenFilePath turns it into an empty
// path, so no list is read.
const TChainInfo kChains[] = {
    {kBitcoin, "BTC", "Bitcoin", "BTC", ""},
    {kEthereum, "ETH", "Ethereum", "ETH", "TokensERC20.txt"},
    {kSolana, "SOL", "Solana", "SOL", ""},
    {kBsc, "BNB", "Binance", "BNB", "TokensBNB.txt"},
};

bool IsEvm(int chain) { return chain == kEthereum || chain == kBsc; }

// The message of a caught failure, as the window's error handling shows it.
std::string FailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error";
    }
}

// Called only on EVM paths, whose table entries have a token file name. For Ethereum this gives
// "TokensERC20.txt contains incorrect data".
std::string IncorrectDataMessage(int chain) {
    return std::string(ChainInfo(chain)->TokenFile) + " contains incorrect data";
}

// Bitcoin's dust information is shown for amounts up to this bound, held in extended
// precision: it lies just below the double nearest to 0.000006, so an amount typed as
// 0.000006 does not reach it.
constexpr long double kDustBound = 0.000006L;

}  // namespace

const std::vector<std::string>& NetworkItems() {
    static const std::vector<std::string> items = {"Bitcoin (Bitcoin core)", "Ethereum (ERC20)", "Solana (SPL)",
                                                   "Binance (BEP20)"};
    return items;
}

// Maps combo items to chain numbers by skipping 1: item 0 becomes 0, 1 becomes 2, 2 becomes 3 and
// 3 becomes 4, following the order of NetworkItems. Anything outside the list is kChainNone.
int ChainOfItem(int item) {
    if (item < 0 || item >= static_cast<int>(NetworkItems().size())) return kChainNone;
    return item == 0 ? 0 : item + 1;
}

// Linear search of the table. An unknown chain, kChainNone included, gives null.
const TChainInfo* ChainInfo(int chain) {
    for (const TChainInfo& info : kChains)
        if (info.Index == chain) return &info;
    return nullptr;
}

// SetPanel4Enabled switches all of these names together, and the constructor starts them all
// enabled.
const std::vector<std::string>& PanelControls() {
    static const std::vector<std::string> names = {"Label3",
                                                   "ComboBox1",
                                                   "Button2",
                                                   "ButtonShowAllAddresses",
                                                   "Label4",
                                                   "Edit3",
                                                   "ButtonCopyPub",
                                                   "Label6",
                                                   "Edit4",
                                                   "ButtonCopyAddress",
                                                   "Label15",
                                                   "Button7",
                                                   "ComboBoxTokens",
                                                   "Button3",
                                                   "Label14",
                                                   "Label7",
                                                   "Label16",
                                                   "Label8",
                                                   "Edit5",
                                                   "Label9",
                                                   "Edit6",
                                                   "Label10",
                                                   "Edit7",
                                                   "Button6",
                                                   "Label11",
                                                   "Edit8",
                                                   "ButtonCopyTransactionID",
                                                   "ButtonCheckStatus"};
    return names;
}

// A null chains object is refused. A null runner becomes the inline runner, so calls then run in
// place.
TWalletPanel::TWalletPanel(IWalletHost& host, std::shared_ptr<IWalletChains> chains,
                           std::shared_ptr<IChainCallRunner> runner)
    : host_(host), chains_(std::move(chains)), runner_(std::move(runner)) {
    if (!chains_) throw std::invalid_argument("TWalletPanel: no chains");
    if (!runner_) runner_ = std::make_shared<TInlineCallRunner>();
    for (const std::string& name : PanelControls()) state_.Enabled[name] = true;
    state_.Enabled["ComboBoxTokens"] = false;  // disabled at start
    // The token box starts with a single coin item whose Line is -1, which ChosenToken treats as
    // no token.
    state_.Tokens = {{"Bitcoin", -1}};
    state_.TokenItem = 0;
    state_.Logo = 0;
}

// Wipes the key text and both forms of the Solana secret before the panel's memory is released.
TWalletPanel::~TWalletPanel() {
    ZeroString(PrivKey_);
    ZeroString(PrivKeySolana_);
    ZeroBytes(BytesPrivKeySolana_);
}

// An empty path means no token list. A non-empty tokenFolder_ takes precedence over the data
// directory.
std::filesystem::path TWalletPanel::TokenFilePath(int chain) const {
    const TChainInfo* info = ChainInfo(chain);
    if (!info || !*info->TokenFile) return {};
    if (!tokenFolder_.empty()) return tokenFolder_ / info->TokenFile;
    return zd::DataFile(info->TokenFile);
}

int TWalletPanel::GetIndex() const { return ChainOfItem(state_.NetworkItem); }

// A name that was never set reads as disabled.
bool TWalletPanel::Enabled(const std::string& name) const {
    auto it = state_.Enabled.find(name);
    return it != state_.Enabled.end() && it->second;
}

void TWalletPanel::SetEnabled(const std::string& name, bool enabled) { state_.Enabled[name] = enabled; }

void TWalletPanel::Say(const std::string& text) {
    host_.StateChanged();
    host_.Message(ShownMessage(text));
}

// Shows each message gathered during the last chain call, in the order it was stored.
void TWalletPanel::ShowChainMessages() {
    for (const std::string& text : chains_->TakeMessages()) Say(text);
}

// ---------------------------------------------------------------------------------------
// Enabling, network and token choice

void TWalletPanel::SetPanel4Enabled(bool enabled) {
    state_.Panel4Enabled = enabled;
    for (const std::string& name : PanelControls()) state_.Enabled[name] = enabled;
    state_.ButtonSavetoFileEnabled = enabled;
}

// Only a 64-character key field, which is 32 bytes in hex, opens the panel. The network change
// that follows rebuilds it for the current chain.
void TWalletPanel::UpdatePanel4() {
    SetPanel4Enabled(host_.KeyFieldText().size() == 64);
    ComboBox1Change();
}

void TWalletPanel::SelectNetwork(int item) {
    // An item outside the list is stored as -1, which ChainOfItem maps to kChainNone.
    state_.NetworkItem = ChainOfItem(item) == kChainNone ? -1 : item;
    ComboBox1Change();
}

// Clears everything tied to the previous network: the logo, the public key, the address, the
// balance and the token button. It then rebuilds the token choice, resets the transfer section and
// derives the wallet for the new chain through Button2Click.
void TWalletPanel::ComboBox1Change() {
    const int chain = GetIndex();
    state_.Logo = chain;
    state_.Edit3.clear();
    SetEdit4(std::string(), false);
    Balance_ = 0;
    state_.Label7.clear();
    SetEnabled("Button7", false);
    // A token list that cannot be read leaves the network usable with its coin alone:
    // the panel is built as without a list, and the read's failure is raised at the end,
    // so its message comes once, over the finished panel.
    std::exception_ptr tokenFailure;
    if (state_.Panel4Enabled) {
        // Bitcoin and Solana offer only their coin, so the token box is filled with one item and
        // disabled.
        if (chain == kBitcoin || chain == kSolana) {
            const TChainInfo* info = ChainInfo(chain);
            state_.Label14 = info->TickerLabel;
            state_.Tokens = {{info->CoinItem, -1}};
            state_.TokenItem = 0;
            SetEnabled("ComboBoxTokens", false);
        } else if (IsEvm(chain)) {
            state_.Label14 = ChainInfo(chain)->TickerLabel;
            try {
                UpdateComboBoxTokensFromFileTokens(-1);
            } catch (...) {
                tokenFailure = std::current_exception();
            }
            // The token window button is enabled even when the list could not be read, so the list
            // can still be edited.
            SetEnabled("Button7", true);
        }
    }
    UpdateTransferPanel(true);
    if (state_.Panel4Enabled) {
        try {
            Button2Click();
        } catch (...) {
            // Only one failure can be raised: the list's is shown here, the wallet's raised.
            if (tokenFailure) Say(FailureText(tokenFailure));
            throw;
        }
    }
    if (tokenFailure) std::rethrow_exception(tokenFailure);
}

void TWalletPanel::UpdateComboBoxTokensFromFileTokens(int SelectIndex) {
    const int chain = GetIndex();
    state_.Tokens.clear();
    int select = -1;
    try {
        std::filesystem::path file;
        if (IsEvm(chain)) {
            state_.Tokens.push_back({ChainInfo(chain)->CoinItem, -1});
            file = TokenFilePath(chain);
        }
        TokenList_.clear();
        std::error_code ec;
        // A missing file, or an error while checking for it, leaves TokenList_ empty, so only the
        // coin is offered.
        if (!file.empty() && std::filesystem::exists(file, ec)) TokenList_ = ReadTokenFile(file).Lines;
        for (size_t i = 0; i < TokenList_.size(); ++i) {
            const std::vector<std::string> fields = SplitFields(TokenList_[i]);
            if (fields.size() < 4 || TrimField(fields[0]) != "1") continue;
            state_.Tokens.push_back({TrimField(fields[1]) + " (" + TrimField(fields[2]) + ")", static_cast<int>(i)});
            if (static_cast<int>(i) == SelectIndex) select = static_cast<int>(state_.Tokens.size()) - 1;
        }
    } catch (...) {
        // An unreadable file offers what was read so far; the coin item is chosen below.
        ComboBoxTokensFinish(select);
        throw;
    }
    ComboBoxTokensFinish(select);
}

// With no selection found, item 0 (the coin) is chosen, or -1 for an empty list. The box is then
// enabled and the choice applied.
void TWalletPanel::ComboBoxTokensFinish(int select) {
    if (select >= 0) state_.TokenItem = select;
    else state_.TokenItem = state_.Tokens.empty() ? -1 : 0;
    SetEnabled("ComboBoxTokens", true);
    ComboBoxTokensChange();
}

void TWalletPanel::SelectToken(int item) {
    // An out-of-range item becomes -1, meaning nothing is chosen.
    state_.TokenItem = (item >= 0 && item < static_cast<int>(state_.Tokens.size())) ? item : -1;
    ComboBoxTokensChange();
}

// Returns null for no item or for the coin item. Otherwise it returns the entry whose Line indexes
// TokenList_.
const TTokenEntry* TWalletPanel::ChosenToken() const {
    if (state_.TokenItem < 0 || state_.TokenItem >= static_cast<int>(state_.Tokens.size())) return nullptr;
    const TTokenEntry& entry = state_.Tokens[state_.TokenItem];
    return entry.Line >= 0 ? &entry : nullptr;
}

void TWalletPanel::ComboBoxTokensChange() {
    // The balance belonged to the previous choice, so it is dropped before anything else.
    Balance_ = 0;
    state_.Label7.clear();
    const int chain = GetIndex();
    if (state_.Panel4Enabled && IsEvm(chain)) {
        // On an EVM chain with nothing chosen, this returns before the transfer section is
        // rebuilt.
        if (state_.TokenItem < 0) return;
        if (const TTokenEntry* token = ChosenToken()) state_.Label14 = ExtractAbbreviation(token->Text);
        else state_.Label14 = ChainInfo(chain)->TickerLabel;
    }
    UpdateTransferPanel(true);
}

// Opens the send section only when Label7 shows a usable balance: non-empty, not "Amount:    0",
// and without a minus sign. Every call either stops the fee timer or restarts it through
// TimerGetFeeTimer. Both paths move sectionChanges_, which is how pending balance and fee answers
// learn that the section changed.
void TWalletPanel::UpdateTransferPanel(bool BoolClearEdit) {
    if (BoolClearEdit) {
        state_.Edit5.clear();
        state_.Edit6.clear();
        state_.Edit7.clear();
        SetEdit8(std::string());
    }
    const int chain = GetIndex();
    const std::string& label = state_.Label7;
    const bool usable =
        chain >= 0 && chain <= 4 && label != kAmountFailed && !label.empty() && label.find('-') == std::string::npos;
    if (usable) {
        SetEnabled("Edit5", true);
        SetEnabled("Edit6", true);
        // Only Bitcoin takes a typed fee. Solana and BNB Smart Chain show a fixed text, and
        // Ethereum's field is filled by the fee query.
        SetEnabled("Edit7", chain == kBitcoin);
        if (chain == kSolana || chain == kBsc) state_.Edit7 = "Automatic commission";
        state_.Edit7ReadOnly = false;
        for (const char* name : {"Edit8", "Label8", "Label9", "Label10", "Label11", "ButtonCheckStatus"})
            SetEnabled(name, true);
        // Ethereum with a positive balance asks for the fee at once: the fee members are reset and
        // the field becomes read-only.
        if (chain == kEthereum && Balance_ > 0) {
            state_.Edit7ReadOnly = true;
            CurrentFee_ = FirstFee_ = NextFee_ = 0;
            TimerGetFeeTimer();
        } else {
            StopFeeTimer();
        }
        SetEnabled("Button6", true);
    } else {
        StopFeeTimer();
        for (const char* name : {"Edit5", "Edit6", "Edit7", "Label8", "Label9", "Label10", "Button6"})
            SetEnabled(name, false);
        // With the section closed, the status check stays usable whenever the panel is, so an
        // earlier hash can still be checked.
        const bool panel = Enabled("ComboBox1");
        for (const char* name : {"Edit8", "Label11", "ButtonCheckStatus"}) SetEnabled(name, panel);
    }
}

// ---------------------------------------------------------------------------------------
// Wallet creation, addresses, tokens

std::string TWalletPanel::AddressOf(int chain, const std::string& masterKey, std::string* pubKey,
                                    std::string* privKeySolana, TBytes* bytesPrivKeySolana) {
    // Derives the chain's own key from the master key and the chain's ticker, then asks the chain
    // for the public key and address. An unknown chain gives an empty address and leaves pubKey
    // untouched.
    const TChainInfo* info = ChainInfo(chain);
    if (!info) return {};
    std::string key = GetModifyPrivateKey(masterKey, info->Ticker);
    // The destructor wipes the derived key on every exit, including when a chain call raises.
    struct Wipe {
        std::string& key;
        ~Wipe() { ZeroString(key); }
    } wipe{key};
    std::string address;
    std::string pub;
    if (chain == kBitcoin) {
        std::vector<std::string> addresses;
        chains_->genBTC_ver2(key, pub, addresses);
        // Element 1 is the address shown. Fewer than two addresses leave it empty.
        if (addresses.size() > 1) address = addresses[1];
    } else if (IsEvm(chain)) {
        pub = chains_->RestorePublicKey(key);
        address = chains_->genETH(key);
    } else {
        // Solana takes the derived hex key as seed bytes, which are wiped once the chain has
        // derived from them.
        TBytes seed = NewHexToBytes(key);
        std::string secretText;
        TBytes secret;
        std::string result = chains_->GetPublicKeyAndAddressSolana(seed, pub, address, secretText, secret);
        ZeroBytes(seed);
        ZeroString(result);
        // Swapping moves the secrets into the caller's members without extra copies. The locals
        // then hold the members' previous contents, which are wiped next.
        if (privKeySolana) std::swap(*privKeySolana, secretText);
        if (bytesPrivKeySolana) std::swap(*bytesPrivKeySolana, secret);
        ZeroString(secretText);
        ZeroBytes(secret);
    }
    if (pubKey) *pubKey = pub;
    return address;
}

// Raises when the key field is not 64 characters. A key outside the secp256k1 range is refused
// with a message and the field is cleared, leaving the previous wallet state in place.
void TWalletPanel::Button2Click() {
    state_.Button2Visible = false;
    const std::string field = host_.KeyFieldText();
    if (field.size() != 64) throw std::runtime_error(kNot32Bytes);
    if (!InRangeSecp256k1(NewHexToBytes(field))) {
        Say("Invalid private key entered !");
        host_.ClearKeyField();
        return;
    }
    SetEnabled("Button2", false);
    // The old key text is wiped before it is replaced.
    ZeroString(PrivKey_);
    PrivKey_ = field;
    PubKey_.clear();
    WalletAddress_.clear();
    const int chain = GetIndex();
    struct Restore {
        TWalletPanel* panel;
        // Button2 is re-enabled on every exit, including when a derivation raises.
        ~Restore() { panel->SetEnabled("Button2", true); }
    } restore{this};
    std::string address;
    if (chain == kSolana) {
        // The previous Solana secrets are wiped and emptied first, so a failed derivation leaves
        // none of them behind.
        ZeroString(PrivKeySolana_);
        ZeroBytes(BytesPrivKeySolana_);
        PrivKeySolana_.clear();
        BytesPrivKeySolana_.clear();
        address = AddressOf(chain, PrivKey_, &PubKey_, &PrivKeySolana_, &BytesPrivKeySolana_);
    } else {
        address = AddressOf(chain, PrivKey_, &PubKey_, nullptr, nullptr);
    }
    // The stored public key gets a "0x" prefix. Button6Click treats a value of two characters or
    // fewer as no wallet created.
    PubKey_ = "0x" + PubKey_;
    WalletAddress_ = address;
    state_.Edit3 = PubKey_;
    // Passed as not focused, so the public key stays, but the balance is still dropped and the
    // section reset.
    SetEdit4(address, false);
}

void TWalletPanel::SetEdit4(const std::string& text, bool focused) {
    // Only a real change of text runs Edit4Change, so setting the same address keeps the balance.
    if (state_.Edit4 == text) return;
    state_.Edit4 = text;
    Edit4Change(focused);
}

void TWalletPanel::Edit4Change(bool focused) {
    Balance_ = 0;
    state_.Label7.clear();
    // A typed address clears the derived public key and shows Button2, so the wallet must be
    // created again before a send is accepted.
    if (focused) {
        state_.Edit3.clear();
        PubKey_.clear();
        state_.Button2Visible = true;
    }
    UpdateTransferPanel(false);
}

void TWalletPanel::SetEdit8(const std::string& text) {
    // Only a real change clears the status text shown for the previous hash.
    if (state_.Edit8 == text) return;
    state_.Edit8 = text;
    Edit8Change();
}

void TWalletPanel::Edit8Change() { state_.StaticTextStatus.clear(); }

// Builds one entry per chain in a fixed order, numbered from 1. Each entry is a heading line, the
// address and a blank line, with CRLF line ends.
std::string TWalletPanel::AllAddressesText(const std::string& masterKey) {
    static const int order[] = {kBitcoin, kEthereum, kSolana, kBsc};
    std::string text;
    int n = 1;
    for (int chain : order) {
        text += std::to_string(n++) + ") Address for " + ChainInfo(chain)->Ticker + ":\r\n";
        text += AddressOf(chain, masterKey, nullptr, nullptr, nullptr) + "\r\n\r\n";
    }
    return text;
}

// Uses the same key checks as Button2Click. The key is kept in PrivKey_, but the panel's own
// address fields are not changed.
void TWalletPanel::ButtonShowAllAddressesClick() {
    const std::string field = host_.KeyFieldText();
    if (field.size() != 64) throw std::runtime_error(kNot32Bytes);
    if (!InRangeSecp256k1(NewHexToBytes(field))) {
        Say("Invalid private key entered!");
        host_.ClearKeyField();
        return;
    }
    ZeroString(PrivKey_);
    PrivKey_ = field;
    host_.ShowAllAddresses(AllAddressesText(PrivKey_));
}

// Reloads the list after the token window reports a change, selecting again the file line that was
// chosen. The coin's Line -1 matches nothing, so item 0 is chosen then.
void TWalletPanel::Button7Click() {
    const int chain = GetIndex();
    if (!IsEvm(chain)) return;
    if (!host_.ShowTokenWindow(chain)) return;
    if (state_.TokenItem < 0 || state_.TokenItem >= static_cast<int>(state_.Tokens.size())) return;
    UpdateComboBoxTokensFromFileTokens(state_.Tokens[state_.TokenItem].Line);
}

// ---------------------------------------------------------------------------------------
// Balances and the fee timer

void TWalletPanel::Button3Click() {
    const std::string address = TrimField(state_.Edit4);
    const int chain = GetIndex();
    // An address shorter than 10 characters, an unknown chain, or an address the chain rejects
    // stops here, before any query.
    if (address.size() < 10 || ChainInfo(chain) == nullptr || !chains_->IsCorrectAddress(chain, address)) {
        Say(kAddressNotCorrect);
        return;
    }
    SetEnabled("Button3", false);
    struct Restore {
        TWalletPanel* panel;
        ~Restore() { panel->SetEnabled("Button3", true); }
    } restore{this};
    Balance_ = 0;
    std::string text = "0";
    double value = -1;
    // Default failure message. On the EVM branch a -9 result replaces it with the token file's
    // incorrect-data message.
    std::string failure = kNoResponse;
    // The answer belongs to the network, token and address it was asked for: a change of
    // any of them before it is shown (every such change moves the count) drops it.
    const unsigned asked = sectionChanges_;
    try {
        if (IsEvm(chain)) {
            if (const TTokenEntry* token = ChosenToken()) {
                const std::vector<std::string> fields = SplitFields(TokenList_.at(token->Line));
                if (fields.size() < 4) {
                    // -9 marks a token line too short to hold a contract. The same value returned
                    // by a query also selects the token file message below.
                    value = -9;
                } else {
                    const std::string contract = TrimField(fields[3]);
                    value = Query([&] {
                        return chain == kEthereum ? chains_->eth_balanceOfToken(contract, address)
                                                  : chains_->bsc_balanceOfToken(contract, address);
                    });
                }
            } else {
                value = Query([&] {
                    return chain == kEthereum ? chains_->eth_getAccoutBalance(address)
                                              : chains_->bsc_getAccoutBalance(address);
                });
            }
            if (value == -9) failure = IncorrectDataMessage(chain);
        } else if (chain == kBitcoin) {
            value = Query([&] { return chains_->btc_getAccoutBalance(address); });
        } else {
            value = Query([&] { return chains_->GetSolanaBalanceUsingAPISolana(address); });
        }
    } catch (const std::exception&) {
        // A raising query is treated as a failed one.
        value = -1;
    }
    // A negative or NaN result means failure: the balance is 0 and the label reads "Amount:    0",
    // so the section stays closed.
    if (value < 0 || std::isnan(value)) {
        Balance_ = 0;
        text = "0";
        Say(failure);
    } else {
        Balance_ = value;
        // For example, a balance of 0.5 is written without an exponent using the panel's decimal
        // separator, giving "Amount:    0.5".
        text = DoubleToStrNoE(Balance_, sep_);
    }
    // Five pauses of 100, with queued window events processed before each pause after the first,
    // pass before the button is usable again.
    for (int i = 0; i < 5; ++i) {
        if (i > 0) zd::ProcessMessages();
        zd::Pause(100);
    }
    SetEnabled("Button3", true);
    // Shown only where it was asked: after a change the panel stays as the change left it
    // (no balance, the send section closed).
    if (asked != sectionChanges_) return;
    state_.Label7 = kAmountPrefix + text;
    UpdateTransferPanel(false);
}

// Any exception becomes a failed answer, so work built on this never throws, as Start requires.
TWalletPanel::TFeeAnswer TWalletPanel::QueryFee(IWalletChains& chains) {
    TFeeAnswer answer;
    try {
        answer.ok = chains.eth_getFeeEstimates(answer.current, answer.first, answer.next);
    } catch (...) {
        answer.ok = false;  // a raising query counts as failed
    }
    return answer;
}

// A good answer stores the fees and shows the first fee raised by 20%: 0.001 becomes 0.0012. A
// failed one clears the fees and restarts the timer with the retry interval.
void TWalletPanel::ApplyFee(const TFeeAnswer& answer) {
    int interval = kFeeTimerInterval;
    if (answer.ok) {
        CurrentFee_ = answer.current;
        FirstFee_ = answer.first * 1.2;
        NextFee_ = answer.next;
        state_.Edit7ReadOnly = true;
        state_.Edit7 = FeeToStr(FirstFee_, sep_);
    } else {
        state_.Edit7 = "Wait for commission information";
        CurrentFee_ = FirstFee_ = NextFee_ = 0;
        interval = kFeeTimerRetryInterval;
    }
    host_.StartFeeTimer(interval);
}

// Every stop moves sectionChanges_, which invalidates balance and fee answers asked for before it.
void TWalletPanel::StopFeeTimer() {
    ++sectionChanges_;
    host_.StopFeeTimer();
}

// Stops the timer, asks for the fee through Query and applies the answer at once, which starts the
// timer again.
void TWalletPanel::TimerGetFeeTimer() {
    StopFeeTimer();
    TFeeAnswer answer;
    Query([&] { answer = QueryFee(*chains_); });
    ApplyFee(answer);
}

void TWalletPanel::StartFeeRefresh() {
    // Only one refresh runs at a time, and none after the window has closed. The timer stays
    // stopped until done applies an answer.
    if (feeRefreshing_ || closed_) return;
    host_.StopFeeTimer();
    feeRefreshing_ = true;
    auto answer = std::make_shared<TFeeAnswer>();
    // The work touches the chains object alone; the panel is touched by done, on the
    // window thread. The answer belongs to the send section it was asked for: every
    // change of network, token, address, key or balance stops or runs the fee timer and
    // so moves the count on.
    const unsigned epoch = sectionChanges_;
    // The work captures its own copy of the chains pointer and the shared answer, so both stay
    // alive while it runs off the window thread.
    runner_->Start([chains = chains_, answer] { *answer = QueryFee(*chains); },
                   [this, answer, epoch] {
                       feeRefreshing_ = false;
                       if (epoch != sectionChanges_) {
                           // Messages of the dropped call are taken and thrown away, so they do
                           // not appear after a later call.
                           chains_->TakeMessages();  // nothing of a dropped answer is shown
                           return;
                       }
                       ShowChainMessages();
                       ApplyFee(*answer);
                       host_.FeeChanged();
                   });
}

void TWalletPanel::FinishFeeRefresh() {
    // Waits for a refresh in flight and runs its done now; with none in flight, nothing happens.
    if (feeRefreshing_) runner_->Finish();
}

void TWalletPanel::WindowClosing() {
    // Stops StartFeeRefresh from starting another refresh after this point.
    closed_ = true;
    // A refresh in flight is dropped with its done: nothing is left waiting for it.
    StopFeeTimer();
    feeRefreshing_ = false;
    // Abandon cuts the queries in flight; a transfer running through Run is not cut.
    runner_->Abandon();
}

// ---------------------------------------------------------------------------------------
// Transfers and status

void TWalletPanel::Button6Click() {
    // "Make Transfer" shows disabled from the first moment, before anything lets the queue
    // run (blocking the window does), and the transfer is marked as running until the
    // handler ends: the window refuses to close meanwhile.
    SetEnabled("Button6", false);
    // Running clears the flag on every exit of the handler, including exceptions.
    transferRunning_ = true;
    struct Running {
        bool& running;
        ~Running() { running = false; }
    } running{transferRunning_};
    host_.StateChanged();
    bool blocked = false;
    // Unblocks the window only if this handler blocked it, and at most once, then enables the
    // button.
    auto unblock = [&] {
        if (blocked) {
            blocked = false;
            host_.UnBlockMainForm();
        }
        SetEnabled("Button6", true);
    };
    // Whatever ends the handler (a refusal, the result, an exception of a chain call)
    // leaves the window unblocked and the button enabled.
    struct Finally {
        std::function<void()> f;
        ~Finally() { f(); }
    } finally{unblock};
    // Each refusal unblocks first, so its message is shown over a usable window.
    auto refuse = [&](const std::string& message) {
        unblock();
        Say(message);
    };
    if (!(Balance_ > 0)) return refuse(kLowBalance);  // the window is not blocked yet
    host_.BlockMainForm();
    blocked = true;

    const int chain = GetIndex();
    const std::string sender = TrimField(state_.Edit4);
    const std::string recipient = TrimField(state_.Edit5);
    const std::string amountText = TrimField(state_.Edit6);
    // The sender, the recipient and the amount must all be filled in, with both addresses at least
    // 10 characters.
    if (sender.size() < 10 || recipient.size() < 10 || amountText.empty()) return refuse(kFillIn);
    // The sender must be the address derived by Button2Click and a public key must exist. A typed
    // address, or none created, is refused.
    if (WalletAddress_.empty() || sender != WalletAddress_ || PubKey_.size() <= 2) return refuse(kNotOwnSender);
    if (!chains_->IsCorrectAddress(chain, recipient)) return refuse(kAddressNotCorrect);
    // A Solana transfer lists sender, receiver and the System Program once each; the
    // network refuses a message that lists a key twice. Base58 text of 32 bytes is unique,
    // so comparing the texts compares the keys.
    if (chain == kSolana && (recipient == sender || recipient == kSolanaSystemProgramId))
        return refuse(kAddressNotCorrect);

    const std::string feeText = TrimField(state_.Edit7);
    if (chain == kEthereum && feeText.size() < 3) return refuse(kUnknownFee);
    if (chain == kBitcoin) {
        if (feeText.empty()) return refuse(kUnknownFee);
        // The typed Bitcoin fee is stored in FirstFee_, or 0 if it cannot be read, before a
        // non-positive fee is refused.
        std::optional<double> fee = ReadLocaleNumber(feeText, sep_);
        FirstFee_ = fee ? *fee : 0;
        if (!fee || !(*fee > 0)) return refuse(kBadFee);
    }
    // Ethereum's fee comes only from the fee query: NaN or non-positive means no answer was
    // received.
    if (chain == kEthereum && (std::isnan(FirstFee_) || !(FirstFee_ > 0))) return refuse(kNoCommission);

    // The amount is read from the field as typed; the trimmed text was used only for the emptiness
    // check.
    std::optional<double> amountValue = ReadLocaleNumber(state_.Edit6, sep_);
    if (!amountValue || !(*amountValue > 0)) return refuse(kBadAmount);
    const double amount = *amountValue;
    const TTokenEntry* token = IsEvm(chain) ? ChosenToken() : nullptr;
    std::vector<std::string> tokenFields;
    if (token) tokenFields = SplitFields(TokenList_.at(token->Line));
    // The zero check runs for the coin and for tokens with a contract field. A short token line
    // skips it and is reported when sending.
    if (IsEvm(chain) && (!token || tokenFields.size() >= 4)) {
        const std::string contract = token ? TrimField(tokenFields[3]) : std::string();
        bool zero = false;
        try {
            zero = Call([&] { return chains_->EvmAmountIsZero(chain, contract, amount); });
        } catch (const std::exception&) {
            zero = false;  // the send decides
        }
        if (zero) return refuse(kBadAmount);
    }
    // The dust note is shown, but the transfer still goes on.
    if (chain == kBitcoin && static_cast<long double>(amount) <= kDustBound) Say(kDust);

    // Clearing the transaction ID field also clears the status shown for the previous hash.
    SetEdit8(std::string());

    // Balance checks.
    if (chain == kBitcoin) {
        // In satoshi: doubles would refuse 0.3 BTC for 0.1 + 0.2.
        if (chains_->BTCtoSatoshi(Balance_) < chains_->BTCtoSatoshi(amount) + chains_->BTCtoSatoshi(FirstFee_))
            return refuse(kLowBalance);
    } else if (chain == kEthereum && !token) {
        // The Ethereum coin balance must cover the amount plus the fee: a balance of 0.01 with an
        // amount of 0.009 and a fee of 0.0012 needs 0.0102 and is refused.
        if (Balance_ < FirstFee_ + amount) return refuse(kLowBalance);
    } else if (IsEvm(chain) && token) {
        // A token needs the token balance for the amount and the coin balance for the fee.
        // Ethereum needs at least FirstFee_ in coin; BNB Smart Chain needs anything above zero.
        if (amount > Balance_) return refuse(kLowBalance);
        double coin = -1;
        try {
            coin = Call([&] {
                return chain == kEthereum ? chains_->eth_getAccoutBalance(sender)
                                          : chains_->bsc_getAccoutBalance(sender);
            });
        } catch (const std::exception&) {
            coin = -1;
        }
        if (coin < 0 || std::isnan(coin)) {
            zd::Pause(300);
            return refuse(kNoResponseNotStarted);
        }
        if (chain == kEthereum ? coin < FirstFee_ : coin <= 0) {
            zd::Pause(300);
            return refuse(kLowCommission);
        }
        zd::Pause(100);
    } else {
        // BNB Smart Chain coin, Solana: the network takes the commission.
        if (amount > Balance_) return refuse(kLowBalance);
    }

    // A send without a hash whose request went out and was not refused may still have
    // reached the network: the field gets the transaction's own hash, and instead of the
    // failure message the user is told to check its status before sending again.
    auto fail = [&](const std::string& message) {
        // The unconfirmed hash is taken, and so cleared, in both cases.
        const std::string unconfirmed = chains_->TakeUnconfirmedSendHash();
        if (unconfirmed.empty()) return refuse(message);
        SetEdit8(unconfirmed);
        refuse(kUnconfirmedSend);
    };

    std::string hash;
    try {
        bool finished = false;
        SendTransfer(chain, sender, recipient, amount, hash, finished);
        // finished marks a send refused at once, which fails without the pauses below.
        if (finished) return fail(kFailed);
    } catch (const std::exception& error) {
        // The chain's error text follows the failure message on a second line.
        return fail(std::string(kFailed) + "\n" + error.what());
    }

    // Four pauses of 100, with queued window events processed before each, pass before the result
    // is shown.
    for (int i = 0; i < 4; ++i) {
        zd::ProcessMessages();
        zd::Pause(100);
    }
    if (!hash.empty()) {
        // A leftover unconfirmed hash is discarded, since the send returned its own hash.
        chains_->TakeUnconfirmedSendHash();
        SetEdit8(hash);
        unblock();
        Say(kCompleted);
    } else {
        // No hash without an exception: for example, an empty signed Bitcoin transaction or a
        // token line too short to hold a contract.
        fail(kFailed);
    }
}

void TWalletPanel::SendTransfer(int chain, const std::string& sender, const std::string& recipient, double amount,
                                std::string& hash, bool& finished) {
    // Clears both outputs of the previous call, so a path that returns early leaves the hash
    // empty.
    hash.clear();
    chains_->TakeUnconfirmedSendHash();  // nothing left over from an earlier call
    const TChainInfo* info = ChainInfo(chain);
    if (chain == kSolana) {
        const std::string blockhash = Call([&] { return chains_->GetRecentBlockhash(); });
        // Converts whole SOL to lamports in extended precision, rounded in the current rounding
        // mode (to nearest by default): 0.5 gives 500000000.
        const long double product = static_cast<long double>(amount) * 1000000000.0L;
        const uint64_t lamports = static_cast<uint64_t>(std::nearbyintl(product));
        TBytes message = chains_->CreateRawTransactionSolana3(sender, recipient, lamports, blockhash);
        // Signs with the secret stored by the last wallet creation on Solana.
        TBytes signedTx = chains_->SignRawTransactionSolana2(message, BytesPrivKeySolana_);
        // The signed bytes are sent as Base64 text.
        const std::string text = Base64Encode(signedTx, 0);
        std::string txHash;
        const bool sent = Call([&] { return chains_->SendSolanaTransaction_3(text, txHash); });
        if (!sent || txHash.empty()) {
            finished = true;  // refused at once, without the result's pauses
            return;
        }
        hash = txHash;
        return;
    }
    // The derived key is wiped on every exit by Wipe's destructor, including when a chain call
    // raises.
    std::string key = GetModifyPrivateKey(PrivKey_, info->Ticker);
    struct Wipe {
        std::string& key;
        ~Wipe() { ZeroString(key); }
    } wipe{key};
    if (chain == kBitcoin) {
        // The fee and public key are copied into locals, which the chain call then reads.
        const double fee = FirstFee_;
        const std::string pub = PubKey_;
        const std::string signedTx =
            Call([&] { return chains_->GetSignedBTCTransaction(sender, recipient, amount, fee, pub, key); });
        // An empty signed transaction skips the send and leaves the hash empty.
        if (!signedTx.empty()) hash = Call([&] { return chains_->btc_sendRawTransaction(signedTx); });
        return;
    }
    const TTokenEntry* token = ChosenToken();
    if (token) {
        const std::vector<std::string> fields = SplitFields(TokenList_.at(token->Line));
        if (fields.size() < 4) {
            // The message is shown and the hash stays empty, so the caller reports a failed
            // transaction.
            Say(IncorrectDataMessage(chain));
            return;
        }
        const std::string contract = TrimField(fields[3]);
        // The fee limit is passed only on Ethereum; BNB Smart Chain's token send takes none.
        const double feeLimit = FirstFee_;
        hash = Call([&] {
            return chain == kEthereum ? chains_->eth_sendTokens(contract, sender, key, recipient, amount, feeLimit)
                                      : chains_->bsc_sendTokens(contract, sender, key, recipient, amount);
        });
        return;
    }
    hash = Call([&] {
        return chain == kEthereum ? chains_->eth_sendEth(sender, key, recipient, amount)
                                  : chains_->bsc_sendBNB(sender, key, recipient, amount);
    });
}

void TWalletPanel::ButtonCheckStatusClick() {
    const std::string hash = TrimField(state_.Edit8);
    if (hash.empty()) return;
    // An empty field does nothing. Only hashes of 40 to 100 characters are sent to the chain.
    if (hash.size() < 40 || hash.size() > 100) {
        Say(kInvalidHash);
        return;
    }
    const int chain = GetIndex();
    SetEnabled("ButtonCheckStatus", false);
    struct Restore {
        TWalletPanel* panel;
        ~Restore() { panel->SetEnabled("ButtonCheckStatus", true); }
    } restore{this};
    state_.StaticTextStatus.clear();
    // Only what the service said is shown: a pending transaction must never read as
    // failed (and invite paying twice), nor a failed request as either.
    TTxStatus status = TTxStatus::NoAnswer;
    try {
        status = Query([&] {
            switch (chain) {
                case kBitcoin: return chains_->btc_getTxOutcome(hash);
                case kEthereum: return chains_->eth_getTxOutcome(hash);
                case kSolana: return chains_->GetSolanaTxOutcome(hash);
                case kBsc: return chains_->bsc_getTxOutcome(hash);
                // A chain outside the four known ones is reported as no answer.
                default: return TTxStatus::NoAnswer;
            }
        });
    } catch (const std::exception&) {
        status = TTxStatus::NoAnswer;
    }
    switch (status) {
        case TTxStatus::Succeeded:
            state_.StatusColour = TStatusColour::Green;
            state_.StaticTextStatus = kSuccessful;
            break;
        case TTxStatus::Failed:
            state_.StatusColour = TStatusColour::Red;
            state_.StaticTextStatus = kUnsuccessful;
            break;
        case TTxStatus::NotIncluded:
            state_.StatusColour = TStatusColour::Normal;
            state_.StaticTextStatus = kNotConfirmedYet;
            break;
        // No answer leaves the status text empty and shows a message instead, so it never reads as
        // success or failure.
        case TTxStatus::NoAnswer: Say(kNoResponse); break;
    }
    // Five pauses of 100, with queued window events processed before each pause after the first,
    // pass before the button is usable again.
    for (int i = 0; i < 5; ++i) {
        if (i > 0) zd::ProcessMessages();
        zd::Pause(100);
    }
}

}  // namespace zd::wallet
