#pragma once
// Runs the wallet panel's chain calls through RunInBackground (BackgroundCall.h): on a
// worker thread while the window thread keeps painting and drops user input, so the
// panel's steps and messages come in the order of a blocking call. The control that
// started a call and was disabled for it gets the focus back when it is enabled again.
#include <functional>

#include "ui/FocusReturn.h"
#include "wallet/WalletChains.h"

class TActivityIndicator;

class TQtChainCallRunner : public zd::wallet::IChainCallRunner {
public:
    // indicator (may be null) turns while a call runs.
    explicit TQtChainCallRunner(TActivityIndicator* indicator = nullptr) : indicator_(indicator) {}
    void Run(const std::function<void()>& work) override;

private:
    TActivityIndicator* indicator_;
    TFocusReturn focusReturn_;
};
