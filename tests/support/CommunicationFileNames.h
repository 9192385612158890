#pragma once
// The names of the communication files, as the writers' file table gives them.

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "writers/CommunicationWriters.h"

namespace sarvello {
// A parameter of a test shown by its file's name.
inline void PrintTo(const CommunicationFile& file, std::ostream* out) {
    *out << file.name;
}
}  // namespace sarvello

namespace sarvello::testing {

// In the order they are written.
inline std::vector<std::string> communicationFileNames() {
    return {COMMUNICATION_FILE_NAMES.begin(), COMMUNICATION_FILE_NAMES.end()};
}

inline std::set<std::string> communicationFileSet() {
    return {COMMUNICATION_FILE_NAMES.begin(), COMMUNICATION_FILE_NAMES.end()};
}

}  // namespace sarvello::testing
