#pragma once
// Application settings: an optional INI file "settings.ini" in the data folder.
//
// Every key is optional; the code that reads a key passes its built-in default, so a
// missing file or key behaves exactly like the built-in values; so does a file that
// cannot be read or is no regular file (a FIFO, folder, socket or device is not read).
// Tests point the service clients at local fake servers by setting keys in memory (Set)
// or by writing a settings.ini into a temporary data folder.
//
// Values that are secrets (API keys, tokens) are never logged or shown by this layer.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zd {

class Settings {
public:
    // The process-wide settings, loaded on first use from the data folder.
    static Settings& Instance();

    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    long long GetInt(const std::string& key, long long defaultValue) const;
    std::optional<std::string> Find(const std::string& key) const;

    // Override a key in memory (not written to the file).
    void Set(const std::string& key, const std::string& value);
    void Remove(const std::string& key);

    // Drop every key and read settings.ini of the current data folder again.
    void Reload();

    // Parse INI text: "key = value" lines; "[section]" headers are accepted and ignored
    // (keys are global); lines starting with ';' or '#' are comments.
    static std::map<std::string, std::string> ParseIni(const std::string& text);

private:
    Settings();
    void LoadLocked();

    mutable std::mutex lock_;
    std::map<std::string, std::string> values_;
};

}  // namespace zd
