// libFuzzer entry: the bytes become a database file (a memfd, so no disk is
// touched), the whole load runs on it, and when it succeeds the communication files
// are written into a scratch folder; the file must come out unchanged. Any outcome but a crash, a
// hang or a memory blow-up is fine: a damaged file must end in a failure message.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Conversion.h"
#include "app/LeftOutSummary.h"
#include "tests/support/RecordingFeedback.h"

namespace {

// A scratch folder for one run's files, removed again at once.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = "/dev/shm/sarvello-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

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
    // The load as the programs run it, listing what it leaves out.
    sarvello::LeftOutReport leftOut;
    const int loaded = sarvello::loadTimetable(path, timetable, feedback, &leftOut);
    if (loaded == 1) sarvello::leftOutSummary(leftOut);
    // A load that fails must say so.
    if (loaded != 1 && feedback.messages.empty()) std::abort();
    if (loaded == 1 && std::getenv("SARVELLO_FUZZ_NO_WRITE") == nullptr) {
        using namespace std::chrono;
        const ScratchFolder folder;
        sarvello::generateCommunication(timetable, {.folder = folder.path(),
                                                    .database = path,
                                                    .nonPassengerMode = 0,
                                                    .creationDate = {year{2026}, month{1}, day{15}},
                                                    .feedback = feedback});
    }
    // Nothing may ever write to the database.
    std::vector<std::uint8_t> after(size + 1);
    if (pread(fd, after.data(), after.size(), 0) != static_cast<ssize_t>(size) ||
        !std::equal(data, data + size, after.begin()))
        std::abort();
    close(fd);
    return 0;
}
