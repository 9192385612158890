// The progress line appears only when stderr is a terminal, and not with --quiet.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/jet/JetWriter.h"

namespace fs = std::filesystem;

namespace {

// Runs the program with stderr on a pseudo-terminal; returns what it printed there.
std::string stderrOnTerminal(std::vector<std::string> args) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "(no pty)";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(slave, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(slave);
    std::string seen;
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child has closed its side
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    waitpid(pid, nullptr, 0);
    return seen;
}

class ProgressLine : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each case runs as its own process, possibly at the same time as the other.
        work_ = fs::path(::testing::TempDir()) /
                ("sarvello-progress-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "-" + std::to_string(getpid()));
        fs::remove_all(work_);
        fs::create_directories(work_ / "out");
        std::ifstream in(fs::path(SARVELLO_SOURCE_DIR) / "tests/fixtures/timetable.json");
        jet::writeDatabase(nlohmann::json::parse(in), work_ / "vimo.mdb");
    }
    std::vector<std::string> command(bool quiet) const {
        std::vector<std::string> args = {SARVELLO_CLI,
                                         (work_ / "vimo.mdb").string(),
                                         (work_ / "out").string(),
                                         "--include-non-passenger",
                                         "--creation-date",
                                         "20101201"};
        if (quiet) args.push_back("--quiet");
        return args;
    }
    void TearDown() override { fs::remove_all(work_); }
    fs::path work_;
};

TEST_F(ProgressLine, ShowsCaptionAndPercentageOnATerminal) {
    const std::string seen = stderrOnTerminal(command(false));
    EXPECT_NE(seen.find("\r\033[KEstrazione intestazione treni 100%"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\r\033[KGenerazione LV_PERIOD.TXT 100%"), std::string::npos);
    // The line is cleared before the final message, which stands on its own lines.
    EXPECT_NE(seen.find("\r\033[KLa generazione della comunicazione"), std::string::npos);
}

TEST_F(ProgressLine, QuietShowsOnlyTheMessages) {
    const std::string seen = stderrOnTerminal(command(true));
    EXPECT_EQ(seen.find('%'), std::string::npos) << seen;
    EXPECT_EQ(seen.find("La generazione della comunicazione"), 0u) << seen;
}

}  // namespace
