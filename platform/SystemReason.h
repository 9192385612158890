#pragma once
// Why the system refused a file operation, in Italian, for the messages of
// the batch program: the system's own descriptions are in English.

#include <string>

namespace sarvello {

// The reason for an errno value, as a phrase without final stop.
std::string systemReason(int error);

}  // namespace sarvello
