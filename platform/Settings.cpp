/*
 * Holds the settings as one key-value map behind a mutex. The map is filled from settings.ini in
 * the settings folder on first use of Instance and again on Reload. Every getter goes through
 * Find, which copies the value out under the lock. Set and Remove change only the map, never the
 * file.
 */
#include "platform/Settings.h"

#include <sstream>

#include "platform/DataDir.h"
#include "platform/Strings.h"
#include "platform/WholeFile.h"

namespace zd {

Settings& Settings::Instance() {
    static Settings instance;
    return instance;
}

// Runs without the lock: other threads block on the function-local static until construction ends.
Settings::Settings() { LoadLocked(); }

std::map<std::string, std::string> Settings::ParseIni(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        // Section headers are skipped, so a key repeated in two sections ends with the later
        // value.
        if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        // A line such as "=x" has an empty key and is dropped; the value may be empty or itself
        // contain '='.
        if (!key.empty()) values[key] = Trim(line.substr(eq + 1));
    }
    return values;
}

void Settings::LoadLocked() {
    values_.clear();
    // A file that cannot be read, or is no regular file, counts as no file.
    std::string text;
    if (ReadWholeFile(SettingsDir() / "settings.ini", text) != TWholeFileStatus::Ok) return;
    values_ = ParseIni(text);
}

void Settings::Reload() {
    std::lock_guard<std::mutex> guard(lock_);
    LoadLocked();
}

std::optional<std::string> Settings::Find(const std::string& key) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::string Settings::GetString(const std::string& key, const std::string& defaultValue) const {
    return Find(key).value_or(defaultValue);
}

long long Settings::GetInt(const std::string& key, long long defaultValue) const {
    auto text = Find(key);
    if (!text) return defaultValue;
    try {
        size_t used = 0;
        long long value = std::stoll(*text, &used, 10);
        // Trailing text rejects the value: "12abc" stops after 2 of 5 characters and yields the
        // default. Non-numeric or out-of-range text throws, and the default is returned too.
        return used == text->size() ? value : defaultValue;
    } catch (const std::exception&) {
        return defaultValue;
    }
}

void Settings::Set(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> guard(lock_);
    values_[key] = value;
}

void Settings::Remove(const std::string& key) {
    std::lock_guard<std::mutex> guard(lock_);
    values_.erase(key);
}

}  // namespace zd
