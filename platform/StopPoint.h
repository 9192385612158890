#pragma once
// Named moments of a run where a test holds the program to act on it there
// (send it a signal, look at the folder): with SARVELLO_STOP_AT set to the
// moment's name, the program stops itself with SIGSTOP when it gets there,
// and goes on when the test sends SIGCONT. Without the variable it does
// nothing.

#include <string_view>

namespace sarvello {

void stopPoint(std::string_view name);

}  // namespace sarvello
