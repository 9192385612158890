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
    std::vector<std::string> names;
    for (const CommunicationFile& file : COMMUNICATION_FILES) names.emplace_back(file.name);
    return names;
}

inline std::set<std::string> communicationFileSet() {
    const std::vector<std::string> names = communicationFileNames();
    return {names.begin(), names.end()};
}

}  // namespace sarvello::testing
