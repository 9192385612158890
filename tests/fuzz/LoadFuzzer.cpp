// libFuzzer entry: the bytes become a database file (a memfd, so no disk is
// touched), the whole load runs on it, and when it succeeds the eight files
// are written into a scratch folder. Any outcome but a crash, a hang or a
// memory blow-up is fine: a damaged file must end in a failure message.

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Conversion.h"
#include "tests/support/RecordingFeedback.h"

namespace {

std::filesystem::path scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = "/dev/shm/sarvello-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("fuzz.mdb", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    const std::filesystem::path path = "/proc/self/fd/" + std::to_string(fd);

    sarvello::Timetable timetable;
    sarvello::testing::RecordingFeedback feedback;
    const int loaded = sarvello::loadTimetable(path, timetable, feedback);
    // A load that fails must say so.
    if (loaded != 1 && feedback.messages.empty()) std::abort();
    if (loaded == 1 && std::getenv("SARVELLO_FUZZ_NO_WRITE") == nullptr) {
        using namespace std::chrono;
        sarvello::generateCommunication(timetable, scratchFolder(), 0, 0,
                                        year_month_day{year{2026}, month{1}, day{15}}, feedback);
    }
    close(fd);
    return 0;
}
