#pragma once
// One run of the batch program: the same load and generation as the desktop
// program, with the parameters taken from the command line.

#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/TerminalFeedback.h"

namespace sarvello::cli {

inline constexpr int EXIT_CONVERTED = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_FINDINGS = 1;  // --check: the folder has findings

// What an interrupted run says, before it knows more (the conversion's own
// notices say what became of the output folder).
inline constexpr const char* INTERRUPTED = "sarvello-cli: interrotto.\n";

// Whether the process ends as the run returns (the program's own main): what
// the run loaded is then left for the process's end to give back at once,
// not freed piece by piece while the user waits.
enum class AfterTheRun { ProcessContinues, ProcessEnds };

// Converts, lists the categories or checks a folder on out; returns the exit
// status, a failure when what it printed could not all be written.
int runBatch(const CliOptions& options, TerminalFeedback& feedback, std::FILE* out,
             AfterTheRun after = AfterTheRun::ProcessContinues);

}  // namespace sarvello::cli
