#pragma once
// System-wide named locks: an flock(2) on a lock file "<name>.lock" in a per-user
// folder of mode 0700.
//
// - Another process that holds the same name makes TryLock fail (and Lock wait).
// - The kernel drops the lock when its holder ends, however it ends, so a lock left by
//   a killed process never blocks anyone.
// - Within one process a name is re-entrant for the thread that holds it (a count is
//   kept); another thread of the same process is refused like another process.
//
// Folder: $ZAVIRUDUZA_LOCK_DIR if set (tests), else $XDG_RUNTIME_DIR/zaviruduza, else
// /tmp/zaviruduza-<uid>. It is created with mode 0700; a folder that is not a real
// directory owned by the user, or that others may enter, is refused (NamedLockError).
#include <filesystem>
#include <stdexcept>
#include <string>

namespace zd {

class NamedLockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NamedLock {
public:
    // name: 1..200 characters of A-Z a-z 0-9 '_' '-' '.', not starting with '.'
    // (anything else raises NamedLockError, so a name can never leave the folder).
    explicit NamedLock(std::string name);
    ~NamedLock();  // releases the lock if this object holds it
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Takes the lock without waiting; false when another holder has it.
    // Folder or file failures raise NamedLockError.
    bool TryLock();
    // Waits up to timeoutMs (polling) for the lock; false on time-out.
    bool Lock(int timeoutMs);
    // Releases this object's hold (no effect when it holds nothing).
    void Unlock();
    bool Held() const { return held_; }

    const std::string& Name() const { return name_; }
    std::filesystem::path Path() const;

    // The lock folder (created and checked on each call).
    static std::filesystem::path LockDir();

private:
    std::string name_;
    bool held_ = false;
};

// The single-instance lock of the application.
inline constexpr const char* kSingleInstanceLockName = "MutexZaviruDuza75134";

}  // namespace zd
