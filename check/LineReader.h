#pragma once
// A file read a line at a time through one buffer, so that a file of any size
// takes the memory of its longest line. Lines end with LF; the reader says
// whether a CR came before it and where a CR stands elsewhere in the line.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace sarvello {

struct Line {
    std::string_view text;  // without its CR LF (or LF)
    std::int64_t number;    // from 1
    bool endsWithCrLf;
    bool endsWithLf;      // false only for a last line without any line end
    std::size_t strayCr;  // the 0-based column of a CR inside the text, or npos
    bool ascii;           // known to hold no byte above 0x7F
    bool cut;             // longer than MAX_LINE: the rest, to its line end, is not read
};

class LineReader {
  public:
    // No record of a communication comes near it; a longer line, a damaged
    // file's, is not held whole.
    static constexpr std::size_t MAX_LINE = std::size_t{1} << 16;

    enum class Status { Open, Missing, NotAFile, Unreadable };

    explicit LineReader(const std::filesystem::path& path);
    // The lines of the open file whole from byte from (a line's start) to
    // byte to (a line's end, or the file's), read through its handle; their
    // numbers from 1 again.
    LineReader(const LineReader& whole, std::uint64_t from, std::uint64_t to);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    Status status() const { return status_; }
    std::uint64_t size() const { return size_; }  // of the open file
    // Reads up to size bytes from offset on, as readAt does.
    os::Error readAt(std::uint64_t offset, char* data, std::size_t size, std::size_t& got) const;
    // The next line, or false at the end of the file or when reading fails
    // (status() then says Unreadable). A line of the expected width (0: any)
    // ended by CR LF is found without searching for its end.
    bool next(Line& line, std::size_t expectedWidth = 0);

  private:
    bool fill();
    bool nextOfWidth(Line& line, std::size_t width);

    os::Handle file_;
    const os::Handle* source_ = &file_;  // the whole's, for a part
    std::uint64_t size_ = 0;
    bool part_ = false;
    std::uint64_t at_ = 0;  // a part's next byte, and the byte after its end
    std::uint64_t to_ = 0;
    Status status_ = Status::Open;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    bool skipping_ = false;
    std::int64_t number_ = 0;
};

}  // namespace sarvello
