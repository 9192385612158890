#include "check/LineReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sarvello {

namespace {
constexpr std::size_t CHUNK = std::size_t{1} << 20;
}

LineReader::LineReader(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        status_ = errno == ENOENT || errno == ENOTDIR ? Status::Missing : Status::Unreadable;
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        status_ =
            S_ISDIR(info.st_mode) || !S_ISREG(info.st_mode) ? Status::NotAFile : Status::Unreadable;
        return;
    }
    buffer_.resize(CHUNK);
}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

// Moves what is left to the front, grows the buffer when a line fills it, and
// reads once more; false at the end of the file or on a read error.
bool LineReader::fill() {
    if (atEnd_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got > 0) {
            end_ += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) status_ = Status::Unreadable;
        atEnd_ = true;
        return false;
    }
}

bool LineReader::next(Line& line) {
    if (status_ != Status::Open) return false;
    std::size_t searched = 0;  // bytes after begin_ known to hold no LF
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const void* lf = std::memchr(start + searched, '\n', end_ - begin_ - searched);
        std::size_t size = 0;
        if (lf != nullptr) {
            size = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
            line.endsWithLf = true;
            begin_ += size + 1;
        } else {
            searched = end_ - begin_;
            if (fill()) continue;
            if (status_ != Status::Open || begin_ == end_) return false;
            start = buffer_.data() + begin_;
            size = end_ - begin_;
            line.endsWithLf = false;
            begin_ = end_;
        }
        line.endsWithCrLf = line.endsWithLf && size > 0 && start[size - 1] == '\r';
        if (line.endsWithCrLf) --size;
        line.text = std::string_view(start, size);
        const void* cr = std::memchr(start, '\r', size);
        line.strayCr = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start)
                          : std::string_view::npos;
        line.number = ++number_;
        return true;
    }
}

}  // namespace sarvello
