#pragma once
// Start-up of the application: single instance, visual style, password, windows and the
// message loop.

// Creates the windows in their order (the main window first) and sets their globals.
void CreateWindows();
// Destroys the windows in reverse order (the key list wipes its keys) and wipes the
// main window's key globals.
void DestroyWindows();

// The password step: the entry window when "H.dat" exists, creation otherwise; true when
// confirmed. Without the password windows built in, it confirms.
bool RunPasswordStep();

// The whole program: returns the process's exit code. A second instance, or a password
// window that is not confirmed, ends at once with 0 and shows nothing more.
int RunApplication(int argc, char** argv);
