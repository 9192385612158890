#include "writers/TextFile.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "platform/WorkerThread.h"

namespace sarvello {
namespace {

// Writes size bytes at the file's end, counting them into written; the
// error that stopped it, or 0. The disk starts on what was written while the
// next bytes are formatted, so that the wait in close is short.
os::Error writeFully(const os::Handle& file, const char* data, std::size_t size,
                     std::uint64_t& written) {
    const std::uint64_t start = written;
    os::Error failure = 0;
    while (size > 0) {
        std::size_t done = 0;
        if (const os::Error error = os::write(file, data, size, done)) {
            failure = error;
            break;
        }
        if (done == 0) {
            failure = ENOSPC;
            break;
        }
        data += done;
        size -= done;
        written += done;
    }
    if (written > start) os::startWriting(file, start, written - start);
    return failure;
}

}  // namespace

// The thread that writes one full buffer at a time; the file's own thread
// hands it the next only once it is idle, so the bytes reach the file in
// their order. Its failure ends the file, as one of the file's own thread.
class TextFile::Writer {
  public:
    explicit Writer(const os::Handle& file) : file_(file), thread_([this] { run(); }) {}
    ~Writer() {
        {
            const std::lock_guard held(lock_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Waits until the buffer handed last is written; its error, or 0, and
    // the count of bytes handed to the system.
    os::Error wait(std::uint64_t& written) {
        std::unique_lock held(lock_);
        changed_.wait(held, [&] { return data_ == nullptr; });
        written = written_;
        return std::exchange(error_, 0);
    }

    // Writes size bytes of data, which stay untouched until wait returns.
    void hand(const char* data, std::size_t size, std::uint64_t written) {
        {
            const std::lock_guard held(lock_);
            data_ = data;
            size_ = size;
            written_ = written;
        }
        changed_.notify_all();
    }

  private:
    void run() {
        std::unique_lock held(lock_);
        for (;;) {
            changed_.wait(held, [&] { return data_ != nullptr || ending_; });
            if (!data_) return;
            const char* data = data_;
            const std::size_t size = size_;
            std::uint64_t written = written_;
            held.unlock();
            const os::Error error = writeFully(file_, data, size, written);
            held.lock();
            written_ = written;
            if (!error_) error_ = error;
            data_ = nullptr;
            changed_.notify_all();
        }
    }

    const os::Handle& file_;
    std::mutex lock_;
    std::condition_variable changed_;
    const char* data_ = nullptr;  // being written; null when idle
    std::size_t size_ = 0;
    std::uint64_t written_ = 0;
    os::Error error_ = 0;
    bool ending_ = false;
    WorkerThread thread_;  // last, started once the rest is set
};

TextFile::TextFile() = default;

TextFile::~TextFile() {
    // The writing thread lets go of the descriptor before it closes.
    writer_.reset();
}

bool TextFile::create(const os::Handle& folder, const std::string& name) {
    failed_ = false;
    error_ = 0;
    if (const os::Error error = os::createNew(folder, name, file_)) {
        fail(error);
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
    drain();
    writeAll(data, size);
}

void TextFile::flush() {
    if (failed_ || used_ == 0) return;
    if (!writer_ && !writerRefused_) {
        try {
            spare_ = std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
            writer_ = std::make_unique<Writer>(file_);
        } catch (const std::system_error&) {
            writerRefused_ = true;
        } catch (const std::bad_alloc&) {
            writerRefused_ = true;
        }
    }
    if (!writer_) {
        writeAll(buffer_.get(), used_);
        used_ = 0;
        return;
    }
    drain();
    if (failed_) return;
    std::swap(buffer_, spare_);
    writer_->hand(spare_.get(), used_, written_);
    used_ = 0;
}

void TextFile::drain() {
    if (!writer_) return;
    if (const os::Error error = writer_->wait(written_)) fail(error);
}

void TextFile::writeAll(const char* data, std::size_t size) {
    if (const os::Error error = writeFully(file_, data, size, written_)) fail(error);
}

bool TextFile::close() {
    if (!file_.isOpen()) return false;
    flush();
    drain();
    writer_.reset();
    // The file must be on the disk before it takes the place of the old one.
    if (!failed_)
        if (const os::Error error = os::syncFile(file_)) fail(error);
    // close can report what the writes did not (a quota, a network file system);
    // an interrupted close leaves that unknown, which is not success either.
    if (const os::Error error = file_.close()) fail(error);
    buffer_.reset();
    spare_.reset();
    return !failed_;
}

}  // namespace sarvello
