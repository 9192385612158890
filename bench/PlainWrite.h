#pragma once
// The write floor of the benches: the same byte counts written with plain
// 1 MiB write calls, each file opened, written, flushed to the disk and
// closed as the writers do.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sarvello::bench {

struct PlainFile {
    std::filesystem::path path;
    std::uintmax_t size;
};

// false (errno set) when a file cannot be created or written.
bool writePlain(const std::vector<PlainFile>& files);

}  // namespace sarvello::bench
