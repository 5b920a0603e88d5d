#pragma once
// Files read and written whole.
//
// Reading (key files, token lists, "H.dat", settings.ini, a file to hash): only a regular
// file is ever read.
//
// The file is opened without blocking (O_NONBLOCK): opening a FIFO that has no writer
// would otherwise wait for ever. The opened descriptor itself is then checked (fstat),
// so that nothing can put another kind of file in its place between the check and the
// read; anything but a regular file is closed unread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

namespace zd {

enum class TWholeFileStatus {
    Ok,
    CannotOpen,  // open failed (missing, no permission, a socket, ...): the error number
                 // tells why
    NotRegular,  // a FIFO or folder (or any other kind that opens)
    Device,      // a character or block device: no size is known before reading, and
                 // some never end (/dev/zero)
    TooLarge,    // a regular file of more than the reader's limit
    CannotRead,  // a read failed: the error number tells why
};

// A regular file open for reading, closed at the end of its scope.
class TRegularFile {
public:
    explicit TRegularFile(const std::filesystem::path& path);
    ~TRegularFile();
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;

    // Ok, CannotOpen, NotRegular or Device; only an Ok file can be read.
    TWholeFileStatus Status() const { return status_; }
    // The system's error number of a failed open (0 otherwise).
    int Error() const { return error_; }
    // The size when the file was opened.
    uint64_t Size() const { return size_; }
    // Reads up to size bytes (a read interrupted by a signal is repeated): the count read,
    // 0 at the end of the file, -1 on failure (errno tells why).
    long Read(void* data, size_t size);
    // Moves the read position to offset bytes from the start; false on failure.
    bool Seek(uint64_t offset);

private:
    int fd_ = -1;
    TWholeFileStatus status_ = TWholeFileStatus::CannotOpen;
    int error_ = 0;
    uint64_t size_ = 0;
};

// Reads a regular file whole into bytes (emptied first; left empty unless the result is
// Ok). A file of more than maxBytes is refused (TooLarge) without being read when its
// size says so, and after at most maxBytes + 1 bytes when it grows while being read.
// The file is read into bytes' own buffer; whatever was read of a refused file is wiped
// there, and a buffer given up while bytes grows is wiped before it is released. error
// (when given) gets the system's error number of CannotOpen and CannotRead, else 0.
TWholeFileStatus ReadWholeFile(const std::filesystem::path& path, std::string& bytes,
                               size_t maxBytes = std::numeric_limits<size_t>::max(), int* error = nullptr);

// What a whole-file write reports.
enum class TWriteFileStatus {
    Ok,
    CannotCreate,  // the temporary file could not be made, or not renamed over the target
    CannotWrite,   // writing, syncing or closing the temporary file failed, or syncing the
                   // folder after the rename (the new content is in place then, but a power
                   // cut could still lose it)
};

// The file a symbolic link at path points to, so that a write replaces that file rather
// than the link; path itself when it is no link or cannot be resolved.
std::filesystem::path FollowLink(const std::filesystem::path& path);

// Writes size bytes at data to path atomically: into a temporary file beside it
// ("<file>.tmp-" and six letters or digits, mode 0600), synced, renamed over path, and
// the folder synced so that the new name survives a power cut. A failed write leaves
// path as it was (a missing file stays missing) and removes the temporary file, except
// when only the folder sync fails: the new content is in place then. Nothing ever waits
// on a reader, as only the new temporary is opened.
// What is at path is replaced whatever it is (a link too: see FollowLink). Temporaries
// that an interrupted earlier write of the same file left behind (regular files of this
// user) are removed first. error (when given) gets the system's error number of a
// failure, else 0.
TWriteFileStatus WriteWholeFile(const std::filesystem::path& path, const void* data, size_t size, int* error = nullptr);

// For tests: a function that WriteWholeFile calls in place of fsync(2) on the folder's
// descriptor after the rename (returning 0, or -1 with errno set); nullptr restores
// fsync. Returns the function set before.
using TFolderSync = int (*)(int folderFd);
TFolderSync SetFolderSyncForTests(TFolderSync sync);

}  // namespace zd
