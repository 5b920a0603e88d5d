/*
 * TempDir creates a folder with a unique name under the system temp directory and deletes it with
 * all its contents when destroyed. ScopedEnv saves a variable's value, sets a new one, and puts
 * the old one back when destroyed. Neither can be copied, so only one object ever runs each
 * cleanup.
 */
#pragma once
// Test helpers: a temporary folder removed at the end of the test, and an environment
// variable set for the duration of a scope.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the trailing XXXXXX in place, so pattern must be a writable buffer that
        // ends in those six characters.
        std::string pattern = (std::filesystem::temp_directory_path() / "zdtest-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // An empty old_ means the variable was unset, not set to an empty value, so the destructor
        // unsets it.
        if (const char* old = std::getenv(name)) old_ = std::string(old);
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name passed in must outlive this object.
    const char* name_;
    std::optional<std::string> old_;
};
