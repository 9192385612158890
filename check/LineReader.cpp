#include "check/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace sarvello {

namespace {
constexpr std::size_t CHUNK = std::size_t{1} << 20;
}

LineReader::LineReader(const std::filesystem::path& path) {
    // Not blocking, so that a pipe under a file's name is reported instead of
    // waited on; reading a regular file is the same either way.
    if (const os::Error error = os::openForReading(path, file_)) {
        status_ = error == ENOENT || error == ENOTDIR ? Status::Missing : Status::Unreadable;
        return;
    }
    os::EntryInfo info;
    if (os::inspect(file_, info) != 0) {
        status_ = Status::Unreadable;
        return;
    }
    if (info.kind != os::EntryKind::Regular) {
        status_ = Status::NotAFile;
        return;
    }
    size_ = info.size;
    buffer_.resize(CHUNK);
}

LineReader::LineReader(const LineReader& whole, std::uint64_t from, std::uint64_t to)
    : source_(whole.source_),
      size_(whole.size_),
      part_(true),
      at_(from),
      to_(to),
      status_(whole.status_) {
    if (status_ == Status::Open) buffer_.resize(CHUNK);
}

os::Error LineReader::readAt(std::uint64_t offset, char* data, std::size_t size,
                             std::size_t& got) const {
    return os::readAt(*source_, offset, data, size, got);
}

LineReader::~LineReader() = default;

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
    std::size_t got = 0;
    const os::Error error =
        part_ ? (at_ < to_
                     ? os::readAt(*source_, at_, buffer_.data() + end_,
                                  std::min<std::uint64_t>(buffer_.size() - end_, to_ - at_), got)
                     : 0)
              : os::read(file_, buffer_.data() + end_, buffer_.size() - end_, got);
    at_ += got;
    if (got > 0) {
        end_ += got;
        return true;
    }
    if (error) status_ = Status::Unreadable;
    atEnd_ = true;
    return false;
}

// Eight bytes at a time: whether any of the n bytes at p is a CR or an LF, and
// whether any is above 0x7F.
static void scan(const char* p, std::size_t n, bool& lineEnd, bool& high) {
    const char* const start = p;
    constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;
    const auto zeroByte = [](std::uint64_t x) { return (x - ONES) & ~x & HIGH; };
    std::uint64_t ends = 0, any = 0;
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        any |= x;
        ends |= zeroByte(x ^ (ONES * '\r')) | zeroByte(x ^ (ONES * '\n'));
    }
    if (n > 0 && p - start >= 8) {  // the last bytes as a word over the ones before
        std::uint64_t x;
        std::memcpy(&x, p + n - 8, 8);
        any |= x;
        ends |= zeroByte(x ^ (ONES * '\r')) | zeroByte(x ^ (ONES * '\n'));
        n = 0;
    }
    for (; n > 0; --n, ++p) {
        any |= static_cast<unsigned char>(*p);
        ends |= *p == '\r' || *p == '\n';
    }
    lineEnd = ends != 0;
    high = (any & HIGH) != 0;
}

bool LineReader::nextOfWidth(Line& line, std::size_t width) {
    if (end_ - begin_ < width + 2 && !fill()) return false;
    if (end_ - begin_ < width + 2) return false;
    const char* start = buffer_.data() + begin_;
    if (start[width] != '\r' || start[width + 1] != '\n') return false;
    bool lineEnd = false, high = false;
    scan(start, width, lineEnd, high);
    if (lineEnd) return false;
    line.text = std::string_view(start, width);
    line.endsWithCrLf = line.endsWithLf = true;
    line.cut = false;
    line.strayCr = std::string_view::npos;
    line.ascii = !high;
    line.number = ++number_;
    begin_ += width + 2;
    return true;
}

bool LineReader::next(Line& line, std::size_t expectedWidth) {
    if (status_ != Status::Open) return false;
    while (skipping_) {  // the rest of a line cut at MAX_LINE
        const char* start = buffer_.data() + begin_;
        if (const void* lf = std::memchr(start, '\n', end_ - begin_)) {
            begin_ += static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
            skipping_ = false;
        } else {
            begin_ = end_;
            if (!fill()) return false;
        }
    }
    if (expectedWidth > 0 && nextOfWidth(line, expectedWidth)) return true;
    if (status_ != Status::Open) return false;
    line.ascii = false;
    line.cut = false;
    std::size_t searched = 0;  // bytes after begin_ known to hold no LF
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const void* lf = std::memchr(start + searched, '\n', end_ - begin_ - searched);
        std::size_t size = 0;
        if (lf != nullptr) {
            size = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
            line.endsWithLf = true;
            begin_ += size + 1;
        } else if (end_ - begin_ >= MAX_LINE) {
            size = MAX_LINE;
            line.endsWithLf = false;
            line.cut = true;
            skipping_ = true;
            begin_ += size;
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
        if (size > MAX_LINE) {  // its end found in the buffer: the rest is skipped already
            size = MAX_LINE;
            line.cut = true;
        }
        line.text = std::string_view(start, size);
        const void* cr = std::memchr(start, '\r', size);
        line.strayCr = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start)
                          : std::string_view::npos;
        line.number = ++number_;
        return true;
    }
}

}  // namespace sarvello
