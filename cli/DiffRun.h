#pragma once
// sarvello-cli --diff OLD NEW: both folders checked as --check checks them,
// then compared train by train.

#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/TerminalFeedback.h"

namespace sarvello::cli {

inline constexpr int EXIT_SAME = 0;
inline constexpr int EXIT_DIFFERENT = 1;
inline constexpr int EXIT_NOT_COMPARED = 2;  // a folder unreadable or with findings

// Compares the two folders of options, printing on out; the exit status.
int compareFolders(const CliOptions& options, TerminalFeedback& feedback, std::FILE* out);

}  // namespace sarvello::cli
