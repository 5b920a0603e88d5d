// .ci/deb_src_list.py turns the machine's apt sources into the deb-src entries that
// ./dev.sh test fetches cpp-httplib's Debian source with. Each folder of data/ is an apt
// configuration (sources.list and sources.list.d/) with the list it must give
// (expected.sources), or none when no deb or deb-src entry is configured.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct CommandRun {
    std::string output;
    int exit = -1;
};

// Runs a shell command; its standard output and exit code.
CommandRun RunCommand(const std::string& command) {
    CommandRun run;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
        int status = ::pclose(pipe);
        if (status != -1 && WIFEXITED(status)) run.exit = WEXITSTATUS(status);
    }
    return run;
}

std::string Quoted(const fs::path& path) { return std::string("'").append(path.string()).append("'"); }

// Standard output as under a UTF-8 locale, where Python refuses to write text that is not
// UTF-8; redirect (say "2>&1") is added to the command.
CommandRun Convert(const fs::path& list, const fs::path& parts, const std::string& redirect = "") {
    return RunCommand("PYTHONIOENCODING=utf-8:strict /usr/bin/python3 " ZD_SOURCE_DIR "/.ci/deb_src_list.py " +
                      Quoted(list) + " " + Quoted(parts) + " " + redirect);
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What apt-get reads from a configuration: each index target as "TYPE URI SUITE COMPONENT".
std::set<std::string> AptTargets(const fs::path& list, const fs::path& parts, const fs::path& lists) {
    CommandRun run =
        RunCommand("apt-get -o Dir::Etc::SourceList=" + Quoted(list) + " -o Dir::Etc::SourceParts=" + Quoted(parts) +
                   " -o Dir::State::Lists=" + Quoted(lists) +
                   " indextargets --no-release-info --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)'");
    EXPECT_EQ(run.exit, 0) << "apt-get could not read " << list << " and " << parts;
    std::set<std::string> targets;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) targets.insert(line);
    return targets;
}

// The same targets as source indexes ("deb-src URI SUITE COMPONENT"), but for those on a
// disc ("cdrom:" addresses), which have none to fetch.
std::set<std::string> AsSourceTargets(const std::set<std::string>& targets) {
    std::set<std::string> sources;
    for (const std::string& target : targets) {
        std::string rest = target.substr(target.find(' '));
        std::string scheme = rest.substr(1, 6);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
        if (scheme != "cdrom:") sources.insert("deb-src" + rest);
    }
    return sources;
}

class DebSrcList : public testing::TestWithParam<const char*> {
protected:
    fs::path Case() const { return fs::path(ZD_TEST_DATA_DIR) / GetParam(); }
};

// one_line: options in brackets (signed-by and trusted kept; arch and lang, which choose
// binary indexes, left out), comments after "#" outside the brackets, a flat repository,
// a byte that is not UTF-8 copied as it is; one_line_with_deb_src: deb-src entries
// already configured are written once; deb822: comments inside a stanza, several types,
// URIs and suites, continuation lines, "Enabled: no", an inline key; blank_lines: a line
// of only blanks separates no stanzas (two stanzas joined by one are one, the later
// fields replacing the earlier); cdrom: entries on a disc left out, in either form;
// ignored_files: only the files apt reads (".list" and ".sources" names, ":" among their
// characters; no folder), in apt's order.
TEST_P(DebSrcList, GivesTheDebSrcEntryOfEveryConfiguredEntry) {
    CommandRun run = Convert(Case() / "sources.list", Case() / "sources.list.d");
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(run.output, FileText(Case() / "expected.sources"));
}

// apt-get reads the written list as deb-src indexes of the very addresses, suites and
// components that it reads from the fixture configuration.
TEST_P(DebSrcList, AptReadsTheSameIndexesAsSources) {
    TempDir dir;
    fs::create_directories(dir.path() / "parts");
    CommandRun run = Convert(Case() / "sources.list", Case() / "sources.list.d");
    std::ofstream(dir.path() / "parts" / "deb-src.sources", std::ios::binary) << run.output;
    std::set<std::string> configured =
        AptTargets(Case() / "sources.list", Case() / "sources.list.d", dir.path() / "lists");
    ASSERT_FALSE(configured.empty());
    EXPECT_EQ(AptTargets("/dev/null", dir.path() / "parts", dir.path() / "lists"), AsSourceTargets(configured));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DebSrcList,
                         testing::Values("one_line", "one_line_with_deb_src", "deb822", "blank_lines", "cdrom",
                                         "ignored_files"));

// Nothing configured, or every entry commented out, switched off or in a file apt does not
// read: no entry, and exit code 1, which ./dev.sh reads as "no source offers it".
TEST(DebSrcListNone, NoConfiguredEntryGivesNoList) {
    const fs::path empty = fs::path(ZD_TEST_DATA_DIR) / "empty";
    for (const auto& [list, parts] : {std::pair{empty / "sources.list", empty / "sources.list.d"},
                                      std::pair{empty / "absent.list", empty / "absent.d"}}) {
        CommandRun run = Convert(list, parts);
        EXPECT_EQ(run.exit, 1) << list;
        EXPECT_EQ(run.output, "") << list;
    }
}

// A configuration file that cannot be read (in ways that stop root too) is skipped, as apt
// skips it, with one line on standard error naming it; the other files' entries are
// written. Reading /proc/self/mem from its start fails (nothing is mapped there); a
// write-only file of /proc/sys refuses to open.
TEST(DebSrcListUnreadable, AFileThatCannotBeReadIsNamedAndSkipped) {
    const fs::path kept = fs::path(ZD_TEST_DATA_DIR) / "ignored_files" / "sources.list.d" / "kept.list";
    TempDir alone;
    fs::create_directories(alone.path() / "sources.list.d");
    fs::copy_file(kept, alone.path() / "sources.list.d" / "kept.list");
    const CommandRun expected = Convert(alone.path() / "sources.list", alone.path() / "sources.list.d");
    ASSERT_EQ(expected.exit, 0);
    std::vector<fs::path> unreadable{"/proc/self/mem"};
    if (fs::exists("/proc/sys/net/ipv4/route/flush")) unreadable.push_back("/proc/sys/net/ipv4/route/flush");
    for (const fs::path& target : unreadable) {
        for (const char* name : {"sources.list", "sources.list.d/broken.sources"}) {
            TempDir dir;
            fs::create_directories(dir.path() / "sources.list.d");
            fs::copy_file(kept, dir.path() / "sources.list.d" / "kept.list");
            fs::create_symlink(target, dir.path() / name);
            const fs::path errors = dir.path() / "errors";
            CommandRun run = Convert(dir.path() / "sources.list", dir.path() / "sources.list.d", "2>" + Quoted(errors));
            const std::string said = FileText(errors);
            EXPECT_EQ(run.exit, 0) << name << " -> " << target;
            EXPECT_EQ(run.output, expected.output) << name << " -> " << target;
            EXPECT_EQ(said.rfind("deb_src_list.py: cannot read " + (dir.path() / name).string() + ": ", 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}

}  // namespace
