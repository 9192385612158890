#pragma once
// Points in the program where a test can stop or kill it, to hold a run at
// the moment under test or to see what a kill (or a power cut) there would
// leave. The environment variable SARVELLO_FAULT_POINT names one point as
// ACTION:COUNT:NAME, the action "stop" (SIGSTOP, for the test to act on the
// process), "kill" (SIGKILL) or "out-of-memory" (std::bad_alloc thrown, as
// where the memory runs out), taken the COUNT-th time (from 1) the program
// passes the point NAME. Without the variable a point costs one comparison.
//
// A test in the program's own process holds a thread instead: its hold is
// called with the name of every point passed, on the thread that passes it,
// and may wait there (on a latch of the test's) or throw.

#include <string_view>

namespace sarvello {

void faultPoint(std::string_view name);

using FaultPointHold = void (*)(std::string_view name);
// Until set back to nullptr; set while no other thread passes a point.
void holdAtFaultPoints(FaultPointHold hold);

}  // namespace sarvello
