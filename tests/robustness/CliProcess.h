#pragma once
// sarvello-cli run as a real process into an output folder: every train
// included, quiet, a fixed creation date; its signals at their default
// actions, as from a shell; optionally held or killed at a fault point of
// its own, or with a limit on the size of the files it writes.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "tests/robustness/RobustnessSupport.h"

namespace sarvello::testing {

// The exit status of the child, or 128 + the signal that ended it.
inline int exitStatusOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct CliRun {
    pid_t pid = -1;
    std::filesystem::path errors;

    // True once the run has stopped itself at its fault point.
    bool waitUntilStopped() const {
        int status = 0;
        return ::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
    }

    // The exit status, or 128 + the signal that ended it; and what it wrote on stderr.
    int wait(std::string* stderrText = nullptr) const {
        const int status = exitStatusOf(pid);
        if (stderrText) *stderrText = readBytes(errors);
        return status;
    }
};

// How sarvello-cli is started: the arguments after its name, its standard
// output and error (-1: /dev/null), a fault point as SARVELLO_FAULT_POINT
// takes it, a limit on the size of the files it writes and on its address
// space.
struct CliStart {
    std::vector<std::string> args = {};
    int out = -1;
    int err = -1;
    std::string faultPoint = {};
    rlim_t fileSizeLimit = RLIM_INFINITY;
    rlim_t addressSpace = RLIM_INFINITY;
};

inline pid_t spawnCli(const CliStart& start) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signal, SIG_DFL);
    if (!start.faultPoint.empty()) ::setenv("SARVELLO_FAULT_POINT", start.faultPoint.c_str(), 1);
    if (start.fileSizeLimit != RLIM_INFINITY) {
        const rlimit limit{start.fileSizeLimit, start.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (start.addressSpace != RLIM_INFINITY) {
        const rlimit limit{start.addressSpace, start.addressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(start.out >= 0 ? start.out : devNull, 1);
    ::dup2(start.err >= 0 ? start.err : devNull, 2);
    std::vector<std::string> all = start.args;
    all.insert(all.begin(), SARVELLO_CLI);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(SARVELLO_CLI, argv.data());
    ::_exit(127);
}

// Its stderr goes to a file beside out. With fileSizeLimit, every write past
// it fails (as on a full disk).
inline CliRun startCli(const std::filesystem::path& database, const std::filesystem::path& out,
                       const char* creationDate, const std::string& faultPoint = "",
                       rlim_t fileSizeLimit = RLIM_INFINITY,
                       const std::vector<std::string>& extraArguments = {}) {
    CliRun run;
    static int started = 0;
    run.errors = out.parent_path() / ("stderr-" + std::to_string(++started) + ".txt");
    CliStart start{
        .args = {database.string(), out.string(), "--include-non-passenger", "--quiet",
                 "--creation-date", creationDate},
        .err = ::open(run.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644),
        .faultPoint = faultPoint,
        .fileSizeLimit = fileSizeLimit};
    start.args.insert(start.args.end(), extraArguments.begin(), extraArguments.end());
    run.pid = spawnCli(start);
    ::close(start.err);
    return run;
}

// A generated timetable of TRAINS trains, the communication a run writes
// from it, and an older one (each file unlike the new one): for the suites
// that run sarvello-cli over an earlier communication.
template <int TRAINS>
class ConvertedTimetable : public ::testing::Test {
  protected:
    using Files = std::map<std::string, std::string>;

    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        database_ = new std::filesystem::path(folder_->path() / "nazionale.mdb");
        jet::writeDatabase(generator::nationalTimetable(TRAINS), *database_);
        const std::filesystem::path out = folder_->path() / "fresh";
        std::filesystem::create_directory(out);
        EXPECT_EQ(startCli(*database_, out, "20260115").wait(), 0);
        fresh_ = new Files(filesUnder(out));
        old_ = new Files(*fresh_);
        for (auto& [name, bytes] : *old_) bytes += "precedente\r\n";
    }
    static void TearDownTestSuite() {
        delete old_;
        delete fresh_;
        delete database_;
        delete folder_;
    }

    // The folder "out" in work, holding the older communication.
    static std::filesystem::path oldFolder(const TempFolder& work) {
        const std::filesystem::path out = work.path() / "out";
        std::filesystem::create_directory(out);
        for (const auto& [name, bytes] : *old_) writeBytes(out / name, bytes);
        return out;
    }

    static inline TempFolder* folder_ = nullptr;
    static inline std::filesystem::path* database_ = nullptr;
    static inline Files* fresh_ = nullptr;  // as the run writes it
    static inline Files* old_ = nullptr;
};

}  // namespace sarvello::testing
