#pragma once
// Start-up of the application: single instance, visual style, password, windows and the
// message loop.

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

// The whole program: returns the process's exit code. A second instance, or a password
// window that is not confirmed, ends at once with 0 and shows nothing more.
int RunApplication(int argc, char** argv);
