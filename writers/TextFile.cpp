#include "writers/TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sarvello {

TextFile::~TextFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool TextFile::create(int dirfd, const char* name) {
    failed_ = false;
    error_ = 0;
    fd_ = ::openat(dirfd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fail(errno);
        return false;
    }
    buffer_ = std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
    used_ = 0;
    written_ = 0;
    return true;
}

void TextFile::fail(int error) {
    if (!failed_) error_ = error;
    failed_ = true;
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
    // The disk starts on what was written while the next bytes are formatted,
    // so that the wait in close is short.
    const off_t start = written_;
    while (size > 0 && !failed_) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            fail(written < 0 ? errno : ENOSPC);
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        written_ += written;
    }
    if (written_ > start) ::sync_file_range(fd_, start, written_ - start, SYNC_FILE_RANGE_WRITE);
}

bool TextFile::close() {
    if (fd_ < 0) return false;
    if (!failed_) flush();
    // The file must be on the disk before it takes the place of the old one.
    if (!failed_ && ::fsync(fd_) != 0) fail(errno);
    // close can report what the writes did not (a quota, a network file system);
    // an interrupted close leaves that unknown, which is not success either.
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
    buffer_.reset();
    return !failed_;
}

}  // namespace sarvello
