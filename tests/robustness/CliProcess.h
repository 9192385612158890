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
#include <string>
#include <vector>

#include "tests/robustness/RobustnessSupport.h"

namespace sarvello::testing {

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
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (stderrText) *stderrText = readBytes(errors);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// Its stderr goes to a file beside out. With fileSizeLimit, every write past
// it fails (as on a full disk).
inline CliRun startCli(const std::filesystem::path& database, const std::filesystem::path& out,
                       const char* creationDate, const std::string& faultPoint = "",
                       rlim_t fileSizeLimit = RLIM_INFINITY,
                       const std::vector<std::string>& extraArguments = {}) {
    CliRun run;
    static int started = 0;
    run.errors = out.parent_path() / ("stderr-" + std::to_string(++started) + ".txt");
    std::vector<std::string> all = {SARVELLO_CLI, database.string(), out.string(),
                                    "--include-non-passenger", "--quiet", "--creation-date",
                                    creationDate};
    all.insert(all.end(), extraArguments.begin(), extraArguments.end());
    run.pid = ::fork();
    if (run.pid == 0) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
        if (!faultPoint.empty()) ::setenv("SARVELLO_FAULT_POINT", faultPoint.c_str(), 1);
        if (fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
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

}  // namespace sarvello::testing
