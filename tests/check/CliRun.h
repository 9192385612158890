#pragma once
// sarvello-cli run by the check's tests: its exit status and what it printed.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace sarvello::testing {

struct CliRun {
    int status;
    std::string out;
};

// What the program prints on standard output; with its standard error too
// when withErrors.
inline CliRun runCli(const std::string& arguments, bool withErrors = false) {
    const std::string command =
        std::string(SARVELLO_CLI) + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        out.append(chunk, got);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace sarvello::testing
