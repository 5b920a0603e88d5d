#pragma once
// Start-up of the application: single instance, visual style, password, windows and the
// message loop.
#include <memory>
#include <string>

#include "platform/NamedLock.h"

// The composition root: creates the windows in their order (the main window first), sets
// their globals and wires them together (the main window behind IMainWindow, the commands
// of its buttons, the key list's "Save as File").
void CreateWindows();
// Destroys the windows in reverse order (the key list wipes its keys) and wipes the
// main window's key globals.
void DestroyWindows();

// The password step: the entry window when "H.dat" exists, creation otherwise; true when
// confirmed.
bool RunPasswordStep();

// Shown, with the reason below it, when the single-instance lock cannot be used.
inline constexpr const char* kMsgStartRefused =
    "The program cannot make sure that it runs only once, so it does not start.";

enum class TInstanceStart {
    First,           // this process holds the single-instance lock
    AlreadyRunning,  // another instance holds it
    LockUnusable,    // the lock folder or file cannot be used
};

// Takes the single-instance lock into instance (reset unless First). For LockUnusable,
// reason says why, naming the folder or file.
TInstanceStart TakeSingleInstance(std::unique_ptr<zd::NamedLock>& instance, std::string& reason);

// The whole program: returns the process's exit code. A second instance, or a password
// window that is not confirmed, ends at once with 0 and shows nothing more. A lock
// folder that cannot be used (another owner or mode, a link, a plain file) ends it with
// 1 after a message box with kMsgStartRefused and the reason (also written to stderr).
int RunApplication(int argc, char** argv);

// The run of the main window, once the application object exists, the single-instance
// lock is held (instance) and the password is confirmed: the wallet's chain clients from
// the settings, the windows, the message loop until the main window is closed, then the
// windows go and the lock is let go. Returns the message loop's exit code.
int RunMainWindow(zd::NamedLock& instance);
