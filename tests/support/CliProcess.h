#pragma once
// sarvello-cli run as a child process, as a user runs it: its arguments, its
// standard error kept in a file, optionally a fault point of our own named
// in its environment (to stop at, or to run out of memory at) and a limit on
// its address space. A run that stops itself is waited for there,
// acted on, and let go on.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sarvello::testing {

struct CliProcessSetup {
    const char* faultPoint = nullptr;  // SARVELLO_FAULT_POINT: ACTION:COUNT:NAME
    rlim_t addressSpace = 0;           // bytes; 0 for no limit
};

class CliProcess {
  public:
    // Starts program with args; its standard error goes to errors.
    CliProcess(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& errors, CliProcessSetup options = {})
        : errors_(errors) {
        std::vector<std::string> all = {program};
        all.insert(all.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
            if (options.faultPoint) ::setenv("SARVELLO_FAULT_POINT", options.faultPoint, 1);
            if (options.addressSpace != 0) {
                const rlimit limit{options.addressSpace, options.addressSpace};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            const int devNull = ::open("/dev/null", O_RDWR);
            const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(err, 2);
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~CliProcess() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Waits until the run stops itself at its moment; false when it ended first.
    bool waitUntilHeld() {
        int status = 0;
        if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
        if (WIFSTOPPED(status)) return true;
        waited_ = true;
        status_ = status;
        return false;
    }
    void signal(int number) const { ::kill(pid_, number); }
    void letGoOn() const { ::kill(pid_, SIGCONT); }

    // The exit status, or 128 + the signal that ended the run.
    int wait() {
        if (!waited_) {
            ::waitpid(pid_, &status_, 0);
            waited_ = true;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    std::string errors() const {
        std::ifstream in(errors_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::filesystem::path errors_;
    pid_t pid_ = -1;
    bool waited_ = false;
    int status_ = 0;
};

}  // namespace sarvello::testing
