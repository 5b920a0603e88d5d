// Whole text files: line splitting, byte-order marks, CR LF writing, atomic replacement.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/ProcessSignals.h"
#include "security/core/TextFile.h"
#include "tests/support/RawFile.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

// The names of the folder's direct entries are returned sorted, because directory_iterator gives
// no fixed order. This lets tests compare folder contents as exact lists.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// CR LF, a lone LF and a lone CR each end a line, and a final break adds no empty line. So
// "a\n\rb" gives three lines, and "a\r\r\n" gives "a" and "". A failing case is identified by the
// size of its text.
TEST(TextFile, SplitsAtCrLfLfOrCrWithoutAFinalEmptyLine) {
    struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR: two breaks
        {"a\r\r\n", {"a", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text.size();
}

// The same file is rewritten for each case: plain bytes, UTF-8 with its mark, and UTF-16 little-
// and big-endian with their marks. Lines always come back as UTF-8 without the mark, so the
// UTF-16LE unit C4 00 reads back as the two bytes C3 84.
TEST(TextFile, ByteOrderMarksSelectTheEncoding) {
    TempDir dir;
    auto path = dir.path() / "f.txt";
    struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"AB\r\ncd\r\n", {"AB", "cd"}},
        {"\xEF\xBB\xBF"
         "AB\r\ncd\r\n",
         {"AB", "cd"}},
        {std::string("\xFF\xFE"
                     "A\0B\0\r\0\n\0\xC4\0",
                     12),
         {"AB", "\xC3\x84"}},
        {std::string("\xFE\xFF\0A\0B\0\n\0c", 10), {"AB", "c"}},
    };
    for (const auto& c : cases) {
        WriteRaw(path, c.bytes);
        EXPECT_EQ(ReadTextFileLines(path), c.lines);
    }
    // A missing file raises EFileError instead of giving an empty list.
    EXPECT_THROW(ReadTextFileLines(dir.path() / "missing.txt"), EFileError);
}

// CR LF follows every line, the last one too, so three lines give "first\r\n\r\nthird\r\n", and an
// empty list gives an empty file. The result must carry only owner read and write permission and
// be the folder's only entry.
TEST(TextFile, WritesCrLfAfterEveryLineAndReadsItBack) {
    TempDir dir;
    auto path = dir.path() / "keys.orv";
    WriteTextFileLines(path, {"first", "", "third"});
    EXPECT_EQ(ReadRaw(path), "first\r\n\r\nthird\r\n");
    EXPECT_EQ(ReadTextFileLines(path), (Lines{"first", "", "third"}));
    WriteTextFileLines(path, {});
    EXPECT_EQ(ReadRaw(path), "");
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Nothing but the target is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Saving through a symbolic link must change the target's content while the link stays a link.
TEST(TextFile, ALinkIsFollowed) {
    TempDir dir;
    auto target = dir.path() / "real.orv";
    auto link = dir.path() / "link.orv";
    WriteTextFileLines(target, {"old"});
    std::filesystem::create_symlink(target, link);
    WriteTextFileLines(link, {"new"});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadRaw(target), "new\r\n");
}

TEST(TextFile, AFailedWriteLeavesTheOldFileIntact) {
    TempDir dir;
    auto path = dir.path() / "keys.orv";
    WriteTextFileLines(path, {"old content"});
    // A file-size limit makes the write fail half-way (works for any user, root too).
    auto old = std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ was ignored just above, so going past RLIMIT_FSIZE makes the write fail with an
    // error instead of killing the test process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised back to the saved value. 64 bytes cannot
    // hold the 1000-character line.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    bool threw = false;
    try {
        WriteTextFileLines(path, {std::string(1000, 'X'), "more"});
    } catch (const EFileError&) {
        threw = true;
    }
    // The limit and the handler are restored before any expectation, so a failed check cannot
    // leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old);
    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadRaw(path), "old content\r\n");
    // Exactly one entry means the target alone: the failed save left no temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // A folder that does not exist: an error, nothing created.
    EXPECT_THROW(WriteTextFileLines(dir.path() / "no" / "such.orv", {"x"}), EFileError);
}

// Each case fails at a different step. The expected text is "Cannot create file" or "Cannot write
// file", then the quoted path, then the system's text for the errno: EISDIR for a non-empty folder
// in the target's place, ENOTDIR for a plain file used as a folder, and EFBIG for the size limit.
TEST(TextFile, EachFailedStepOfASaveSaysWhatFailedAndLeavesNoTemporary) {
    TempDir dir;
    // A folder holding a file where the target goes: the rename fails.
    const auto folder = dir.path() / "folder.orv";
    std::filesystem::create_directory(folder);
    WriteRaw(folder / "keep", "x");
    // A plain file as a folder of the path: the temporary cannot be created.
    const auto plain = dir.path() / "plain";
    WriteRaw(plain, "plain");
    // A file-size limit: writing the temporary fails half-way (for root too).
    const auto limited = dir.path() / "limited.orv";
    WriteRaw(limited, "old content\r\n");
    struct {
        std::filesystem::path path;
        std::string message;
        bool sizeLimit;
    } cases[] = {
        {folder, "Cannot create file \"" + folder.string() + "\". " + std::strerror(EISDIR), false},
        {plain / "keys.orv", "Cannot create file \"" + (plain / "keys.orv").string() + "\". " + std::strerror(ENOTDIR),
         false},
        {limited, "Cannot write file \"" + limited.string() + "\". " + std::strerror(EFBIG), true},
    };
    // The size limit is applied only in the case that needs it. If no exception is thrown, message
    // stays empty and the comparison fails.
    for (const auto& c : cases) {
        auto old = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (c.sizeLimit) {
            rlimit small = saved;
            small.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        std::string message;
        try {
            WriteTextFileLines(c.path, {std::string(1000, 'X')});
        } catch (const EFileError& error) {
            message = error.what();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old);
        EXPECT_EQ(message, c.message);
    }
    // Afterwards the folders hold exactly the prepared entries, and both prepared files keep their
    // old content, so no failed step created, removed or overwrote anything.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder.orv", "limited.orv", "plain"}));
    EXPECT_EQ(Names(folder), std::vector<std::string>{"keep"});
    EXPECT_EQ(ReadRaw(limited), "old content\r\n");
    EXPECT_EQ(ReadRaw(plain), "plain");
}

// The child restores the default action for SIGXFSZ and sets both limits to 64, so the signal
// kills it partway through the save. _exit(0) is reached only if no signal arrived, and the
// parent's WIFSIGNALED check rejects that outcome.
TEST(TextFile, TemporariesOfAnInterruptedSaveAreRemovedByTheNextSave) {
    TempDir dir;
    auto path = dir.path() / "keys.orv";
    WriteTextFileLines(path, {"old content"});
    // A save killed half-way (here by the file-size signal) leaves its temporary behind.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{64, 64};
        setrlimit(RLIMIT_FSIZE, &small);
        try {
            WriteTextFileLines(path, {std::string(1000, 'X')});
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    // Two names means the target and the one temporary the killed save left behind.
    ASSERT_EQ(Names(dir.path()).size(), 2u);

    // Only regular files of this user named like our temporaries of this file go.
    const auto stale = [&](const char* suffix) { return dir.path() / ("keys.orv.tmp-" + std::string(suffix)); };
    // Only this six-character suffix of letters and digits, on a regular file owned by the user
    // and named after keys.orv, counts as a leftover. The entries that follow each break one
    // condition: five or seven characters, an underscore, another file's prefix, a link, a folder,
    // and, only when running as root, another owner's id.
    WriteRaw(stale("aB3dE9"), "x");
    WriteRaw(stale("ABCDE"), "too short");
    WriteRaw(stale("ABCDEFG"), "too long");
    WriteRaw(stale("ABC_EF"), "not mkstemp's letters");
    WriteRaw(dir.path() / "other.orv.tmp-ABCDEF", "another file's");
    WriteRaw(dir.path() / "target", "linked to");
    std::filesystem::create_symlink(dir.path() / "target", stale("LINK01"));
    std::filesystem::create_directory(stale("DIR001"));
    const bool root = ::geteuid() == 0;
    if (root) {
        WriteRaw(stale("NOBODY"), "another user's");
        ASSERT_EQ(::chown(stale("NOBODY").c_str(), 65534, 65534), 0);
    }

    // This save must replace the content and also remove the killed child's temporary and aB3dE9,
    // keeping every other prepared entry.
    WriteTextFileLines(path, {"new content"});
    EXPECT_EQ(ReadRaw(path), "new content\r\n");
    std::vector<std::string> expected{"keys.orv",
                                      "keys.orv.tmp-ABCDE",
                                      "keys.orv.tmp-ABCDEFG",
                                      "keys.orv.tmp-ABC_EF",
                                      "keys.orv.tmp-DIR001",
                                      "keys.orv.tmp-LINK01",
                                      "other.orv.tmp-ABCDEF",
                                      "target"};
    if (root) expected.push_back("keys.orv.tmp-NOBODY");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected);
    // The link's target keeps its content, so the cleanup never reached through the link.
    EXPECT_EQ(ReadRaw(dir.path() / "target"), "linked to");
}

// The child behaves as the application does at startup: it restores the default signal action and
// then calls zd::IgnoreFileSizeSignal. Its exit code tells the parent what happened: 0 means
// EFileError carried the EFBIG text, 2 means some other message, 3 means nothing was thrown. Death
// by signal fails the WIFEXITED check.
TEST(TextFile, AFileSizeLimitFailsTheWriteLikeAnyOtherError) {
    TempDir dir;
    auto path = dir.path() / "keys.orv";
    WriteTextFileLines(path, {"old content"});
    // In a child process, as the application starts: the limit must not kill it.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        zd::IgnoreFileSizeSignal();
        rlimit small{64, 64};
        setrlimit(RLIMIT_FSIZE, &small);
        try {
            WriteTextFileLines(path, {std::string(1000, 'X')});
        } catch (const EFileError& error) {
            ::_exit(std::string(error.what()).find("File too large") != std::string::npos ? 0 : 2);
        }
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadRaw(path), "old content\r\n");
    // Only the target remains, with its old content, so the failed write left no temporary.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"keys.orv"});
}

// The same three lines are written in each encoding. The UTF-16 forms show U+1F600 as the
// surrogate pair D83D DE00 and the invalid byte FF as U+FFFD. Because of that, only the first two
// lines are compared after reading back.
TEST(TextFile, WritesBackInTheEncodingItWasReadIn) {
    TempDir dir;
    auto path = dir.path() / "f.txt";
    // U+00C4, U+1F600 (a surrogate pair in UTF-16) and an invalid UTF-8 byte.
    Lines lines = {"A\xC3\x84", "\xF0\x9F\x98\x80", "x\xFFy"};
    struct {
        TTextEncoding encoding;
        std::string bytes;
    } cases[] = {
        {TTextEncoding::Plain, "A\xC3\x84\r\n\xF0\x9F\x98\x80\r\nx\xFFy\r\n"},
        {TTextEncoding::Utf8Bom,
         "\xEF\xBB\xBF"
         "A\xC3\x84\r\n\xF0\x9F\x98\x80\r\nx\xFFy\r\n"},
        {TTextEncoding::Utf16LE, std::string("\xFF\xFE"
                                             "A\0\xC4\0\r\0\n\0\x3D\xD8\x00\xDE\r\0\n\0x\0\xFD\xFFy\0\r\0\n\0",
                                             28)},
        {TTextEncoding::Utf16BE, std::string("\xFE\xFF"
                                             "\0A"
                                             "\0\xC4"
                                             "\0\r\0\n"
                                             "\xD8\x3D\xDE\x00"
                                             "\0\r\0\n"
                                             "\0x"
                                             "\xFF\xFD"
                                             "\0y"
                                             "\0\r\0\n",
                                             28)},
    };
    for (const auto& c : cases) {
        WriteTextFileLines(path, lines, c.encoding);
        EXPECT_EQ(ReadRaw(path), c.bytes) << static_cast<int>(c.encoding);
        // ReadTextFileLines reports the encoding it detected through this out-parameter, and it
        // must equal the one used for writing.
        TTextEncoding read = TTextEncoding::Plain;
        Lines back = ReadTextFileLines(path, read);
        EXPECT_EQ(read, c.encoding);
        EXPECT_EQ(back[0], lines[0]);
        EXPECT_EQ(back[1], lines[1]);
    }
}
