// Every file read whole (key file, token list, "H.dat", settings.ini) with a FIFO, a
// folder or an endless device (/dev/zero) where the file should be: each reader returns
// at once with what it gives for a file it cannot read (for the device, what it gives
// for a file too large), and never waits for a FIFO's writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "chains/evm/TokenFiles.h"
#include "platform/DataDir.h"
#include "platform/Settings.h"
#include "security/core/KeyFile.h"
#include "security/core/PasswordStore.h"
#include "security/core/TextFile.h"
#include "tests/support/ReadWatch.h"
#include "tests/support/TempDir.h"

namespace {

using Path = std::filesystem::path;
using Text = std::function<std::string(const Path&)>;

// The message of what f raised, or "read" when it returned.
std::string Outcome(const std::function<void()>& f) {
    try {
        f();
        return "read";
    } catch (const std::exception& e) {
        return e.what();
    }
}

struct TReader {
    const char* name;
    std::function<Path()> path;  // where the reader looks
    Text read;                   // what it makes of the file there
    Text cannotRead, tooLarge;   // what it makes of a file it cannot read, and of one too large
};

enum class TKind { Fifo, Folder, Device };

}  // namespace

TEST(WholeFileReaders, AFifoAFolderOrADeviceReturnsAtOnceUnread) {
    TempDir home;
    ScopedEnv env("ZAVIRUDUZA_HOME", home.path().string());
    zd::Settings::Instance().Reload();
    const Text cannotRead = [](const Path& p) { return "Cannot read file \"" + p.string() + "\"."; };
    const TReader readers[] = {
        {"key file", [&] { return home.path() / "keys.orv"; },
         [](const Path& p) { return Outcome([&] { ReadKeyFileLines(p); }); }, cannotRead,
         [](const Path& p) {
             return FileTooLargeMessage(p, "a key file", "4 MiB; 999 keys take less than 1 MiB") +
                    " Nothing was loaded.";
         }},
        {"token list", [] { return *TokenFilePath(kTokenItemEthereum); },
         [](const Path& p) { return Outcome([&] { ReadTokenFile(p); }); }, cannotRead,
         [](const Path& p) { return FileTooLargeMessage(p, "a token list", "4 MiB") + " Nothing was read."; }},
        // "H.dat": refused with no message (the entry window then says the password is
        // wrong), or with the message naming a file too large.
        {"password file", [] { return PasswordFilePath(); },
         [](const Path&) {
             std::string salt = "x", hash = "y", problem = "stale";
             if (LoadSaltAndHash(salt, hash, &problem)) return std::string("loaded");
             return salt.empty() && hash.empty() ? "refused: " + problem : "refused, outputs kept";
         },
         [](const Path&) { return std::string("refused: "); },
         [](const Path& p) {
             return "refused: " + FileTooLargeMessage(p, "the password file", "64 KiB") + " It cannot be read.";
         }},
        // settings.ini: any file that cannot be read leaves the built-in values.
        {"settings", [] { return zd::SettingsDir() / "settings.ini"; },
         [](const Path&) {
             zd::Settings::Instance().Reload();
             return zd::Settings::Instance().GetString("product_url", "built-in values");
         },
         [](const Path&) { return std::string("built-in values"); },
         [](const Path&) { return std::string("built-in values"); }},
    };
    for (const TReader& reader : readers) {
        for (TKind kind : {TKind::Fifo, TKind::Folder, TKind::Device}) {
            const Path path = reader.path();
            SCOPED_TRACE(std::string(reader.name) + " " + path.string() + " as " +
                         (kind == TKind::Fifo     ? "FIFO"
                          : kind == TKind::Folder ? "folder"
                                                  : "/dev/zero"));
            std::optional<TReadWatch> watch;
            if (kind == TKind::Fifo) {
                watch.emplace(path);
            } else {
                if (kind == TKind::Folder) std::filesystem::create_directory(path);
                else std::filesystem::create_symlink("/dev/zero", path);
                watch.emplace();
            }
            const std::string got = reader.read(path);
            EXPECT_FALSE(watch->Hung()) << "the read waited for the FIFO's writer";
            EXPECT_EQ(got, kind == TKind::Device ? reader.tooLarge(path) : reader.cannotRead(path));
            std::filesystem::remove(path);
        }
    }
    zd::Settings::Instance().Reload();
}
