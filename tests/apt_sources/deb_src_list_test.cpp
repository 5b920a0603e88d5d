// .ci/deb_src_list.py turns the machine's apt sources into the deb-src entries that
// ./dev.sh test fetches cpp-httplib's Debian source with. Each folder of data/ is an apt
// configuration (sources.list and sources.list.d/) with the list it must give
// (expected.sources), or none when no deb or deb-src entry is configured.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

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

CommandRun Convert(const fs::path& list, const fs::path& parts) {
    return RunCommand("/usr/bin/python3 " ZD_SOURCE_DIR "/.ci/deb_src_list.py " + Quoted(list) + " " + Quoted(parts));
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

// The same targets as source indexes ("deb-src URI SUITE COMPONENT").
std::set<std::string> AsSourceTargets(const std::set<std::string>& targets) {
    std::set<std::string> sources;
    for (const std::string& target : targets) sources.insert("deb-src" + target.substr(target.find(' ')));
    return sources;
}

class DebSrcList : public testing::TestWithParam<const char*> {
protected:
    fs::path Case() const { return fs::path(ZD_TEST_DATA_DIR) / GetParam(); }
};

// one_line: options in brackets (signed-by and trusted kept; arch and lang, which choose
// binary indexes, left out), comments after "#" outside the brackets, a flat repository;
// one_line_with_deb_src: deb-src entries already configured are written once; deb822:
// comments inside a stanza, several types, URIs and suites, continuation lines,
// "Enabled: no", an inline key; ignored_files: only the names apt reads (".list",
// ".sources"), in apt's order.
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
                         testing::Values("one_line", "one_line_with_deb_src", "deb822", "ignored_files"));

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

}  // namespace
