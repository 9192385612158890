/*
 * Reads the environment afresh at each call, so no state links the moments.
 */
#include "platform/StopPoint.h"

#include <csignal>
#include <cstdlib>

namespace sarvello {

void stopPoint(std::string_view name) {
    const char* wanted = std::getenv("SARVELLO_STOP_AT");
    if (wanted != nullptr && name == wanted) std::raise(SIGSTOP);
}

}  // namespace sarvello
