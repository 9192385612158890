/*
 * Writes each listed file in turn from one shared block of filler bytes, syncs and closes it, and
 * stops at the first failure, leaving the files written so far in place.
 */
#include "bench/PlainWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace sarvello::bench {

bool writePlain(const std::vector<PlainFile>& files) {
    constexpr std::size_t CHUNK = std::size_t{1} << 20;
    // Built on the first call and kept, so later calls spend no time filling it.
    static const std::unique_ptr<char[]> chunk = [] {
        auto bytes = std::make_unique<char[]>(CHUNK);
        for (std::size_t i = 0; i < CHUNK; ++i) bytes[i] = static_cast<char>('0' + i % 64);
        return bytes;
    }();
    for (const PlainFile& file : files) {
        const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        for (std::uintmax_t left = file.size; left > 0;) {
            // A size of 2.5 MiB takes two full chunks and one of 512 KiB; a short write just
            // leaves more for the next round.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, CHUNK));
            const ssize_t written = ::write(fd, chunk.get(), n);
            if (written <= 0) {
                ::close(fd);
                return false;
            }
            left -= static_cast<std::uintmax_t>(written);
        }
        // On the disk before it counts as written, as the writers' files must be.
        if (::fsync(fd) != 0) {
            ::close(fd);
            return false;
        }
        if (::close(fd) != 0) return false;
    }
    return true;
}

}  // namespace sarvello::bench
