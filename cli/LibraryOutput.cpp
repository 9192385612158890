/*
 * Points the standard error at /dev/null while a LibraryOutputDropped lives, and keeps a duplicate
 * of it for the program's own messages. The duplicate must exist before the switch, so the
 * constructor asks for it first. If a step fails, the standard error stays as it was and the
 * destructor does nothing.
 */
#include "cli/LibraryOutput.h"

#include <fcntl.h>
#include <unistd.h>

namespace sarvello::cli {

std::FILE* ownStandardError() {
    static std::FILE* const own = [] {
        const int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        std::FILE* stream = copy >= 0 ? fdopen(copy, "w") : nullptr;
        if (stream == nullptr) {
            if (copy >= 0) close(copy);
            return stderr;  // no copy: the libraries' lines are then not dropped either
        }
        return stream;
    }();
    return own;
}

LibraryOutputDropped::LibraryOutputDropped() {
    if (ownStandardError() == stderr) return;
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0) return;
    // Flushed before the switch, or text still in the buffer would be lost with the libraries'
    // lines.
    std::fflush(stderr);
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0 && dup2(nowhere, STDERR_FILENO) < 0) {
        close(saved_);
        saved_ = -1;
    }
    close(nowhere);
}

LibraryOutputDropped::~LibraryOutputDropped() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

}  // namespace sarvello::cli
