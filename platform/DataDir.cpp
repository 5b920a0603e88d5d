/*
 * Resolves the application's folders from the environment and the settings, and hands each one out
 * only after EnsureFolder has tried to create it. SettingsDir uses ZAVIRUDUZA_HOME as it stands,
 * or else a "zaviruduza" folder under the XDG data folder. DataDir lets the setting "data_dir"
 * replace that folder, and DataFile joins a file name onto the result.
 */
#include "platform/DataDir.h"

#include <cstdlib>
#include <system_error>

#include <sys/stat.h>

#include "platform/Settings.h"

namespace zd {
namespace {

// Errors are only recorded in ec, so a folder that cannot be created is still returned. chmod runs
// only when the folder was absent, so an existing folder keeps its mode, and parent folders
// created on the way are not changed.
std::filesystem::path EnsureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        ::chmod(folder.c_str(), 0700);
    }
    return folder;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::filesystem::path SettingsDir() {
    std::string home = Env("ZAVIRUDUZA_HOME");
    if (!home.empty()) return EnsureFolder(home);
    std::string xdg = Env("XDG_DATA_HOME");
    if (xdg.empty()) {
        std::string user = Env("HOME");
        // With HOME=/home/u this gives /home/u/.local/share, and "/zaviruduza" is then appended;
        // an empty HOME falls back to /tmp.
        xdg = (user.empty() ? std::string("/tmp") : user) + "/.local/share";
    }
    return EnsureFolder(std::filesystem::path(xdg) / "zaviruduza");
}

std::filesystem::path DataDir() {
    std::string moved = Settings::Instance().GetString("data_dir", "");
    // A non-empty data_dir is used exactly as given, with no "zaviruduza" suffix.
    if (!moved.empty()) return EnsureFolder(moved);
    return SettingsDir();
}

std::filesystem::path DataFile(const std::string& name) { return DataDir() / name; }

}  // namespace zd
