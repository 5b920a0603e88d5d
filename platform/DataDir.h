#pragma once
// The application's data folder: where "H.dat", the token lists and settings.ini live,
// so that they never depend on where the executable is installed.
//
// Resolution order:
//   1. the environment variable ZAVIRUDUZA_HOME, if set and not empty;
//   2. otherwise $XDG_DATA_HOME/zaviruduza, or ~/.local/share/zaviruduza.
// That folder holds settings.ini; its key "data_dir", when set, moves the data files
// (but not settings.ini itself) to another folder.
// The folder is created with mode 0700 on first use.
#include <filesystem>

namespace zd {

// Folder that holds settings.ini.
std::filesystem::path SettingsDir();

// Folder for the application's data files (created if missing).
std::filesystem::path DataDir();

// DataDir() / name.
std::filesystem::path DataFile(const std::string& name);

}  // namespace zd
