#include "writers/TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sarvello {

TextFile::~TextFile() {
    stopWriter();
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
    writerFailed_ = false;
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
    waitForWriter();
    if (!failed_ && !writeAll(data, size)) failed_ = true;
}

void TextFile::flush() {
    waitForWriter();
    if (failed_ || used_ == 0) {
        used_ = 0;
        return;
    }
    if (!spare_) spare_ = std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
    {
        std::lock_guard lock(mutex_);
        job_ = buffer_.get();
        jobSize_ = used_;
        busy_ = true;
    }
    if (!writer_.joinable()) writer_ = std::thread([this] { runWriter(); });
    changed_.notify_all();
    std::swap(buffer_, spare_);
    used_ = 0;
}

void TextFile::waitForWriter() {
    if (!writer_.joinable()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    if (writerFailed_) failed_ = true;
}

void TextFile::stopWriter() {
    if (!writer_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
    stopping_ = false;
    if (writerFailed_) failed_ = true;
}

void TextFile::runWriter() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || stopping_; });
        if (!busy_) return;
        const char* data = job_;
        const std::size_t size = jobSize_;
        lock.unlock();
        const bool ok = writeAll(data, size);
        lock.lock();
        if (!ok) writerFailed_ = true;
        busy_ = false;
        changed_.notify_all();
    }
}

bool TextFile::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool TextFile::close() {
    if (fd_ < 0) return false;
    if (!failed_) flush();
    stopWriter();
    // close can report what the writes did not (a quota, a network file system);
    // an interrupted close leaves that unknown, which is not success either.
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    buffer_.reset();
    spare_.reset();
    return !failed_;
}

}  // namespace sarvello
