#pragma once
// Runs a program as a child process and measures the whole process: wall
// time from fork to its end, and its peak resident memory (wait4's rusage).

#include <string>
#include <vector>

namespace sarvello::bench {

struct ChildRun {
    int exitStatus = -1;  // -1 when it did not exit normally
    double wallSeconds = 0;
    long maxRssKiB = 0;
    std::string output;  // stdout and stderr together
};

// argv[0] is the program's path. With stdoutPath, the child's standard output
// goes to that file instead of into output. Throws std::runtime_error when it
// cannot start.
ChildRun runChild(const std::vector<std::string>& argv, const char* stdoutPath = nullptr);

}  // namespace sarvello::bench
