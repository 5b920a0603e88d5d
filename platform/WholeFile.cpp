#include "platform/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/Bytes.h"

namespace zd {

namespace {

TWholeFileStatus KindOf(mode_t mode) {
    if (S_ISREG(mode)) return TWholeFileStatus::Ok;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return TWholeFileStatus::Device;
    return TWholeFileStatus::NotRegular;
}

constexpr size_t kReadPiece = 65536;

// Moves bytes into a buffer of room for at least need bytes; the buffer given up is wiped
// first, so that no copy of what was read is left in released memory.
void GrowWiping(std::string& bytes, size_t need) {
    std::string larger;
    larger.reserve(std::max(need, bytes.capacity() * 2));
    larger.assign(bytes);
    SecureZero(bytes.data(), bytes.size());
    bytes.swap(larger);
}

// The temporary files of a write are named "<file>.tmp-" plus mkstemp's six letters or digits.
constexpr const char* kTempInfix = ".tmp-";
constexpr size_t kTempSuffixLength = 6;

bool IsOurTemporaryOf(const std::string& name, const std::string& file) {
    const std::string prefix = file + kTempInfix;
    if (name.size() != prefix.size() + kTempSuffixLength || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        char c = name[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

// Removes what an interrupted earlier write of the file left behind: regular files of this
// user named like our temporaries of that file. Links, folders and others' files stay.
// Best effort: a failure here never stops the write.
void RemoveStaleTemporaries(const std::filesystem::path& path) {
    const std::string file = path.filename().string();
    if (file.empty()) return;
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (struct dirent* entry = ::readdir(dir)) {
        if (!IsOurTemporaryOf(entry->d_name, file)) continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Replaces fsync(2) of the folder when a test sets it.
TFolderSync gFolderSync = nullptr;

// Syncs the folder holding path, so that a rename into it is on the disk: 0, or the
// system's error number. EINVAL of fsync means the file system cannot sync a folder at
// all (it names no failure of this write, and no later try could do better), so it
// counts as done.
int SyncFolderOf(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    int fd;
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    const int synced = gFolderSync ? gFolderSync(fd) : ::fsync(fd);
    const int why = (synced == 0 || errno == EINVAL) ? 0 : errno;
    ::close(fd);
    return why;
}

}  // namespace

TRegularFile::TRegularFile(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error_ = errno;
        ::close(fd);
        return;
    }
    status_ = KindOf(info.st_mode);
    if (status_ != TWholeFileStatus::Ok) {
        ::close(fd);
        return;
    }
    // Reads of a regular file wait for the disk as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = static_cast<uint64_t>(info.st_size);
}

TRegularFile::~TRegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

long TRegularFile::Read(void* data, size_t size) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    ssize_t got;
    do {
        got = ::read(fd_, data, size);
    } while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

bool TRegularFile::Seek(uint64_t offset) {
    if (fd_ < 0 || offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

TWholeFileStatus ReadWholeFile(const std::filesystem::path& path, std::string& bytes, size_t maxBytes, int* error) {
    SecureZero(bytes.data(), bytes.size());
    bytes.clear();
    if (error) *error = 0;
    TRegularFile file(path);
    if (file.Status() != TWholeFileStatus::Ok) {
        if (error) *error = file.Error();
        return file.Status();
    }
    if (file.Size() > maxBytes) return TWholeFileStatus::TooLarge;
    // The file is read straight into bytes, in pieces of at most maxBytes + 1 bytes in
    // all, so that a file that grows past the limit (or has no size of its own) is
    // refused after maxBytes + 1 bytes, not taken in whole. One byte of room past the
    // size lets the read that finds the end go without growing the buffer.
    TWholeFileStatus status = TWholeFileStatus::Ok;
    try {
        if (file.Size() < (uint64_t{1} << 30)) bytes.reserve(static_cast<size_t>(file.Size()) + 1);
        for (;;) {
            const size_t at = bytes.size();
            const size_t left = maxBytes - at;
            size_t piece = left < kReadPiece ? left + 1 : kReadPiece;
            if (bytes.capacity() > at) piece = std::min(piece, bytes.capacity() - at);
            else GrowWiping(bytes, at + piece);
            bytes.resize(at + piece);
            const long got = file.Read(bytes.data() + at, piece);
            bytes.resize(at + (got > 0 ? static_cast<size_t>(got) : 0));
            if (got < 0) {
                if (error) *error = errno;
                status = TWholeFileStatus::CannotRead;
                break;
            }
            if (got == 0) break;
            if (bytes.size() > maxBytes) {
                status = TWholeFileStatus::TooLarge;
                break;
            }
        }
    } catch (...) {
        SecureZero(bytes.data(), bytes.size());
        bytes.clear();
        throw;
    }
    if (status != TWholeFileStatus::Ok) {
        SecureZero(bytes.data(), bytes.size());
        bytes.clear();
    }
    return status;
}

std::filesystem::path FollowLink(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved;
}

TWriteFileStatus WriteWholeFile(const std::filesystem::path& path, const void* data, size_t size, int* error) {
    if (error) *error = 0;
    RemoveStaleTemporaries(path);
    std::filesystem::path temp = path;
    temp += kTempInfix;
    temp += std::string(kTempSuffixLength, 'X');
    std::string pattern = temp.string();
    const int fd = ::mkstemp(pattern.data());
    auto fail = [&](TWriteFileStatus status, int why) {
        ::unlink(pattern.c_str());
        if (error) *error = why;
        return status;
    };
    if (fd < 0) {
        if (error) *error = errno;
        return TWriteFileStatus::CannotCreate;
    }
    // mkstemp creates the file with mode 0600 (narrowed only by the umask), so no chmod
    // follows: on a file system without Unix modes (a FAT stick) chmod can fail with
    // EPERM, and would stop a save there for nothing.
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int why = errno;
            ::close(fd);
            return fail(TWriteFileStatus::CannotWrite, why);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int why = errno;
        ::close(fd);
        return fail(TWriteFileStatus::CannotWrite, why);
    }
    if (::close(fd) != 0) return fail(TWriteFileStatus::CannotWrite, errno);
    if (::rename(pattern.c_str(), path.c_str()) != 0) return fail(TWriteFileStatus::CannotCreate, errno);
    // The new name lives in the folder: until the folder is synced a power cut can bring
    // back the old file, or none. The content is in place by now and the temporary gone,
    // so a failure here removes nothing; it is still reported, as a save said to be done
    // must survive a power cut, while a save said to have failed whose content is in
    // place only makes the caller repeat it or save elsewhere.
    const int why = SyncFolderOf(path);
    if (why != 0) {
        if (error) *error = why;
        return TWriteFileStatus::CannotWrite;
    }
    return TWriteFileStatus::Ok;
}

TFolderSync SetFolderSyncForTests(TFolderSync sync) {
    return std::exchange(gFolderSync, sync);
}

}  // namespace zd
