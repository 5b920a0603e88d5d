#pragma once
// The password step of start-up: the entry window when "H.dat" exists in the data folder,
// the creation window otherwise. True when the password was created or confirmed; false
// when the window was cancelled (the caller then ends the process without a window).
bool RunPasswordGate();
