// The real sarvello-cli interrupted at a moment it is held at (a stop point
// of its own), and writing to a terminal that fails: a standard error whose
// reader went away, a standard output on a full disk. Whatever happens, the
// folder holds one whole communication and nothing of the run's own, the
// interrupt's notice says what is true, and a write that failed fails the run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "tests/robustness/CliProcess.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;
// Some sixty trains: enough for a later file to pass a limit the first
// ones keep within.
class RunEdges : public ConvertedTimetable<60> {
  protected:
    static std::vector<std::string> conversion(const fs::path& out) {
        return {database_->string(), out.string(),      "--include-non-passenger",
                "--quiet",           "--creation-date", "20260115"};
    }

    fs::path oldFolder() const { return ConvertedTimetable::oldFolder(work_); }

    // A file for the child's standard error.
    int errorFile() const {
        return ::open((work_.path() / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::string errors() const { return readBytes(work_.path() / "stderr.txt"); }

    TempFolder work_;
};

// Held at a moment, sent a signal there: the notice says what the folder
// holds, and nothing of the run's own is left in it.
TEST_F(RunEdges, AnInterruptSaysWhatTheFolderHolds) {
    const struct {
        const char* stopAt;
        bool report;
        int signal;
        std::string notice;
        bool communicationWritten;
    } cases[] = {
        // The libraries' output is dropped meanwhile; the notice is not.
        {"reading-database", false, SIGINT,
         "sarvello-cli: interrotto; la cartella di uscita è come prima.\n", false},
        {"reading-database", true, SIGTERM,
         "sarvello-cli: interrotto; la cartella di uscita è come prima.\n", false},
        {"communication-placed", false, SIGINT,
         "sarvello-cli: interrotto; la comunicazione è stata scritta.\n", true},
        {"communication-placed", true, SIGHUP,
         "sarvello-cli: interrotto; la comunicazione è stata scritta, il resoconto no.\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stopAt) + (c.report ? " with --report" : ""));
        const fs::path out = oldFolder();
        const fs::path report = work_.path() / "resoconto.json";
        CliStart start{.args = conversion(out),
                       .err = errorFile(),
                       .faultPoint = "stop:1:" + std::string(c.stopAt)};
        if (c.report) start.args.insert(start.args.end(), {"--report", report.string()});
        const pid_t pid = spawnCli(start);
        ::close(start.err);
        const CliRun run{.pid = pid, .errors = {}};
        ASSERT_TRUE(run.waitUntilStopped()) << c.stopAt;
        ::kill(pid, c.signal);
        ::kill(pid, SIGCONT);
        EXPECT_EQ(exitStatusOf(pid), 128 + c.signal);
        EXPECT_TRUE(errors().ends_with(c.notice)) << errors();
        EXPECT_TRUE(filesUnder(out) == (c.communicationWritten ? *fresh_ : *old_));
        EXPECT_EQ(entriesOf(out), communicationFileSet());
        EXPECT_FALSE(fs::exists(report));
        fs::remove_all(out);
    }
}

// Held at each step of putting the files in place in turn (the commit's
// record, each exchange of names, each flush), until the run passes them
// all: at every one the notice says what the folder then holds, the old
// communication or the new one, whole.
TEST_F(RunEdges, AnInterruptAtEachStepOfTheCommitSaysWhatTheFolderHolds) {
    const std::string unchanged = "sarvello-cli: interrotto; la cartella di uscita è come prima.\n";
    const std::string written = "sarvello-cli: interrotto; la comunicazione è stata scritta.\n";
    int before = 0, after = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const fs::path out = oldFolder();
        CliStart start{.args = conversion(out), .err = errorFile()};
        start.faultPoint = "stop:" + std::to_string(step) + ":commit";
        const pid_t pid = spawnCli(start);
        ::close(start.err);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        if (!WIFSTOPPED(status)) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            break;  // past the last step
        }
        ::kill(pid, SIGINT);
        ::kill(pid, SIGCONT);
        EXPECT_EQ(exitStatusOf(pid), 128 + SIGINT);
        const bool placed = errors().ends_with(written);
        EXPECT_TRUE(placed || errors().ends_with(unchanged)) << errors();
        EXPECT_TRUE(filesUnder(out) == (placed ? *fresh_ : *old_));
        EXPECT_EQ(entriesOf(out), communicationFileSet());
        ++(placed ? after : before);
        fs::remove_all(out);
    }
    // Steps on both sides of the moment the new files take the old ones' place.
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
}

// A standard error whose reader went away: the run does not die by SIGPIPE
// on its first message, it ends by its own path, cleans up and fails.
TEST_F(RunEdges, AStandardErrorWithoutReaderFailsTheRunAndLeavesNothingBehind) {
    const struct {
        const char* name;
        rlim_t fileSizeLimit;  // a writer fails past it, and says so
        bool communicationWritten;
    } cases[] = {
        {"a writer fails", 64 * 1024, false},
        {"the conversion succeeds", RLIM_INFINITY, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = oldFolder();
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        CliStart start{.args = conversion(out), .err = ends[1], .fileSizeLimit = c.fileSizeLimit};
        // Without --quiet the success message is written too.
        start.args.erase(std::find(start.args.begin(), start.args.end(), "--quiet"));
        const pid_t pid = spawnCli(start);
        ::close(ends[1]);
        EXPECT_EQ(exitStatusOf(pid), 1);
        EXPECT_TRUE(filesUnder(out) == (c.communicationWritten ? *fresh_ : *old_));
        EXPECT_EQ(entriesOf(out), communicationFileSet());
        fs::remove_all(out);
    }
}

// What is printed on a full disk: the run fails and says so, as any other
// failed write.
TEST_F(RunEdges, AStandardOutputThatCannotBeWrittenFailsTheRun) {
    const fs::path checked = folder_->path() / "fresh";
    const std::vector<std::string> commands[] = {
        {"--help"},
        {"--version"},
        {"--list-categories", database_->string()},
        {"--check", checked.string()},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front());
        const int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        const CliStart start{.args = args, .out = full, .err = errorFile()};
        const pid_t pid = spawnCli(start);
        ::close(full);
        ::close(start.err);
        EXPECT_EQ(exitStatusOf(pid), 1);
        EXPECT_EQ(errors(), "sarvello-cli: impossibile scrivere l'uscita: il disco è pieno\n");
    }
}

}  // namespace
}  // namespace sarvello::testing
