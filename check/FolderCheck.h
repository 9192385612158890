#pragma once
// The check of a communication folder before it is sent: the communication files read
// back, each record against its declared layout, and the files against one
// another. Every finding names the file, the line and the column (both from
// 1; 0 and 0 for the file as a whole) and says in Italian what is wrong.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace sarvello {

struct Finding {
    std::string file;  // the file's name in the folder
    std::int64_t line;
    std::int64_t column;
    std::string message;  // UTF-8
};

// Reads the folder's files a line at a time, the long ones side by side, and
// hands each finding to report, on the calling thread, in the order of the
// files and of their lines; returns how many there were.
std::int64_t checkCommunicationFolder(const std::filesystem::path& folder,
                                      const std::function<void(const Finding&)>& report);

}  // namespace sarvello
