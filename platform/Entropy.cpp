/*
 * Fills buffers with operating-system random bytes. OsRandomBytes first looks for a test source
 * installed through SetEntropySourceForTesting, which is guarded by a mutex. Without one, it loops
 * on getrandom and switches to ReadDevURandom only when that call reports ENOSYS or EPERM. Every
 * failure comes back as a non-zero code rather than an exception.
 */
#include "platform/Entropy.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

namespace zd {

namespace {

std::mutex& SourceLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<EntropySource>& InjectedSource() {
    static std::shared_ptr<EntropySource> source;
    return source;
}

// Maps an errno of 0 to 1, so a failed call can never be mistaken for success.
int ErrorCode(int err) { return err != 0 ? err : 1; }

// getrandom(2) until len bytes are in; returns 0, ENOSYS when the call is missing, or
// the error of the call.
int FillFromGetrandom(uint8_t* data, size_t len) {
    while (len > 0) {
        ssize_t got = ::getrandom(data, len, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return ErrorCode(errno);
        }
        data += got;
        len -= static_cast<size_t>(got);
    }
    return 0;
}

}  // namespace

int ReadDevURandom(uint8_t* data, size_t len) {
    int fd;
    do {
        fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ErrorCode(errno);
    int result = 0;
    while (len > 0) {
        ssize_t got = ::read(fd, data, len);
        if (got < 0) {
            if (errno == EINTR) continue;
            result = ErrorCode(errno);
            break;
        }
        if (got == 0) {  // a source that ends is broken
            result = EIO;
            break;
        }
        data += got;
        len -= static_cast<size_t>(got);
    }
    ::close(fd);
    return result;
}

namespace {

// EPERM is handled like ENOSYS, so both send OsRandomBytes to /dev/urandom.
bool IsMissingSyscall(int code) { return code == ENOSYS || code == EPERM; }

}  // namespace

EntropySources DetectEntropySources() {
    EntropySources found;
    uint8_t probe = 0;
    // GRND_NONBLOCK keeps the probe from blocking; an error such as EAGAIN still counts as
    // getrandom being present.
    ssize_t got = ::getrandom(&probe, 1, GRND_NONBLOCK);
    found.getrandom = got >= 0 || !IsMissingSyscall(errno);
    found.devUrandom = ::access("/dev/urandom", R_OK) == 0;
    return found;
}

int OsRandomBytes(uint8_t* data, size_t len) {
    // The shared_ptr is copied under the lock and called after it is released. A concurrent reset
    // therefore cannot destroy the function while it runs.
    std::shared_ptr<EntropySource> injected;
    {
        std::lock_guard<std::mutex> guard(SourceLock());
        injected = InjectedSource();
    }
    if (injected) return (*injected)(data, len);
    // Only the real sources skip a zero length; an injected source is still called with len 0.
    if (len == 0) return 0;
    int code = FillFromGetrandom(data, len);
    if (code == 0) return 0;
    // FillFromGetrandom advanced only its own copies of data and len, so the fallback refills the
    // whole buffer from the start.
    if (IsMissingSyscall(code)) return ReadDevURandom(data, len);
    return code;
}

void SetEntropySourceForTesting(EntropySource source) {
    std::lock_guard<std::mutex> guard(SourceLock());
    if (source) InjectedSource() = std::make_shared<EntropySource>(std::move(source));
    else InjectedSource().reset();
}

}  // namespace zd
