#pragma once
// What the main window offers the other windows: the key on display with its time stamp
// and rate, the "Generate" button's state, the footer text and the window's own file
// dialogs. The key list, the generator window, the key-file commands and the network
// run reach the main window only through this interface; none of them includes the main
// window's header. The composition root (app/Startup.cpp) installs the main window
// here when it creates the windows. Panels that join the main window later (the wallet
// panel, "All Addresses", "Import Tokens") extend this interface.
#include <QString>
#include <string>

class QFileDialog;
class QWidget;
class TGradientProgress;

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // The window itself: owner of dialogs, the window others centre on and disable.
    virtual QWidget* Widget() = 0;

    // The key on display: the key field's text (the real key, also while it is masked),
    // the time-stamp field, and the rate bar's text while the rate panel is shown (empty
    // when no rate is shown).
    virtual QString KeyText() const = 0;
    virtual QString TimeStampText() const = 0;
    virtual QString RateText() const = 0;
    // The current rate bar (null before the first display).
    virtual TGradientProgress* RateBar() = 0;
    // Puts a key, its time stamp and its rate on display and starts the bar's animation
    // up to the rate (position 0 is 99 %, 100 is 100 %).
    virtual void DisplayKey(const std::string& key, const QString& timeStamp, double minPercent) = 0;
    // Runs the bar's remaining animation steps at once.
    virtual void FinishRateAnimation() = 0;
    // Empties the key and time-stamp fields.
    virtual void ClearKey() = 0;
    // Replaces the working key of the wallet operations (the old one is wiped first).
    virtual void SetPrivKey(const std::string& key) = 0;
    // Gives the key area the focus.
    virtual void FocusKeyArea() = 0;

    // The "Generate" button and its activity indicator.
    virtual void SetGenerateEnabled(bool enabled) = 0;
    virtual void SetGenerateAnimating(bool animating) = 0;
    // "My Private Keys" becomes available (a list was made or loaded).
    virtual void EnableKeyList() = 0;

    // The caption centred in the footer.
    virtual void SetFooterText(const QString& text) = 0;
    virtual QString FooterText() const = 0;

    // The window's own key-file dialog (save or open), reused between runs.
    virtual QFileDialog* KeyFileDialog(bool save) = 0;
};

// The main window of the running application (null before it is created and after it is
// destroyed). Set by the composition root only.
IMainWindow* MainWindow();
void SetMainWindow(IMainWindow* window);
