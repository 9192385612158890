#pragma once
// The signals that ask the program to end (POSIX; for platform/'s own
// sources): the interrupt cleanup takes them up, and worker threads start
// with them blocked.

#include <signal.h>

namespace sarvello {

inline constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace sarvello
