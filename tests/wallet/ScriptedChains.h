/*
 * TScriptedChains stands in for the chain operations. Most of them go through Hit, which logs the
 * operation's name to calls and throws when raising names it; they then answer from maps keyed by
 * that same name, or from plain fields, and keep their arguments in the last* fields. Each send
 * also arms unconfirmed from unknownHash, and TakeUnconfirmedSendHash hands it out once.
 * TRecordingHost logs the panel's window-side calls into events in order, so a test can check
 * their sequence, and keeps a running count of blocks. A test sets the public fields before
 * driving the panel and reads them afterwards.
 */
#pragma once
// A scripted IWalletChains and a recording IWalletHost for the panel's rule tests: every
// call is recorded by name, results are set by the test.
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "wallet/WalletPanel.h"

class TScriptedChains : public zd::wallet::IWalletChains {
public:
    std::vector<std::string> calls;             // operation names in order
    // A name missing from the map makes Balance return -1. The queried address never selects the
    // value; it only lands in lastAddress, which each query overwrites.
    std::map<std::string, double> balances;     // by operation name
    // A name missing here gives the send an empty hash.
    std::map<std::string, std::string> hashes;  // send results by operation name
    std::map<std::string, TTxStatus> statuses;  // NoAnswer when not set
    std::string raising;                        // the operation that raises, if any
    // When false, eth_getFeeEstimates returns false and leaves its three outputs as the caller had
    // them.
    bool feeOk = true;
    // Copied in this order into the three outputs of eth_getFeeEstimates.
    double gasFee = 0.0001, firstFee = 0.0003, secondFee = 0.0002;
    // Returned by IsCorrectAddress for any chain and address, and that call is not logged in
    // calls.
    bool addressesValid = true;
    bool evmZero = false;
    std::string blockhash = "11111111111111111111111111111111";
    // When false, SendSolanaTransaction_3 fails without giving a hash.
    bool solanaSent = true;
    std::string signedBtc = "02000000aa";
    std::vector<std::string> pendingMessages;
    std::string unknownHash;  // what each send leaves as its unconfirmed hash
    std::string unconfirmed;  // what TakeUnconfirmedSendHash gives (and clears)
    // The address of the last balance query and the hash of the last status query.
    std::string lastAddress, lastHash;
    // Arguments of the last send.
    std::string lastKey, lastSender, lastRecipient, lastContract, lastSignedText;
    double lastAmount = 0, lastFee = 0;
    uint64_t lastLamports = 0;

    // Logs before it throws, so a failing operation still shows in calls and in Count. For
    // example, with raising set to "eth_sendEth", that send is recorded and then throws
    // std::runtime_error("eth_sendEth failed").
    void Hit(const std::string& name) {
        calls.push_back(name);
        if (raising == name) throw std::runtime_error(name + " failed");
    }
    // Counts exact name matches: calls {"genETH", "eth_sendEth", "genETH"} give 2 for "genETH".
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& c : calls) n += c == name;
        return n;
    }

    // The three addresses come in this order, each built from a prefix of key. substr(0, n) takes
    // the whole key when it is shorter than n, so a short key raises no error.
    void genBTC_ver2(const std::string& key, std::string& PubKey, std::vector<std::string>& Addresses) override {
        Hit("genBTC_ver2");
        PubKey = "02" + std::string(64, 'a');
        Addresses = {"1Legacy" + key.substr(0, 4), "3Btc" + key.substr(0, 30), "bc1q" + key.substr(0, 4)};
    }
    std::string RestorePublicKey(const std::string& key) override {
        Hit("RestorePublicKey");
        return "04" + key + key;
    }
    std::string genETH(const std::string& key) override {
        Hit("genETH");
        return "0x" + key.substr(0, 40);
    }
    std::string GetPublicKeyAndAddressSolana(const TBytes& seed, std::string& StrPublicKey, std::string& StrAddress,
                                             std::string& PrivKeySolana, TBytes& BytesPrivKeySolana) override {
        Hit("GetPublicKeyAndAddressSolana");
        StrPublicKey = std::string(64, 'B');
        // seed.at(0) throws std::out_of_range on an empty seed. A 32-byte seed starting with byte
        // 5 gives "Sol32Address5".
        StrAddress = "Sol" + std::to_string(seed.size()) + "Address" + std::to_string(seed.at(0));
        PrivKeySolana = "secret";
        BytesPrivKeySolana.assign(64, 7);
        return "1";
    }
    bool IsCorrectAddress(int, const std::string&) override { return addressesValid; }
    int64_t BTCtoSatoshi(double amount) override {
        // Scales by 1e8 in long double and rounds to a whole number with nearbyintl under the
        // current rounding mode. For example, 0.29 gives 29000000.
        return static_cast<int64_t>(std::nearbyintl(static_cast<long double>(amount) * 100000000.0L));
    }
    bool EvmAmountIsZero(int, const std::string& contract, double) override {
        Hit("EvmAmountIsZero");
        lastContract = contract;
        return evmZero;
    }
    // Shared by every balance operation. The operation name picks both the log entry and the
    // answer.
    double Balance(const std::string& name, const std::string& address) {
        Hit(name);
        lastAddress = address;
        auto it = balances.find(name);
        return it == balances.end() ? -1 : it->second;
    }
    // Called only from the send methods after their own Hit, so it logs nothing itself. Every send
    // that reaches it re-arms unconfirmed with unknownHash, whether or not a hash is set for that
    // send.
    std::string Hash(const std::string& name) {
        unconfirmed = unknownHash;
        auto it = hashes.find(name);
        return it == hashes.end() ? std::string() : it->second;
    }
    // Shared by the outcome queries. An operation with no status set answers NoAnswer, and the
    // hash asked about is kept in lastHash.
    TTxStatus Status(const std::string& name, const std::string& hash) {
        Hit(name);
        lastHash = hash;
        auto it = statuses.find(name);
        return it == statuses.end() ? TTxStatus::NoAnswer : it->second;
    }

    double btc_getAccoutBalance(const std::string& a) override { return Balance("btc_getAccoutBalance", a); }
    std::string GetSignedBTCTransaction(const std::string& s, const std::string& r, double a, double f,
                                        const std::string& pub, const std::string& key) override {
        Hit("GetSignedBTCTransaction");
        lastSender = s, lastRecipient = r, lastAmount = a, lastFee = f, lastKey = key;
        // The public key argument is kept in lastContract.
        lastContract = pub;
        return signedBtc;
    }
    std::string btc_sendRawTransaction(const std::string& tx) override {
        Hit("btc_sendRawTransaction");
        lastSignedText = tx;
        return Hash("btc_sendRawTransaction");
    }
    TTxStatus btc_getTxOutcome(const std::string& h) override { return Status("btc_getTxOutcome", h); }
    double eth_getAccoutBalance(const std::string& a) override { return Balance("eth_getAccoutBalance", a); }
    double eth_balanceOfToken(const std::string& c, const std::string& a) override {
        lastContract = c;
        return Balance("eth_balanceOfToken", a);
    }
    bool eth_getFeeEstimates(double& a, double& b, double& c) override {
        Hit("eth_getFeeEstimates");
        if (!feeOk) return false;
        a = gasFee, b = firstFee, c = secondFee;
        return true;
    }
    std::string eth_sendEth(const std::string& s, const std::string& key, const std::string& r, double a) override {
        Hit("eth_sendEth");
        lastSender = s, lastKey = key, lastRecipient = r, lastAmount = a;
        return Hash("eth_sendEth");
    }
    std::string eth_sendTokens(const std::string& c, const std::string& s, const std::string& key, const std::string& r,
                               double a, double fee) override {
        Hit("eth_sendTokens");
        lastContract = c, lastSender = s, lastKey = key, lastRecipient = r, lastAmount = a, lastFee = fee;
        return Hash("eth_sendTokens");
    }
    TTxStatus eth_getTxOutcome(const std::string& h) override { return Status("eth_getTxOutcome", h); }
    double bsc_getAccoutBalance(const std::string& a) override { return Balance("bsc_getAccoutBalance", a); }
    double bsc_balanceOfToken(const std::string& c, const std::string& a) override {
        lastContract = c;
        return Balance("bsc_balanceOfToken", a);
    }
    std::string bsc_sendBNB(const std::string& s, const std::string& key, const std::string& r, double a) override {
        Hit("bsc_sendBNB");
        lastSender = s, lastKey = key, lastRecipient = r, lastAmount = a;
        return Hash("bsc_sendBNB");
    }
    std::string bsc_sendTokens(const std::string& c, const std::string& s, const std::string& key, const std::string& r,
                               double a) override {
        Hit("bsc_sendTokens");
        lastContract = c, lastSender = s, lastKey = key, lastRecipient = r, lastAmount = a;
        return Hash("bsc_sendTokens");
    }
    TTxStatus bsc_getTxOutcome(const std::string& h) override { return Status("bsc_getTxOutcome", h); }
    double GetSolanaBalanceUsingAPISolana(const std::string& a) override {
        return Balance("GetSolanaBalanceUsingAPISolana", a);
    }
    std::string GetRecentBlockhash() override {
        Hit("GetRecentBlockhash");
        return blockhash;
    }
    TBytes CreateRawTransactionSolana3(const std::string& s, const std::string& r, uint64_t lamports,
                                       const std::string&) override {
        Hit("CreateRawTransactionSolana3");
        lastSender = s, lastRecipient = r, lastLamports = lamports;
        return TBytes{1, 2, 3};
    }
    TBytes SignRawTransactionSolana2(const TBytes& m, const TBytes& key) override {
        Hit("SignRawTransactionSolana2");
        TBytes out = m;
        // Appends the key's size as one byte, so the message {1,2,3} signed with a 64-byte key
        // gives {1,2,3,64}.
        out.push_back(static_cast<uint8_t>(key.size()));
        return out;
    }
    bool SendSolanaTransaction_3(const std::string& text, std::string& hash) override {
        Hit("SendSolanaTransaction_3");
        lastSignedText = text;
        // On failure, hash is left untouched and Hash is not called. Only unconfirmed and one
        // pending message are set, and false is returned.
        if (!solanaSent) {
            unconfirmed = unknownHash;
            pendingMessages.push_back("HTTP request failed: ");
            return false;
        }
        hash = Hash("SendSolanaTransaction_3");
        return true;
    }
    TTxStatus GetSolanaTxOutcome(const std::string& h) override { return Status("GetSolanaTxOutcome", h); }
    // Swapping empties pendingMessages, so a second call right after returns nothing.
    std::vector<std::string> TakeMessages() override {
        std::vector<std::string> out;
        out.swap(pendingMessages);
        return out;
    }
    // Swapping clears unconfirmed, so each armed hash is handed out once, and later calls return
    // empty until the next send arms it again.
    std::string TakeUnconfirmedSendHash() override {
        std::string out;
        out.swap(unconfirmed);
        return out;
    }
};

class TRecordingHost : public zd::wallet::IWalletHost {
public:
    std::string key;
    std::vector<std::string> messages;
    std::vector<std::string> events;  // "block", "unblock", "message:<text>", "stop", "start:<ms>"
    bool tokenWindowResult = true;
    std::function<void()> onTokenWindow;
    std::string allAddresses;
    // Goes up on each BlockMainForm and down on each UnBlockMainForm. It is back at 0 only when
    // every block was matched by an unblock.
    int blocked = 0;

    std::string KeyFieldText() override { return key; }
    // Records "clear key" in events as well as emptying the field text.
    void ClearKeyField() override {
        key.clear();
        events.push_back("clear key");
    }
    void Message(const std::string& text) override {
        messages.push_back(text);
        events.push_back("message:" + text);
    }
    void BlockMainForm() override {
        ++blocked;
        events.push_back("block");
    }
    void UnBlockMainForm() override {
        --blocked;
        events.push_back("unblock");
    }
    void ShowAllAddresses(const std::string& text) override { allAddresses = text; }
    // onTokenWindow runs before the result is returned. This lets a test change state at the
    // moment the panel asks for the token window.
    bool ShowTokenWindow(int) override {
        if (onTokenWindow) onTokenWindow();
        return tokenWindowResult;
    }
    void StopFeeTimer() override { events.push_back("stop"); }
    void StartFeeTimer(int ms) override { events.push_back("start:" + std::to_string(ms)); }
    // Keeps only the timer entries, in order, and rfind with start 0 tests for the prefix. For
    // example, events {"block", "stop", "message:x", "start:5000"} give {"stop", "start:5000"}.
    std::vector<std::string> Timer() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e == "stop" || e.rfind("start:", 0) == 0) out.push_back(e);
        return out;
    }
};
