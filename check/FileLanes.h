#pragma once
// Files checked side by side, each on a thread of its own, while the thread
// that started them hands their findings on in the files' order: a file's
// findings wait, a bounded amount of them, until the files before it have
// been handed on, so that the findings, their order and whatever a check
// lets out are those of checking the files one after the other.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/FolderCheck.h"

namespace sarvello {

class FileLanes {
  public:
    using Report = std::function<void(const Finding&)>;
    // A file's check, reporting its findings to the report it is given.
    using Check = std::function<void(const Report&)>;

    // Whether the machine has the cores for checking files side by side.
    static bool worthIt();

    FileLanes();
    ~FileLanes();  // calls off the checks not handed on and waits for them
    FileLanes(const FileLanes&) = delete;
    FileLanes& operator=(const FileLanes&) = delete;

    // Starts the check of the file on a thread; where the system gives
    // none, the check is run by handOn, at its turn. The thread passes the
    // fault points "checking FILE" and "checked FILE" as it starts and ends.
    void start(std::string_view file, Check check);

    // Hands the next check's findings to report as they come, until it
    // ends, and lets out here what it let out; how many were handed on.
    std::int64_t handOn(const Report& report);
    // Calls off the next check and drops its findings.
    void drop();

  private:
    struct Lane;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::size_t next_ = 0;
};

}  // namespace sarvello
