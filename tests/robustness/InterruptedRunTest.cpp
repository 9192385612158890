// sarvello-cli stopped in the middle of a large conversion, and two runs into
// one folder at once. The folder holds an old communication before each case
// and, afterwards, either that one whole or the new one whole: an
// interrupted run leaves the old one and nothing of its own, a killed run's
// leftovers go with the next run, and the second of two runs is refused.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/robustness/RobustnessSupport.h"
#include "writers/OutputFolder.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Watches a folder for a name to appear in it.
class FolderWatch {
  public:
    explicit FolderWatch(const fs::path& folder) {
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
    }
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // True once name has been created; false when a minute passes first.
    bool waitFor(const std::string& name) {
        for (int waited = 0; waited < 600; ++waited) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name == event->name) return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

  private:
    int fd_ = -1;
};

struct CliRun {
    pid_t pid = -1;
    fs::path errors;

    // The exit status, or 128 + the signal that ended it; and what it wrote on stderr.
    int wait(std::string* stderrText = nullptr) const {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (stderrText) *stderrText = readBytes(errors);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// A national-scale timetable (a few thousand trains, enough for the writing
// to take a while), the communication a run writes from it and an older one.
class InterruptedRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        database_ = new fs::path(folder_->path() / "nazionale.mdb");
        jet::writeDatabase(generator::nationalTimetable(2000), *database_);
        fresh_ = new Files(converted("fresh"));
        // What the folder held before: each file unlike the new one.
        old_ = new Files(*fresh_);
        for (auto& [name, bytes] : *old_) bytes += "precedente\r\n";
    }
    static void TearDownTestSuite() {
        delete old_;
        delete fresh_;
        delete database_;
        delete folder_;
    }

    static Files converted(const char* name) {
        const fs::path out = folder_->path() / name;
        fs::create_directory(out);
        EXPECT_EQ(start(out).wait(), 0);
        return filesUnder(out);
    }

    // sarvello-cli converting into out, every train included, stderr kept;
    // the signals it is sent act as they do for a program started from a shell.
    static CliRun start(const fs::path& out, const char* creationDate = "20260115") {
        CliRun run;
        static int started = 0;
        run.errors = out.parent_path() / ("stderr-" + std::to_string(++started) + ".txt");
        std::vector<std::string> all = {
            SARVELLO_CLI, database_->string(), out.string(), "--include-non-passenger",
            "--quiet",    "--creation-date",   creationDate};
        run.pid = ::fork();
        if (run.pid == 0) {
            for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
            const int devNull = ::open("/dev/null", O_RDWR);
            const int err = ::open(run.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(err, 2);
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(SARVELLO_CLI, argv.data());
            ::_exit(127);
        }
        return run;
    }

    // Started, and caught up with once it creates the temporary of fileName.
    static CliRun startUntil(const fs::path& out, const char* fileName) {
        FolderWatch watch(out);
        const CliRun run = start(out);
        EXPECT_TRUE(watch.waitFor(fileName + std::string(TEMPORARY_SUFFIX))) << fileName;
        return run;
    }

    static fs::path oldFolder(const TempFolder& work) {
        const fs::path out = work.path() / "out";
        fs::create_directory(out);
        for (const auto& [name, bytes] : *old_) writeBytes(out / name, bytes);
        return out;
    }

    static inline TempFolder* folder_ = nullptr;
    static inline fs::path* database_ = nullptr;
    static inline Files* fresh_ = nullptr;
    static inline Files* old_ = nullptr;
};

TEST_F(InterruptedRun, TheCommunicationIsLargeEnough) {
    ASSERT_EQ(namesOf(*fresh_), communicationFileSet());
    EXPECT_GT(fresh_->at("LV_PERIOD.TXT").size(), 10'000'000u);
}

class Interrupt : public InterruptedRun, public ::testing::WithParamInterface<int> {};

// Stopped while the largest file is being written.
TEST_P(Interrupt, LeavesTheFolderAsItWas) {
    const int signal = GetParam();
    TempFolder work;
    const fs::path out = oldFolder(work);
    const CliRun run = startUntil(out, "LV_PERIOD.TXT");
    ::kill(run.pid, signal);
    std::string errors;
    EXPECT_EQ(run.wait(&errors), 128 + signal);
    EXPECT_TRUE(errors.ends_with("sarvello-cli: interrotto; la cartella di uscita è come prima.\n"))
        << errors;
    EXPECT_TRUE(filesUnder(out) == *old_);
    EXPECT_EQ(entriesOf(out), communicationFileSet());
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// SIGKILL leaves the temporaries and the lock file; the next run removes them
// and writes the whole communication.
TEST_F(InterruptedRun, AKilledRunsLeftoversGoWithTheNextRun) {
    TempFolder work;
    const fs::path out = oldFolder(work);
    const CliRun killed = startUntil(out, "LV_PERIOD.TXT");
    ::kill(killed.pid, SIGKILL);
    EXPECT_EQ(killed.wait(), 128 + SIGKILL);
    const std::set<std::string> left = entriesOf(out);
    EXPECT_TRUE(left.count("LV_DTORA.TXT" + std::string(TEMPORARY_SUFFIX)));
    EXPECT_TRUE(left.count(std::string(LOCK_FILE_NAME)));
    for (const auto& [name, bytes] : *old_) EXPECT_TRUE(readBytes(out / name) == bytes) << name;

    EXPECT_EQ(start(out).wait(), 0);
    EXPECT_TRUE(filesUnder(out) == *fresh_);
    EXPECT_EQ(entriesOf(out), communicationFileSet());
}

// The first run is held still while it writes, so that the second surely
// comes in the middle.
TEST_F(InterruptedRun, TwoRunsAtOnceTheSecondIsRefused) {
    TempFolder work;
    const fs::path out = oldFolder(work);
    const CliRun first = startUntil(out, "LV_HDORA.TXT");
    ::kill(first.pid, SIGSTOP);
    std::string errors;
    const int second = start(out, "20240101").wait(&errors);
    ::kill(first.pid, SIGCONT);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(errors, "La cartella\n\n" + out.string() +
                          "\n\nè in uso da un'altra generazione della comunicazione Comvex.\n"
                          "Attendere che sia terminata, poi ripetere la generazione.\n");
    EXPECT_EQ(first.wait(), 0);
    EXPECT_TRUE(filesUnder(out) == *fresh_);
    EXPECT_EQ(entriesOf(out), communicationFileSet());
}

}  // namespace
}  // namespace sarvello::testing
