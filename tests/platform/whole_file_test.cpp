// Files read whole: only regular files are read, within the reader's limit; a FIFO,
// folder, socket or device returns at once without being read. Files written whole: the
// new name is synced in its folder after the rename.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/WholeFile.h"
#include "tests/support/ReadWatch.h"
#include "tests/support/TempDir.h"

using zd::ReadWholeFile;
using zd::TWholeFileStatus;
using zd::TWriteFileStatus;
using zd::WriteWholeFile;

namespace {

// A listening socket bound at path, closed with the scope (the name stays).
class TSocketFile {
public:
    explicit TSocketFile(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            throw std::runtime_error("cannot bind " + path.string());
    }
    ~TSocketFile() { ::close(fd_); }

private:
    int fd_;
};

// Stands in for fsync of the folder during a write: notes what the written file holds at
// that moment and whether the descriptor is the file's folder, then answers as told.
struct TFolderSyncProbe {
    static inline int Calls = 0;
    static inline std::filesystem::path File;
    static inline std::string Seen;
    static inline bool InFolder = false;
    static inline int Failure = 0;

    static int Sync(int fd) {
        ++Calls;
        std::string bytes;
        ReadWholeFile(File, bytes);
        Seen = bytes;
        struct stat folder {}, given {};
        const std::filesystem::path parent = File.has_parent_path() ? File.parent_path() : ".";
        InFolder = ::fstat(fd, &given) == 0 && ::stat(parent.c_str(), &folder) == 0 && S_ISDIR(given.st_mode) &&
                   given.st_dev == folder.st_dev && given.st_ino == folder.st_ino;
        if (Failure == 0) return 0;
        errno = Failure;
        return -1;
    }
};

// Sets the probe for a scope, and the folder sync of before afterwards.
class TProbeFolderSync {
public:
    TProbeFolderSync(const std::filesystem::path& file, int failure) {
        TFolderSyncProbe::Calls = 0;
        TFolderSyncProbe::File = file;
        TFolderSyncProbe::Seen.clear();
        TFolderSyncProbe::InFolder = false;
        TFolderSyncProbe::Failure = failure;
        before_ = zd::SetFolderSyncForTests(&TFolderSyncProbe::Sync);
    }
    ~TProbeFolderSync() { zd::SetFolderSyncForTests(before_); }

private:
    zd::TFolderSync before_;
};

// Sets the working folder for a scope.
class TWorkingFolder {
public:
    explicit TWorkingFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~TWorkingFolder() { std::filesystem::current_path(before_); }

private:
    std::filesystem::path before_;
};

}  // namespace

TEST(WholeFile, RegularFilesAreReadWithinTheLimit) {
    TempDir dir;
    const auto path = dir.path() / "data.txt";
    std::ofstream(path, std::ios::binary) << std::string("line\r\n\0end", 11);
    std::string bytes = "stale";
    int error = -1;
    EXPECT_EQ(ReadWholeFile(path, bytes, 11, &error), TWholeFileStatus::Ok);
    EXPECT_EQ(bytes, std::string("line\r\n\0end", 11));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadWholeFile(path, bytes, 10), TWholeFileStatus::TooLarge);
    EXPECT_TRUE(bytes.empty());
    // A file without a size of its own (the kernel's) is read to its end.
    EXPECT_EQ(ReadWholeFile("/proc/self/status", bytes, 1 << 20), TWholeFileStatus::Ok);
    EXPECT_NE(bytes.find("Pid:"), std::string::npos);
    EXPECT_EQ(ReadWholeFile("/proc/self/status", bytes, 4), TWholeFileStatus::TooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ReadWholeFile(dir.path() / "missing", bytes, 10, &error), TWholeFileStatus::CannotOpen);
    EXPECT_EQ(error, ENOENT);
}

// A file without a size of its own (the kernel's /proc/version, whose text stays the same)
// is measured as it is read: one byte over the limit is refused, exactly the limit is
// read. What was read of a refused file is not handed back, and the caller's buffer it
// was read into holds only zeros afterwards.
TEST(WholeFile, FileWithoutASizeIsHeldToTheLimit) {
    const std::filesystem::path path = "/proc/version";
    std::string text;
    if (ReadWholeFile(path, text, 1 << 20) != TWholeFileStatus::Ok || text.empty())
        GTEST_SKIP() << "no readable " << path;
    ASSERT_EQ(std::filesystem::file_size(path), 0u) << "the kernel now gives it a size";
    const size_t n = text.size();
    const struct {
        size_t limit;
        TWholeFileStatus status;
    } cases[] = {
        {n - 1, TWholeFileStatus::TooLarge},
        {n, TWholeFileStatus::Ok},
        {n + 1, TWholeFileStatus::Ok},
        {0, TWholeFileStatus::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        std::string bytes(n + 64, '\0');  // a zeroed buffer with room for the file
        bytes.clear();
        const char* const buffer = bytes.data();
        const size_t room = bytes.capacity();
        ASSERT_EQ(ReadWholeFile(path, bytes, c.limit), c.status);
        if (c.status == TWholeFileStatus::Ok) {
            EXPECT_EQ(bytes, text);
            continue;
        }
        EXPECT_TRUE(bytes.empty());
        // The read went into the caller's buffer, which holds nothing of the file now (up
        // to its capacity, as ZeroString wipes it).
        ASSERT_EQ(bytes.data(), buffer);
        ASSERT_EQ(bytes.capacity(), room);
        EXPECT_EQ(std::string_view(buffer, room).find_first_not_of('\0'), std::string_view::npos);
    }
}

TEST(WholeFile, OtherKindsOfFileAreNeverRead) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    TSocketFile socket(dir.path() / "socket");
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero");
    const struct {
        std::filesystem::path path;
        TWholeFileStatus status;
        int error;
    } cases[] = {
        {dir.path() / "folder", TWholeFileStatus::NotRegular, 0},
        {dir.path() / "socket", TWholeFileStatus::CannotOpen, ENXIO},  // a socket cannot be opened
        {"/dev/zero", TWholeFileStatus::Device, 0},
        {dir.path() / "zero", TWholeFileStatus::Device, 0},
        {"/dev/null", TWholeFileStatus::Device, 0},
    };
    for (const auto& c : cases) {
        TReadWatch watch;
        std::string bytes = "stale";
        int error = -1;
        EXPECT_EQ(ReadWholeFile(c.path, bytes, 1 << 20, &error), c.status) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_TRUE(bytes.empty()) << c.path;
    }
    // A FIFO without a writer: open() must not wait for one.
    TReadWatch watch(dir.path() / "fifo");
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(dir.path() / "fifo", bytes, 1 << 20), TWholeFileStatus::NotRegular);
    EXPECT_FALSE(watch.Hung()) << "the read waited for a writer";
}

// A write replaces the old file, and the folder is synced once, after the rename (the
// file already holds the new content then), for a file named with or without a folder.
// A failing folder sync is reported, as the new name may not survive a power cut, though
// the content is in place; EINVAL (a file system that cannot sync folders) is no failure.
// No temporary is left in any case, and the file has mode 0600.
TEST(WholeFile, TheFolderIsSyncedAfterTheRename) {
    const struct {
        bool bare;  // the file named without a folder, in the working folder
        int failure;
        TWriteFileStatus status;
        int error;
    } cases[] = {
        {false, 0, TWriteFileStatus::Ok, 0},
        {true, 0, TWriteFileStatus::Ok, 0},
        {false, EIO, TWriteFileStatus::CannotWrite, EIO},
        {false, EINVAL, TWriteFileStatus::Ok, 0},
    };
    const std::string content = "new content";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bare " << c.bare << ", failure " << c.failure);
        TempDir dir;
        std::ofstream(dir.path() / "key.txt") << "old";
        std::optional<TWorkingFolder> working;
        if (c.bare) working.emplace(dir.path());
        const std::filesystem::path path = c.bare ? std::filesystem::path("key.txt") : dir.path() / "key.txt";
        TProbeFolderSync probe(path, c.failure);
        int error = -1;
        EXPECT_EQ(WriteWholeFile(path, content.data(), content.size(), &error), c.status);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(TFolderSyncProbe::Calls, 1);
        EXPECT_TRUE(TFolderSyncProbe::InFolder);
        EXPECT_EQ(TFolderSyncProbe::Seen, content) << "the folder was synced before the rename";
        std::string bytes;
        EXPECT_EQ(ReadWholeFile(dir.path() / "key.txt", bytes), TWholeFileStatus::Ok);
        EXPECT_EQ(bytes, content);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "a temporary is left";
        EXPECT_EQ(std::filesystem::status(dir.path() / "key.txt").permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}
