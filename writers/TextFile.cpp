#include "writers/TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sarvello {

TextFile::~TextFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool TextFile::create(const std::filesystem::path& path) {
    // Without O_NONBLOCK a pipe of that name would hold the open until some
    // reader came; with it the open fails (ENXIO). Writes then block as usual.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) return false;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    buffer_ = std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
    used_ = 0;
    failed_ = false;
    return true;
}

char* TextFile::roomAfterFlush(std::size_t size) {
    if (failed_ || size > BUFFER_SIZE) return nullptr;
    flush();
    return failed_ ? nullptr : buffer_.get();
}

void TextFile::write(const char* data, std::size_t size) {
    if (failed_) return;
    if (BUFFER_SIZE - used_ >= size) {
        std::memcpy(buffer_.get() + used_, data, size);
        used_ += size;
        return;
    }
    flush();
    writeAll(data, size);
}

void TextFile::flush() {
    writeAll(buffer_.get(), used_);
    used_ = 0;
}

void TextFile::writeAll(const char* data, std::size_t size) {
    while (size > 0 && !failed_) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failed_ = true;
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

bool TextFile::close() {
    if (fd_ < 0) return false;
    if (!failed_) flush();
    // close can report what the writes did not (a quota, a network file system);
    // an interrupted close leaves that unknown, which is not success either.
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    buffer_.reset();
    return !failed_;
}

}  // namespace sarvello
