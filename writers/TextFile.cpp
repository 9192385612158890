#include "writers/TextFile.h"

#include <cerrno>
#include <cstring>

namespace sarvello {

TextFile::~TextFile() = default;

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
    writeAll(data, size);
}

void TextFile::flush() {
    writeAll(buffer_.get(), used_);
    used_ = 0;
}

void TextFile::writeAll(const char* data, std::size_t size) {
    // The disk starts on what was written while the next bytes are formatted,
    // so that the wait in close is short.
    const std::uint64_t start = written_;
    while (size > 0 && !failed_) {
        std::size_t written = 0;
        if (const os::Error error = os::write(file_, data, size, written)) {
            fail(error);
            break;
        }
        if (written == 0) {
            fail(ENOSPC);
            break;
        }
        data += written;
        size -= written;
        written_ += written;
    }
    if (written_ > start) os::startWriting(file_, start, written_ - start);
}

bool TextFile::close() {
    if (!file_.isOpen()) return false;
    if (!failed_) flush();
    // The file must be on the disk before it takes the place of the old one.
    if (!failed_)
        if (const os::Error error = os::syncFile(file_)) fail(error);
    // close can report what the writes did not (a quota, a network file system);
    // an interrupted close leaves that unknown, which is not success either.
    if (const os::Error error = file_.close()) fail(error);
    buffer_.reset();
    return !failed_;
}

}  // namespace sarvello
