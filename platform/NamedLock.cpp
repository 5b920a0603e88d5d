/*
 * Takes per-user, system-wide named locks with flock on a file in a private folder. A process-wide
 * registry, guarded by its own mutex, keeps one descriptor per name for the whole process. TryLock
 * checks the registry first: the owning thread only raises the count, and any other thread is
 * refused. Otherwise TryLock opens the file, takes a non-blocking flock and records the
 * descriptor, a count of 1 and the thread. Unlock lowers the count and closes the descriptor at
 * zero, which drops the flock. Lock polls TryLock every 10 ms until its deadline.
 */
#include "platform/NamedLock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zd {
namespace {

// What this process holds, by name: one file descriptor with its flock, the holding
// thread and how many times it took the name.
struct THeldName {
    // -1 until the file is opened; closing it releases the flock.
    int fd = -1;
    // Number of distinct NamedLock objects of the owner thread holding the name; the entry is
    // erased when it falls to 0.
    int count = 0;
    std::thread::id owner;
};

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, THeldName>& Registry() {
    static std::map<std::string, THeldName> held;
    return held;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name[0] == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

void EnsurePrivateFolder(const std::filesystem::path& folder) {
    // EEXIST lets an existing folder through; the checks below then decide whether it may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        int error = errno;
        throw NamedLockError("Cannot create the lock folder " + Quoted(folder) + ": " + std::strerror(error) + ".");
    }
    struct stat info {};
    // lstat rather than stat, so that a symbolic link is seen as one and refused, not followed.
    if (::lstat(folder.c_str(), &info) != 0) {
        int error = errno;
        throw NamedLockError("Cannot read the lock folder " + Quoted(folder) + ": " + std::strerror(error) + ".");
    }
    if (S_ISLNK(info.st_mode)) throw NamedLockError("The lock folder " + Quoted(folder) + " is a symbolic link.");
    if (!S_ISDIR(info.st_mode)) throw NamedLockError("The lock folder " + Quoted(folder) + " is not a folder.");
    if (info.st_uid != ::getuid())
        throw NamedLockError("The lock folder " + Quoted(folder) + " belongs to another user.");
    // Any group or other permission bit is refused; for example, mode 0750 fails here.
    if ((info.st_mode & 077) != 0)
        throw NamedLockError("The lock folder " + Quoted(folder) + " is open to other users.");
}

}  // namespace

NamedLock::NamedLock(std::string name) : name_(std::move(name)) {
    if (!ValidName(name_)) throw NamedLockError("Invalid lock name");
}

NamedLock::~NamedLock() { Unlock(); }

std::filesystem::path NamedLock::LockDir() {
    std::filesystem::path folder;
    std::string forced = Env("ZAVIRUDUZA_LOCK_DIR");
    if (!forced.empty()) {
        folder = forced;
    } else {
        std::string runtime = Env("XDG_RUNTIME_DIR");
        if (!runtime.empty() && std::filesystem::is_directory(runtime))
            folder = std::filesystem::path(runtime) / "zaviruduza";
        else folder = std::filesystem::path("/tmp") / ("zaviruduza-" + std::to_string(::getuid()));
    }
    EnsurePrivateFolder(folder);
    return folder;
}

std::filesystem::path NamedLock::Path() const { return LockDir() / (name_ + ".lock"); }

bool NamedLock::TryLock() {
    // An object that already holds the name does not count again; only a distinct NamedLock object
    // adds to the count.
    if (held_) return true;
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto& registry = Registry();
    auto found = registry.find(name_);
    if (found != registry.end()) {
        // Another thread of this process is refused without touching the file, as another process
        // would be.
        if (found->second.owner != std::this_thread::get_id()) return false;
        ++found->second.count;
        held_ = true;
        return true;
    }
    std::filesystem::path path = Path();
    // O_NOFOLLOW makes the open fail if a symbolic link sits at the lock path.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        int error = errno;
        throw NamedLockError("Cannot open the lock file " + Quoted(path) + ": " + std::strerror(error) + ".");
    }
    int rc;
    // A signal interrupting flock retries it; EWOULDBLOCK means another holder, so the descriptor
    // is closed and false is returned.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return false;
        throw NamedLockError("Cannot lock the lock file " + Quoted(path) + ": " + std::strerror(error) + ".");
    }
    registry[name_] = THeldName{fd, 1, std::this_thread::get_id()};
    held_ = true;
    return true;
}

bool NamedLock::Lock(int timeoutMs) {
    // A timeout of 0 or less still gives exactly one TryLock attempt before returning false.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        if (TryLock()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void NamedLock::Unlock() {
    if (!held_) return;
    // Cleared first, so a second Unlock or the destructor does nothing.
    held_ = false;
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto& registry = Registry();
    auto found = registry.find(name_);
    if (found == registry.end()) return;
    // Other objects of the owning thread still hold the name, so the descriptor and its flock
    // stay.
    if (--found->second.count > 0) return;
    ::flock(found->second.fd, LOCK_UN);
    ::close(found->second.fd);
    registry.erase(found);
}

}  // namespace zd
