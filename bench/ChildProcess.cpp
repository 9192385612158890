/*
 * Forks and execs a program, collects its output through a pipe until end of file, then reaps it
 * and takes its figures from wait4. The pipe is drained before the wait, since a child blocked on
 * a full pipe would never end.
 */
#include "bench/ChildProcess.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace sarvello::bench {

ChildRun runChild(const std::vector<std::string>& argv, const char* stdoutPath) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Without a path, or when it cannot be opened, stdout joins stderr in the pipe.
        const int out = stdoutPath ? ::open(stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
        ::dup2(out >= 0 ? out : pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::execv(args[0], args.data());
        // Reached only when execv fails: the caller gets this text in output and exit status 127.
        const char* message = "exec failed\n";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, message, std::strlen(message));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ChildRun run;
    char buffer[4096];
    // End of file comes once no write end is open, so the parent had to close its own first.
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssKiB = usage.ru_maxrss;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace sarvello::bench
