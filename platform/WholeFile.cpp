#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/Bytes.h"

namespace zd {

namespace {

TWholeFileStatus KindOf(mode_t mode) {
    if (S_ISREG(mode)) return TWholeFileStatus::Ok;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return TWholeFileStatus::Device;
    return TWholeFileStatus::NotRegular;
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
    if (file.Size() < (uint64_t{1} << 30)) bytes.reserve(static_cast<size_t>(file.Size()));
    // Read in pieces, so that a file that grows past the limit is refused after
    // maxBytes + 1 bytes, not taken in whole.
    std::vector<char> chunk(65536);
    TWholeFileStatus status = TWholeFileStatus::Ok;
    for (;;) {
        const long got = file.Read(chunk.data(), chunk.size());
        if (got < 0) {
            if (error) *error = errno;
            status = TWholeFileStatus::CannotRead;
            break;
        }
        if (got == 0) break;
        if (static_cast<size_t>(got) > maxBytes - bytes.size()) {
            status = TWholeFileStatus::TooLarge;
            break;
        }
        bytes.append(chunk.data(), static_cast<size_t>(got));
    }
    SecureZero(chunk.data(), chunk.size());
    if (status != TWholeFileStatus::Ok) {
        SecureZero(bytes.data(), bytes.size());
        bytes.clear();
    }
    return status;
}

}  // namespace zd
