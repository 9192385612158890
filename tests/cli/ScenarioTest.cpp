// End-to-end runs of sarvello-cli, one folder per scenario under scenarios/,
// each as tests/README.md describes it; tests/cli/regenerate-scenarios writes
// the expected results again from the built program. The folders are found
// when the program runs: a folder without its expected results fails.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/jet/JetWriter.h"

namespace fs = std::filesystem;
// POSIX leaves the declaration of environ to the program; run() passes it to posix_spawn so the
// child inherits this process's environment.
extern char** environ;

namespace {

const fs::path SCENARIOS = fs::path(SARVELLO_SOURCE_DIR) / "tests/cli/scenarios";
const fs::path FIXTURES = fs::path(SARVELLO_SOURCE_DIR) / "tests/fixtures";

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, so a missing expected/stdout or expected/stderr means that nothing may be printed
// there.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A missing file gives no lines, which is what makes make-dirs and args optional in a scenario.
std::vector<std::string> readLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each replacement searches again from the start of the text, so a value must not contain its own
// placeholder: the loop would never end.
std::string substitute(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values)
        for (std::size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, name.size(), value);
    return text;
}

// Runs the program with stdout and stderr sent to files; returns the exit status.
int run(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // cast is there because posix_spawn takes char* const[].
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as stdin, a read sees end of file at once instead of waiting on whoever runs
    // the tests.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // Follows the shell's convention for a death by signal: signal 11 gives 128 + 11 = 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Maps name to content for the regular files directly in the folder; subfolders are neither
// entered nor listed. A folder that does not exist counts as empty, so a scenario without
// expected/files expects no files.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().filename()] = readFile(entry.path());
    return files;
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, MatchesExpectedOutput) {
    const fs::path scenario = SCENARIOS / GetParam();
    const fs::path work = fs::path(::testing::TempDir()) /
                          ("sarvello-scenario-" + GetParam() + "-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "out");
    const fs::path database = work / "vimo.mdb";
    // The first source found wins; database.fixture holds on its first line the name of a file
    // under FIXTURES. With none of the three, {DB} names a file that does not exist.
    if (fs::exists(scenario / "database.fixture"))
        jet::writeDatabase(nlohmann::json::parse(
                               readFile(FIXTURES / readLines(scenario / "database.fixture").at(0))),
                           database);
    else if (fs::exists(scenario / "database.json"))
        jet::writeDatabase(nlohmann::json::parse(readFile(scenario / "database.json")), database);
    else if (fs::exists(scenario / "database.raw"))
        fs::copy_file(scenario / "database.raw", database);

    // The same values fill in the arguments and the expected output, so expected texts can mention
    // paths that change with every run.
    const std::map<std::string, std::string> values = {{"{DB}", database.string()},
                                                       {"{OUT}", (work / "out").string()}};
    for (const auto& dir : readLines(scenario / "make-dirs"))
        fs::create_directories(work / "out" / dir);
    // Files given here also count as written below, so those still in the top folder after the run
    // must appear in expected/files.
    if (fs::exists(scenario / "given"))
        fs::copy(scenario / "given", work / "out", fs::copy_options::recursive);
    std::vector<std::string> args = {SARVELLO_CLI};
    // One line is one argument, spaces included, as no shell splits it.
    for (const auto& line : readLines(scenario / "args")) args.push_back(substitute(line, values));

    const int status = run(args, work / "stdout", work / "stderr");
    const fs::path expected = scenario / "expected";
    ASSERT_TRUE(fs::is_regular_file(expected / "status"))
        << GetParam() << " has no expected results: write them with tests/cli/regenerate-scenarios";
    EXPECT_EQ(std::to_string(status), readLines(expected / "status").at(0));
    EXPECT_EQ(readFile(work / "stdout"), substitute(readFile(expected / "stdout"), values));
    EXPECT_EQ(readFile(work / "stderr"), substitute(readFile(expected / "stderr"), values));

    auto written = filesIn(work / "out");
    auto wanted = filesIn(expected / "files");
    for (const auto& [name, bytes] : wanted) {
        // Stops before written[name], which would otherwise insert an empty entry for a missing
        // file.
        ASSERT_TRUE(written.count(name)) << name << " was not written";
        EXPECT_TRUE(written[name] == bytes) << name << " differs from the expected file";
    }
    for (const auto& [name, bytes] : written)
        EXPECT_TRUE(wanted.count(name)) << name << " was written but not expected";
    // Not reached when an ASSERT fails, so the work folder then stays behind for inspection.
    fs::remove_all(work);
}

// The folders found as the program starts, or the one that SARVELLO_SCENARIO
// names (ctest runs each folder so, listing them as it starts).
std::vector<std::string> scenarioNames() {
    if (const char* one = std::getenv("SARVELLO_SCENARIO")) return {one};
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SCENARIOS))
        if (entry.is_directory()) names.push_back(entry.path().filename());
    // Directory iteration has no defined order; sorting keeps the order of the tests stable.
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cli, Scenario, ::testing::ValuesIn(scenarioNames()), [](const auto& info) {
    std::string name = info.param;
    // GoogleTest accepts only letters, digits and underscores here, so "a-b" becomes "a_b"; folder
    // names must still differ after this, as test names must be unique.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
