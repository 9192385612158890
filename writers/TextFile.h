#pragma once
// An output file written through a large buffer, straight to the system. Every
// failed write is remembered with its errno, including the one of the last
// flush, of the flush to the disk and of close itself, so that a full disk is
// never taken for success.
//
// A full buffer is written on a thread of the file's own while the next one
// is filled, so that formatting and the system's writing overlap; its
// failure is seen at the next full buffer, or at close. Where the thread
// cannot start, the buffers are written in turn.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/FileSystem.h"

namespace sarvello {

class TextFile {
  public:
    static constexpr std::size_t BUFFER_SIZE = std::size_t{1} << 18;

    TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();  // closes a file still open, ignoring errors

    // Creates the file name in the folder dirfd, which must not exist (a link
    // of that name is not followed either). False when it cannot.
    bool create(const os::Handle& folder, const std::string& name);

    // At least size bytes of free buffer (flushing first when needed), to be
    // filled and then handed back with commit; nullptr when size exceeds the
    // buffer or the file has failed.
    char* room(std::size_t size) {
        if (BUFFER_SIZE - used_ >= size && !failed_) return buffer_.get() + used_;
        return roomAfterFlush(size);
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

    // Appends bytes as they are, of any length.
    void write(const char* data, std::size_t size);

    bool good() const { return !failed_; }
    // Fails the file on purpose (ECANCELED): no longer wanted, it takes no more bytes.
    void stop() { fail(ECANCELED); }
    // The errno of the failure, once there was one.
    int error() const { return error_; }
    const os::Handle& handle() const { return file_; }

    // Writes what is buffered, waits until the file is on the disk, and
    // closes. False when this or any earlier write failed.
    bool close();

  private:
    class Writer;

    char* roomAfterFlush(std::size_t size);
    void flush();
    // Waits for the buffer being written meanwhile, taking up its failure.
    void drain();
    void writeAll(const char* data, std::size_t size);
    void fail(int error);

    os::Handle file_;
    std::unique_ptr<char[]> buffer_;  // being filled
    std::unique_ptr<char[]> spare_;   // being written meanwhile, or free
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;  // bytes handed to the system
    bool failed_ = false;
    int error_ = 0;
    std::unique_ptr<Writer> writer_;  // started at the first full buffer
    bool writerRefused_ = false;      // the system gave no thread: written in turn
};

}  // namespace sarvello
