#pragma once
// Whether two paths may name one file. A file system may ignore letter case
// (FAT on a USB stick, the disks of Windows): there lv_period.txt and
// LV_PERIOD.TXT are one file, though they may even report different inodes.
// So two names in one folder that differ only in letter case count as one
// file, whatever the file system, as do two paths to the same file now.

#include <filesystem>
#include <string>
#include <string_view>

namespace sarvello {

// The name with its letters in one case: ASCII and the Latin letters of
// UTF-8 that a file system may fold.
std::string foldNameCase(std::string_view name);
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// The same folder now, or paths on one device that differ only in letter case.
bool maybeSameFolder(const std::filesystem::path& a, const std::filesystem::path& b);
// The same file now, or names that differ only in letter case in folders
// that may be one.
bool maybeSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace sarvello
